local function indexof(t, v)
  for k = 1, #t do
    if t[k] == v then return k - 1 end
  end
  return -1
end
local function main()
  local gl = {}
  local gc = {tag = 0, components = {}}
  local total = 0
  for i = 1, 300 do
    local l = {}
    for j = 1, 8 do
      l[#l + 1] = tostring((i * j) % 17)
    end
    total = total + #l + indexof(l, tostring(i % 17))
    gl[#gl + 1] = tostring(indexof(l, '3'))
    if #gl > 50 then
      gl = {}
    end
    local c = {owner = gc, tag = i}
    gc.components[#gc.components + 1] = c
    gc.tag = #c.owner.components % 7
    total = total + c.owner.tag
  end
  return total + #gl * 1000 + indexof(gl, '-1')
end
return main
