local b = {}
local function move(c, d)
  return (c + d + 1000) % 1000
end
local function main()
  for i = 0, 31 do b[i] = { p = { x = i * 5, y = i * 11 % 97 }, hits = 0 } end
  for i = 1, 10000 do
    local e = b[(i * 7) & 31]
    local p = e.p
    p.x = move(p.x, i % 13 - 6)
    p.y = move(p.y, p.x % 7 - 3)
    if p.x < p.y then e.hits = e.hits + 1 end
  end
  local check = 0
  for i = 0, 31 do
    local e = b[i]
    check = (check * 31 + e.p.x * 7 + e.p.y + e.hits) % 1000003
  end
  return check
end
return main
