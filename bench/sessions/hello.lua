-- One line from standard input, answered as "hello " + the line.
local line = io.read("l") or ""
line = line:gsub("\r$", "")
io.write("hello " .. line .. "\r\n")
io.flush()
