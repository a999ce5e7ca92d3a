local function main()
  local s = 'the quick brown fox jumps over the lazy dog'
  local total = 0
  for i = 1, 3000 do
    local u = string.upper(s)
    local p = string.find(u, 'FOX', 1, true)
    local w = string.sub(u, p, p + 3 + i % 5 - 1)
    total = total + p + #w + string.find(u .. w, 'DOG', 1, true)
    if string.find(s, 'z', 1, true) then total = total + 1 end
  end
  return total
end
return main
