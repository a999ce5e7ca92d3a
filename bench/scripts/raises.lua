local function check(i)
  if i % 3 == 0 then error({ message = 'third' }) end
end
local function main()
  local s = 0
  for i = 1, 6000 do
    local ok, e = pcall(check, i)
    if ok then s = s + 1 else s = s + #e.message end
    s = s % 1000003
  end
  return s
end
return main
