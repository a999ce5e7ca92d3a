local function step(x, acc, k)
  x = (x * 17 + k) % 10007
  return x, acc + x
end
local function main()
  local x, y, acc = 1, 2, 0
  for i = 1, 30000 do
    x, acc = step(x, acc, i)
    if x > y then x, y = y, x end
    acc = acc % 1000003
  end
  return acc + x + y
end
return main
