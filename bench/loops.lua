-- Nested counting loops: 3000 x 3000 iterations of (i*j) mod 7.
local total = 0
for i = 1, 3000 do
  for j = 1, 3000 do
    total = total + (i * j) % 7
  end
end
print(total)
