local function main()
  local s = 0
  for i = 1, 300000 do
    s = (s + i * 7 - (i // 3)) % 1000003
  end
  return s
end
return main
