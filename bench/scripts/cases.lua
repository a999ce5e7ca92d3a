local function main()
  local x, y = 10.0, 20.0
  for i = 1, 60000 do
    local k = i % 12
    if k == 0 then x = x + 1.5
    elseif k == 1 then x = x - 0.25
    elseif k == 2 then x = x * 1.001
    elseif k == 3 then x = x / 1.002
    elseif k == 4 then y = y + x * 0.001
    elseif k == 5 then y = y - 0.5
    elseif k == 6 then x = x + y * 0.0001
    elseif k == 7 then y = y * 0.999
    elseif k == 8 then x = x - 1.0
    elseif k == 9 then y = y + 2.0
    elseif k == 10 then x = x + i * 0.00001
    else y = y - x * 0.0005 end
  end
  local r = x * 1000 + y
  if r >= 0 then return math.floor(r) else return math.ceil(r) end
end
return main
