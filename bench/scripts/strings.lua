local function main()
  local total = 0
  for i = 1, 3000 do
    local s = 'alpha,beta,gamma,delta,' .. tostring(i)
    local t = ''
    local p = string.find(s, ',', 1, true)
    while p do
      local w = string.sub(s, 1, p - 1)
      t = t .. string.sub(w, 1, 2) .. '.'
      s = string.sub(s, p + 1, #s)
      p = string.find(s, ',', 1, true)
    end
    t = t .. s
    total = total + #t
  end
  return total
end
return main
