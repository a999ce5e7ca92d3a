local a = {}
local n
local function main()
  n = 400
  local seed = 4321
  for i = 0, n - 1 do
    seed = (seed * 1103 + 12345) % 65536
    a[i] = seed
  end
  for i = n - 1, 1, -1 do
    local swapped = false
    for j = 0, i - 1 do
      if a[j] > a[j + 1] then
        a[j], a[j + 1] = a[j + 1], a[j]
        swapped = true
      end
    end
    if not swapped then break end
  end
  local check = 0
  for i = 0, n - 1 do
    check = (check * 31 + a[i]) % 1000003
  end
  return check
end
return main
