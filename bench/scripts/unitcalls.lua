local LIMIT <const> = 20000
local MODULUS <const> = 1000003
local total, count, seed
local function next_value(n)
  seed = (seed * 1103 + n) % 65521
  return seed % 100
end
local function tally(n)
  count = count + n
end
local function main()
  total, count, seed = 0, 0, 7
  for i = 1, LIMIT do
    total = (total + next_value(i) + seed) % MODULUS
    if next_value(total) > seed % 100 then tally(1) end
    tally(next_value(count) + count % 3)
    local k = #tostring(total) + count % 7
    total = total + k
  end
  return total + count
end
return main
