-- A calculator: a long program of assignments (x = 3 * (y + 41) % 7;) is
-- generated from a linear congruential generator, then tokenized and run by
-- a recursive-descent evaluator over 64-bit integers with 26 variables.
local STATEMENTS = 60000
local IM = 139968
local IA = 3877
local IC = 29573

local seed = 42

local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local gen_expr

local function gen_factor(out, depth)
  local r = pick(10)
  if r < 2 and depth == 0 then
    out[#out + 1] = '('
    gen_expr(out, depth + 1)
    out[#out + 1] = ')'
  elseif r < 5 then
    out[#out + 1] = string.char(97 + pick(26))
  else
    out[#out + 1] = tostring(pick(1000))
  end
end

local function gen_term(out, depth)
  gen_factor(out, depth)
  if pick(2) == 1 then
    local k = pick(3) + 1
    local op = ('*/%'):sub(k, k)
    out[#out + 1] = ' ' .. op .. ' '
    if op == '*' then
      gen_factor(out, depth)
    else
      out[#out + 1] = tostring(pick(99) + 1)
    end
  end
end

gen_expr = function(out, depth)
  local terms = 1 + pick(3)
  for t = 0, terms - 1 do
    if t > 0 then
      local k = pick(2) + 1
      out[#out + 1] = ' ' .. ('+-'):sub(k, k) .. ' '
    end
    gen_term(out, depth)
  end
end

local function generate(count)
  local lines = {}
  for i = 1, count do
    local out = { string.char(97 + pick(26)), ' = ' }
    gen_expr(out, 0)
    out[#out + 1] = ';'
    lines[i] = table.concat(out)
  end
  return table.concat(lines, '\n') .. '\n'
end

-- the tokenizer
local T_END, T_NUM, T_NAME, T_OP = 0, 1, 2, 3

local text = ''
local pos = 1
local tok = T_END
local tok_num = 0
local tok_text = ''

local function next_token()
  local n = #text
  while pos <= n do
    local c = text:byte(pos)
    if c ~= 32 and c ~= 10 then break end
    pos = pos + 1
  end
  if pos > n then
    tok = T_END
    return
  end
  local c = text:byte(pos)
  if c >= 48 and c <= 57 then
    local v = 0
    while pos <= n do
      local d = text:byte(pos)
      if d < 48 or d > 57 then break end
      v = v * 10 + d - 48
      pos = pos + 1
    end
    tok = T_NUM
    tok_num = v
  elseif c >= 97 and c <= 122 then
    local start = pos
    while pos <= n do
      local d = text:byte(pos)
      if d < 97 or d > 122 then break end
      pos = pos + 1
    end
    tok = T_NAME
    tok_text = text:sub(start, pos - 1)
  else
    tok = T_OP
    tok_text = text:sub(pos, pos)
    pos = pos + 1
  end
end

local function expect(op)
  if tok ~= T_OP or tok_text ~= op then
    error('expected ' .. op .. ' at ' .. pos)
  end
  next_token()
end

-- the evaluator
local variables = {}
for i = 0, 25 do variables[i] = 0 end

local function tdiv(a, b)
  local q = math.abs(a) // math.abs(b)
  if (a < 0) ~= (b < 0) then return -q end
  return q
end

local parse_expr

local function parse_factor()
  if tok == T_NUM then
    local v = tok_num
    next_token()
    return v
  end
  if tok == T_NAME then
    local v = variables[tok_text:byte(1) - 97]
    next_token()
    return v
  end
  expect('(')
  local v = parse_expr()
  expect(')')
  return v
end

local function parse_term()
  local v = parse_factor()
  while tok == T_OP and (tok_text == '*' or tok_text == '/' or tok_text == '%') do
    local op = tok_text
    next_token()
    local r = parse_factor()
    if op == '*' then
      v = v * r
    elseif op == '/' then
      v = tdiv(v, r)
    else
      v = v - r * tdiv(v, r)
    end
  end
  return v
end

parse_expr = function()
  local v = parse_term()
  while tok == T_OP and (tok_text == '+' or tok_text == '-') do
    local op = tok_text
    next_token()
    local r = parse_term()
    if op == '+' then v = v + r else v = v - r end
  end
  return v
end

text = generate(STATEMENTS)
pos = 1
next_token()
local count, total = 0, 0
while tok ~= T_END do
  local name = tok_text
  next_token()
  expect('=')
  local value = parse_expr()
  expect(';')
  variables[name:byte(1) - 97] = value % 1000
  total = total + value
  count = count + 1
end
print(string.format('%d statements, %d characters', count, #text))
print(string.format('sum %d', total))
local parts = {}
for i = 0, 25 do parts[#parts + 1] = tostring(variables[i]) end
print(table.concat(parts, ' '))
