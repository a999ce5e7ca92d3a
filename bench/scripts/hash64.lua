local data = {}
local function main()
  for i = 0, 255 do data[i] = (i * 7919 + 13) % 65521 end
  local h = 1469598103
  for round = 1, 60 do
    for i = 0, 255 do
      h = h ~ data[i]
      h = (h * 31 + (h >> 7)) & 1099511627775
      h = h ~ ((h << 5) & 1099511627775)
    end
  end
  return h % 1000003
end
return main
