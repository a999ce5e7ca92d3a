local function main()
  local s = { string.byte('abcdefghijklmnopqrstuvwxyz0123456789', 1, -1) }
  local h = 0
  for j = 1, 300 do
    for i = 1, #s do
      local c = s[i]
      h = (h * 31 + c) % 1000003
      if (i + j) % 5 == 0 then s[i] = 65 + h % 26 end
    end
  end
  return h
end
return main
