local function main()
  local s = 0
  for i = 1, 250 do
    for j = 1, 250 do
      local a = (i ~ j) + (i & 255) * 3 - (j | 17)
      local b = ((i << 3) + (j >> 1)) % 977 + (i * j) // 7
      if a > b and a ~= j then s = (s + a - b) % 100003
      elseif a <= b then s = (s ~ (b - a)) & 65535
      else s = s + (~i & 15) end
    end
  end
  return s
end
return main
