local counts, cells = {}, {}
local function bump(n, k)
  return (n + k * 3 + 1) % 10007
end
local function main()
  for i = 0, 15 do counts[i] = 0 end
  for i = 0, 31 do cells[i] = { x = i, y = 0 } end
  local a = 0
  for i = 1, 20000 do
    local j = (a * 7 + i) & 15
    counts[j] = bump(counts[j], i % 5)
    local c = cells[i & 31]
    c.y = bump(c.y, counts[i & 15] % 3)
    a = (a + cells[i & 31].y) % 1009
  end
  local check = a
  for i = 0, 15 do check = (check * 31 + counts[i]) % 1000003 end
  for i = 0, 31 do check = (check * 31 + cells[i].y) % 1000003 end
  return check
end
return main
