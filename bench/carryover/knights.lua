-- Knight's tours on a 5x5 board: a recursive backtracking search counts
-- every open tour from a corner and keeps the first tour found; a
-- subset-sum search then counts the ways to pick numbers of a generated
-- list that add up to given totals.
local N = 5
local DX = { 1, 2, 2, 1, -1, -2, -2, -1 }
local DY = { 2, 1, -1, -2, -2, -1, 1, 2 }

local board = {}
for i = 0, N * N - 1 do board[i] = 0 end

local stats = { count = 0, nodes = 0 }
local first = nil

local function tour(x, y, step)
  board[y * N + x] = step
  stats.nodes = stats.nodes + 1
  if step == N * N then
    stats.count = stats.count + 1
    if not first then
      first = {}
      for i = 0, N * N - 1 do first[i] = board[i] end
    end
  else
    for k = 1, 8 do
      local nx, ny = x + DX[k], y + DY[k]
      if nx >= 0 and nx < N and ny >= 0 and ny < N and board[ny * N + nx] == 0 then
        tour(nx, ny, step + 1)
      end
    end
  end
  board[y * N + x] = 0
end

for _, start in ipairs({ { 0, 0 } }) do
  stats.count, stats.nodes, first = 0, 0, nil
  tour(start[1], start[2], 1)
  print(string.format("from %d,%d: %d tours, %d positions tried", start[1], start[2], stats.count, stats.nodes))
  if first then
    for y = 0, N - 1 do
      local line = " "
      for x = 0, N - 1 do
        line = line .. string.format(" %2d", first[y * N + x])
      end
      print(line)
    end
  end
end

local M = 26
local IM, IA, IC = 139968, 3877, 29573
local seed = 5
local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local items = {}
for i = 1, M do items[i] = 1 + pick(90) end
-- the larger numbers first, so that the search fails early
table.sort(items, function(a, b) return a > b end)
local rest = {}
rest[M + 1] = 0
for i = M, 1, -1 do rest[i] = rest[i + 1] + items[i] end

local chosen = {}
local found = { count = 0, nodes = 0, example = "" }

local function subsets(i, remaining, picked)
  found.nodes = found.nodes + 1
  if remaining == 0 then
    found.count = found.count + 1
    if found.example == "" then
      found.example = table.concat(chosen, "+", 1, picked)
    end
    return
  end
  if i > M or rest[i] < remaining then return end
  if items[i] <= remaining then
    chosen[picked + 1] = items[i]
    subsets(i + 1, remaining - items[i], picked + 1)
  end
  subsets(i + 1, remaining, picked)
end

print("numbers: " .. table.concat(items, " "))
for _, target in ipairs({ 100, 250, 400 }) do
  found.count, found.nodes, found.example = 0, 0, ""
  subsets(1, target, 0)
  print(string.format("sum %d: %d subsets, %d calls, first %s", target, found.count, found.nodes, found.example))
end
