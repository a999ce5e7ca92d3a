local LIMIT <const> = 100000
local MODULUS <const> = 1000003
local FACTOR <const> = 31
local total, count, last
local function main()
  total, count, last = 0, 0, 0
  for i = 1, LIMIT do
    total = (total * FACTOR + i) % MODULUS
    if total > last then count = count + 1 end
    last = total
  end
  return total + count
end
return main
