local Abort, Convert = {}, {}
local function main()
  local s = 0
  for i = 1, 6000 do
    local ok, e = pcall(function()
      if i % 4 == 0 then error({ class = Convert, message = 'conv' }) end
      if i % 4 == 1 then error({ class = Abort, message = 'ab' }) end
    end)
    if ok then s = s + 1
    elseif e.class == Abort then s = s + #e.message
    elseif e.class == Convert then s = s + 3 * #e.message end
    s = s % 1000003
  end
  return s
end
return main
