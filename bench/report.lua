-- A report: N order lines are formatted, kept in a list that is sorted, then
-- taken apart again by searching and slicing; quantities and prices are
-- totalled and a summary text is built up piece by piece.
local N = 100000
local IM = 139968
local IA = 3877
local IC = 29573
local WORDS = { 'bolt', 'cork', 'dart', 'echo', 'fern', 'gust', 'hail', 'iris',
                'jade', 'kelp', 'lime', 'mint', 'nova', 'opal', 'pine', 'quay' }

local seed = 42

local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local lines = {}
for i = 1, N do
  local word = WORDS[pick(16) + 1]
  local qty = 1 + pick(50)
  local cents = 100 + pick(99900)
  lines[i] = string.format('%s-%.5d;qty=%d;price=%.2f;note=%s', word, i, qty, cents / 100.0, tostring(i * 7))
end
table.sort(lines)

local total_qty, total_cents = 0, 0
local summary = {}
for _, line in ipairs(lines) do
  local p = line:find(';', 1, true)
  local key = line:sub(1, p - 1)
  local rest = line:sub(p + 1)
  local q = rest:find('qty=', 1, true)
  local e = rest:find(';', 1, true)
  local qty = tonumber(rest:sub(q + 4, e - 1))
  rest = rest:sub(e + 1)
  e = rest:find(';', 1, true)
  local price = rest:sub(7, e - 1)
  local d = price:find('.', 1, true)
  local cents = tonumber(price:sub(1, d - 1)) * 100 + tonumber(price:sub(d + 1))
  total_qty = total_qty + qty
  total_cents = total_cents + cents
  if qty > 45 then
    summary[#summary + 1] = key:sub(1, 4) .. key:sub(-3) .. '=' .. tostring(qty) .. ' '
  end
end
summary = table.concat(summary)

local text = table.concat(lines, '\r\n') .. '\r\n' -- the list as a text with CR LF line ends
print(string.format('%d lines, %d characters', #lines, #text))
print(string.format('quantity %d, amount %d.%.2d', total_qty, total_cents // 100, total_cents % 100))
print(lines[1])
print(lines[#lines])
print(string.format('%d: %s', #summary, summary:sub(1, 60)))
