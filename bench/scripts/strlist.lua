local function indexof(t, k)
  local lo, hi = 1, #t
  while lo <= hi do
    local mid = (lo + hi) // 2
    local v = t[mid]
    if v == k then return mid - 1 end
    if v < k then lo = mid + 1 else hi = mid - 1 end
  end
  return -1
end
local function main()
  local t = {}
  for i = 1, 2000 do
    t[#t + 1] = 'k' .. tostring((i * 7919) % 2003)
  end
  table.sort(t)
  local total = 0
  for i = 1, 2000 do
    total = total + indexof(t, 'k' .. tostring(i))
  end
  return total
end
return main
