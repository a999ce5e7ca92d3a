local find, sub = string.find, string.sub
local function main()
  local total = 0
  for i = 1, 2000 do
    local s = 'the quick brown fox jumps'
    local p = find(s, 'brown', 1, true)
    s = sub(s, 1, p - 1) .. sub(s, p + 6)
    s = sub(s, 1, p - 1) .. tostring(i % 97) .. ' ' .. sub(s, p)
    local t = sub(s, 5, 13)
    p = find(t, ' ', 1, true)
    if p then t = sub(t, 1, p - 1) .. sub(t, p + 1) end
    s = s .. t
    s = '<' .. s
    total = (total + #s * 7 + (find(s, 'fox', 1, true) or 0)) % 1000003
  end
  return total
end
return main
