local function check(i)
  if i % 10 == 0 then error('tenth') end
end
local function main()
  local s = 0
  for i = 1, 20000 do
    if pcall(check, i) then s = s + 1 else s = s + 3 end
    s = s + i % 5
    s = s % 1000003
  end
  return s
end
return main
