local ps = {}
local function main()
  for i = 0, 199 do
    ps[i] = { x = i, y = i * 3 % 101, vx = i % 7 - 3, vy = i % 5 - 2 }
  end
  for step = 1, 200 do
    for i = 0, 199 do
      local p = ps[i]
      p.x = p.x + p.vx
      p.y = p.y + p.vy
      if p.x < 0 or p.x > 1000 then p.vx = -p.vx end
      if p.y < 0 or p.y > 1000 then p.vy = -p.vy end
    end
  end
  local check = 0
  for i = 0, 199 do
    check = (check * 31 + (ps[i].x + 10) * 7 + ps[i].y + 10) % 1000003
  end
  return check
end
return main
