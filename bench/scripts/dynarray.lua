local function main()
  local n = 5000
  local a = {}
  for i = 0, n - 1 do a[i] = (i * 37) % 101 end
  local s = 0
  for j = 1, 10 do
    for i = 1, n - 1 do
      a[i] = (a[i] + a[i - 1] * j) % 10007
      s = s + a[i]
    end
  end
  return s % 1000003
end
return main
