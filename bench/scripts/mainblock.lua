local LIMIT <const> = 60000
local MODULUS <const> = 1000003
local sum, odds, squares
local function main()
  sum, odds, squares = 0, 0, 0
  for i = 1, LIMIT do
    sum = sum + i
    if i % 2 == 1 then odds = odds + 1 end
    local m = i % 1000
    squares = (squares + m * m) % MODULUS
  end
  sum = sum + odds + squares
  return sum
end
return main
