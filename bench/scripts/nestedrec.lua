local b = {}
local function main()
  for i = 0, 99 do
    b[i] = { p = { x = i, y = i * 3 % 101 }, v = { x = i % 7 - 3, y = i % 5 - 2 } }
  end
  for step = 1, 200 do
    for i = 0, 99 do
      local o = b[i]
      local p, v = o.p, o.v
      p.x = p.x + v.x
      p.y = p.y + v.y
      if p.x < 0 or p.x > 1000 then v.x = -v.x end
      if p.y < 0 or p.y > 1000 then v.y = -v.y end
    end
  end
  local check = 0
  for i = 0, 99 do
    check = (check * 31 + (b[i].p.x + 10) * 7 + b[i].p.y + 10) % 1000003
  end
  return check
end
return main
