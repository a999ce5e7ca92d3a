local function main()
  local s = 0
  for i = 10000, 1, -1 do
    if i % 3 ~= 0 then
      local j = 0
      repeat
        j = j + 1
        if (i + j) % 11 ~= 0 then s = s + j end
      until j >= 20
      local k = i
      while k > 0 do
        if k % 7 == 3 then break end
        k = k - 5
      end
      s = (s + k + 5) % 1000003
    end
  end
  return s
end
return main
