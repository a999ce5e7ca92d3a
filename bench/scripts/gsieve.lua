local flags = {}
local n
local function main()
  n = 60000
  for i = 2, n do flags[i] = true end
  local i = 2
  while i * i <= n do
    if flags[i] then
      local j = i * i
      while j <= n do
        flags[j] = false
        j = j + i
      end
    end
    i = i + 1
  end
  local count = 0
  for k = 2, n do
    if flags[k] then count = count + 1 end
  end
  return count
end
return main
