-- String building: appends the numbers 1 to 300,000, each followed by a
-- comma, then counts the '7' characters one by one.  Lua strings are
-- immutable, so the appending goes through a buffer table, as Lua code does.
local parts = {}
for i = 1, 300000 do
  parts[#parts + 1] = tostring(i) .. ","
end
local s = table.concat(parts)
local sevens = 0
local byte = string.byte
for i = 1, #s do
  if byte(s, i) == 55 then
    sevens = sevens + 1
  end
end
print(#s .. " " .. sevens)
