-- Shortest paths on a generated grid: every cell has an entry cost drawn
-- with a linear congruential generator; Dijkstra with a binary heap of
-- (distance, node) records runs from several sources and prints some
-- distances, their sum and the farthest cell.
local W, H = 200, 200
local SOURCES = 8
local INF = 1000000000
local IM, IA, IC = 139968, 3877, 29573

local seed = 42
local function nextRand(n)
  seed = (seed * IA + IC) % IM
  return seed % n
end

local cost, dist = {}, {}
local heap, heapSize = {}, 0

local function push(d, v)
  heapSize = heapSize + 1
  local i = heapSize
  heap[i] = { dist = d, node = v }
  while i > 1 do
    local p = i // 2
    if heap[p].dist <= heap[i].dist then break end
    heap[p], heap[i] = heap[i], heap[p]
    i = p
  end
end

local function pop()
  local item = heap[1]
  heap[1] = heap[heapSize]
  heap[heapSize] = nil
  heapSize = heapSize - 1
  local i = 1
  while true do
    local c = 2 * i
    if c > heapSize then break end
    if c + 1 <= heapSize and heap[c + 1].dist < heap[c].dist then
      c = c + 1
    end
    if heap[i].dist <= heap[c].dist then break end
    heap[i], heap[c] = heap[c], heap[i]
    i = c
  end
  return item
end

local function relax(x, y, d)
  if x < 0 or x >= W or y < 0 or y >= H then return end
  local v = y * W + x
  local nd = d + cost[v]
  if nd < dist[v] then
    dist[v] = nd
    push(nd, v)
  end
end

local function shortestPaths(source)
  for i = 0, W * H - 1 do
    dist[i] = INF
  end
  heap, heapSize = {}, 0
  dist[source] = 0
  push(0, source)
  while heapSize > 0 do
    local item = pop()
    local u = item.node
    if item.dist <= dist[u] then
      local x, y = u % W, u // W
      relax(x + 1, y, item.dist)
      relax(x - 1, y, item.dist)
      relax(x, y + 1, item.dist)
      relax(x, y - 1, item.dist)
    end
  end
end

for i = 0, W * H - 1 do
  cost[i] = 1 + nextRand(9)
  if nextRand(10) == 0 then
    cost[i] = cost[i] + 40
  end
end
for s = 1, SOURCES do
  local source = nextRand(W * H)
  shortestPaths(source)
  local total, far = 0, source
  for i = 0, W * H - 1 do
    total = total + dist[i]
    if dist[i] > dist[far] then far = i end
  end
  print(string.format("source %d,%d: corners %d %d %d %d, sum %d, farthest %d,%d at %d",
    source % W, source // W, dist[0], dist[W - 1], dist[(H - 1) * W], dist[W * H - 1],
    total, far % W, far // W, dist[far]))
end
