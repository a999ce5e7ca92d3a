local format, byte = string.format, string.byte
local function main()
  local total = 0
  for i = 1, 3000 do
    local line = format('%-8s %5d %s', 'item', i, tostring(i * 3))
    total = (total + #line * 13 + byte(line, 12)) % 1000003
  end
  return total
end
return main
