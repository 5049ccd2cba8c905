-- binary-trees: many short-lived binary trees of every depth up to MAX_DEPTH
-- beside one long-lived tree; each is walked to count its nodes.
local MAX_DEPTH = 14
local MIN_DEPTH = 4

local function bottom_up(depth)
  if depth > 0 then
    return { left = bottom_up(depth - 1), right = bottom_up(depth - 1) }
  end
  return { left = nil, right = nil }
end

local function check(node)
  if node.left == nil then return 1 end
  return 1 + check(node.left) + check(node.right)
end

local stretch = MAX_DEPTH + 1
local tree = bottom_up(stretch)
print(string.format('stretch tree of depth %d check: %d', stretch, check(tree)))
tree = nil

local long_lived = bottom_up(MAX_DEPTH)
local depth = MIN_DEPTH
while depth <= MAX_DEPTH do
  local iterations = 1 << (MAX_DEPTH - depth + MIN_DEPTH)
  local total = 0
  for _ = 1, iterations do
    tree = bottom_up(depth)
    total = total + check(tree)
    tree = nil
  end
  print(string.format('%d trees of depth %d check: %d', iterations, depth, total))
  depth = depth + 2
end
print(string.format('long lived tree of depth %d check: %d', MAX_DEPTH, check(long_lived)))
