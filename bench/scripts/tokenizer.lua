local byte = string.byte
local function main()
  local s = 'count := count + 42; if (x1 > 7) then y := y * 3 - 100 else z := z2 div 5; '
  s = s .. s .. s .. s
  local check = 0
  for round = 1, 40 do
    local words, numbers, others, value = 0, 0, 0, 0
    local n = #s
    local i = 1
    while i <= n do
      local k = byte(s, i)
      if (k >= 97 and k <= 122) or (k >= 65 and k <= 90) or k == 95 then
        while i <= n do
          local c = byte(s, i)
          if (c >= 97 and c <= 122) or (c >= 48 and c <= 57) then i = i + 1 else break end
        end
        words = words + 1
      elseif k >= 48 and k <= 57 then
        value = 0
        while i <= n do
          local c = byte(s, i)
          if c >= 48 and c <= 57 then value = value * 10 + c - 48; i = i + 1 else break end
        end
        numbers = numbers + value
      elseif k == 32 or k == 9 then
        i = i + 1
      else
        others = others + 1
        i = i + 1
      end
    end
    check = (check * 7 + words * 1000 + numbers + others) % 1000003
  end
  return check
end
return main
