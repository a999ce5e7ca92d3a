local function main()
  local n = 30
  local a, b, c = {}, {}, {}
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      a[i * n + j] = (i + j) % 7
      b[i * n + j] = (i * j) % 5
    end
  end
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local sum = 0
      for k = 0, n - 1 do
        sum = sum + a[i * n + k] * b[k * n + j]
      end
      c[i * n + j] = sum
    end
  end
  local check = 0
  for i = 0, n * n - 1 do
    check = (check * 31 + c[i]) % 1000003
  end
  return check
end
return main
