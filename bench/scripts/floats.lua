local function main()
  local s = 0.0
  local x = 1.0
  for i = 1, 100000 do
    x = x * 0.999 + 1.5
    local y = x / (i + 1.0) + i * 0.01
    s = s + y - x * 0.001
  end
  return math.floor(s)
end
return main
