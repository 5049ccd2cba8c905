-- A small stack machine: two programs are assembled into an array of
-- instructions (with labels patched after) and run by an interpreter loop
-- that dispatches on the opcode.  The first counts and sums the primes
-- below PRIME_LIMIT by trial division, the second sums the Collatz
-- sequence lengths of 1..COLLATZ_LIMIT.  Each run prints its results and
-- the number of instructions executed.
local PRIME_LIMIT = 20000
local COLLATZ_LIMIT = 5000

local PUSH, LOAD, STORE, ADD, SUB, MUL, DIV, MOD = 1, 2, 3, 4, 5, 6, 7, 8
local LT, LE, EQ, JMP, JZ, JNZ, PRINT, HALT = 9, 10, 11, 12, 13, 14, 15, 16

local code, labels

local function reset()
  code, labels = {}, {}
end

local function emit(op, arg)
  code[#code + 1] = { op = op, arg = arg or 0 }
end

local function mark(l)
  labels[l] = #code + 1
end

-- jump arguments hold label numbers until now
local function patch()
  for _, ins in ipairs(code) do
    if ins.op == JMP or ins.op == JZ or ins.op == JNZ then
      ins.arg = labels[ins.arg]
    end
  end
end

local function run()
  local stack, mem = {}, {}
  for i = 0, 15 do mem[i] = 0 end
  local sp, pc, count = 0, 1, 0
  while true do
    local ins = code[pc]
    pc = pc + 1
    count = count + 1
    local op = ins.op
    if op == PUSH then
      sp = sp + 1
      stack[sp] = ins.arg
    elseif op == LOAD then
      sp = sp + 1
      stack[sp] = mem[ins.arg]
    elseif op == STORE then
      mem[ins.arg] = stack[sp]
      sp = sp - 1
    elseif op >= ADD and op <= EQ then
      local b = stack[sp]
      sp = sp - 1
      local a = stack[sp]
      if op == ADD then a = a + b
      elseif op == SUB then a = a - b
      elseif op == MUL then a = a * b
      elseif op == DIV then a = a // b
      elseif op == MOD then a = a % b
      elseif op == LT then a = (a < b) and 1 or 0
      elseif op == LE then a = (a <= b) and 1 or 0
      elseif op == EQ then a = (a == b) and 1 or 0
      end
      stack[sp] = a
    elseif op == JMP then
      pc = ins.arg
    elseif op == JZ then
      if stack[sp] == 0 then pc = ins.arg end
      sp = sp - 1
    elseif op == JNZ then
      if stack[sp] ~= 0 then pc = ins.arg end
      sp = sp - 1
    elseif op == PRINT then
      print("  " .. stack[sp])
      sp = sp - 1
    elseif op == HALT then
      break
    end
  end
  return count
end

local function assemblePrimes()
  -- mem: 0 n, 1 d, 2 prime flag, 3 count, 4 sum
  reset()
  emit(PUSH, 2); emit(STORE, 0)
  mark(0)
  emit(LOAD, 0); emit(PUSH, PRIME_LIMIT); emit(LT); emit(JZ, 9)
  emit(PUSH, 2); emit(STORE, 1)
  emit(PUSH, 1); emit(STORE, 2)
  mark(1)
  emit(LOAD, 1); emit(LOAD, 1); emit(MUL); emit(LOAD, 0); emit(LE); emit(JZ, 3)
  emit(LOAD, 0); emit(LOAD, 1); emit(MOD); emit(JNZ, 2)
  emit(PUSH, 0); emit(STORE, 2); emit(JMP, 3)
  mark(2)
  emit(LOAD, 1); emit(PUSH, 1); emit(ADD); emit(STORE, 1); emit(JMP, 1)
  mark(3)
  emit(LOAD, 2); emit(JZ, 4)
  emit(LOAD, 3); emit(PUSH, 1); emit(ADD); emit(STORE, 3)
  emit(LOAD, 4); emit(LOAD, 0); emit(ADD); emit(STORE, 4)
  mark(4)
  emit(LOAD, 0); emit(PUSH, 1); emit(ADD); emit(STORE, 0); emit(JMP, 0)
  mark(9)
  emit(LOAD, 3); emit(PRINT)
  emit(LOAD, 4); emit(PRINT)
  emit(HALT)
  patch()
end

local function assembleCollatz()
  -- mem: 0 start, 1 x, 2 steps total, 3 longest, 4 its start, 5 steps
  reset()
  emit(PUSH, 1); emit(STORE, 0)
  mark(0)
  emit(LOAD, 0); emit(PUSH, COLLATZ_LIMIT); emit(LE); emit(JZ, 9)
  emit(LOAD, 0); emit(STORE, 1)
  emit(PUSH, 0); emit(STORE, 5)
  mark(1)
  emit(LOAD, 1); emit(PUSH, 1); emit(EQ); emit(JNZ, 4)
  emit(LOAD, 1); emit(PUSH, 2); emit(MOD); emit(JZ, 2)
  emit(LOAD, 1); emit(PUSH, 3); emit(MUL); emit(PUSH, 1); emit(ADD); emit(STORE, 1)
  emit(JMP, 3)
  mark(2)
  emit(LOAD, 1); emit(PUSH, 2); emit(DIV); emit(STORE, 1)
  mark(3)
  emit(LOAD, 5); emit(PUSH, 1); emit(ADD); emit(STORE, 5)
  emit(JMP, 1)
  mark(4)
  emit(LOAD, 2); emit(LOAD, 5); emit(ADD); emit(STORE, 2)
  emit(LOAD, 3); emit(LOAD, 5); emit(LT); emit(JZ, 5)
  emit(LOAD, 5); emit(STORE, 3)
  emit(LOAD, 0); emit(STORE, 4)
  mark(5)
  emit(LOAD, 0); emit(PUSH, 1); emit(ADD); emit(STORE, 0); emit(JMP, 0)
  mark(9)
  emit(LOAD, 2); emit(PRINT)
  emit(LOAD, 3); emit(PRINT)
  emit(LOAD, 4); emit(PRINT)
  emit(HALT)
  patch()
end

assemblePrimes()
print(string.format("primes below %d (%d instructions):", PRIME_LIMIT, #code))
print(string.format("  executed %d", run()))
assembleCollatz()
print(string.format("collatz up to %d (%d instructions):", COLLATZ_LIMIT, #code))
print(string.format("  executed %d", run()))
