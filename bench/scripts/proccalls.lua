local acc
local function add(n)
  acc = (acc + n) % 1000003
end
local function twice(n)
  return n * 2
end
local function below(n, limit)
  return n < limit
end
local function main()
  acc = 0
  for i = 1, 20000 do
    add(i)
    add((twice(i) + 1) % 7)
  end
  local j = 0
  while below(j, 20000) do j = j + 1 end
  return acc + j
end
return main
