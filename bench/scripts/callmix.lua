local a, items = {}, {}
local function sq(n) return n * n % 1009 end
local function mix(x, y) return (x * 31 + y) % 65521 end
local function main()
  for i = 0, 63 do
    a[i] = i * 17 % 64
    items[i] = { w = i % 9 + 1, v = i * 3 % 50 }
  end
  local t = 0
  for i = 1, 8000 do
    local k = i & 63
    local it = items[k]
    t = (t + sq(a[k]) + it.w * sq(i % 50)) % 1000003
    a[k] = (mix(a[k], it.v) + a[(k + 1) & 63]) % 64
    it.v = (sq(it.w + i) + t) % 50
  end
  for i = 0, 63 do t = mix(t, a[i] + items[i].v) end
  return t
end
return main
