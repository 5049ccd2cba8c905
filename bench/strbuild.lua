-- String building: 400,000 lines made with string.format and tostring,
-- taken apart with string.find and string.sub; their values are appended to
-- one string (through a buffer table, as Lua code does), whose length, a
-- checksum and its ends are printed.
local format, find, sub = string.format, string.find, string.sub
local parts = {}
local total = 0
for i = 1, 400000 do
  local line = format("%d=%4d;%s", i, i * 37 % 1000, tostring(i * 7))
  local p = find(line, "=", 1, true)
  local key = sub(line, 1, p - 1)
  local value = sub(line, p + 1)
  total = total + #key + (find(value, "7", 1, true) or 0)
  parts[#parts + 1] = sub(value, 1, find(value, ";", 1, true) - 1) .. ","
end
local s = table.concat(parts)
print(#s .. " " .. total .. " " .. sub(s, 1, 20) .. " " .. sub(s, #s - 19))
