# binary-trees: many short-lived binary trees of every depth up to MAX_DEPTH
# beside one long-lived tree; each is walked to count its nodes.
MAX_DEPTH = 14
MIN_DEPTH = 4


class Node:
    __slots__ = ('left', 'right')

    def __init__(self, left, right):
        self.left = left
        self.right = right


def bottom_up(depth):
    if depth > 0:
        return Node(bottom_up(depth - 1), bottom_up(depth - 1))
    return Node(None, None)


def check(node):
    if node.left is None:
        return 1
    return 1 + check(node.left) + check(node.right)


stretch = MAX_DEPTH + 1
tree = bottom_up(stretch)
print('stretch tree of depth %d check: %d' % (stretch, check(tree)))
tree = None

long_lived = bottom_up(MAX_DEPTH)
depth = MIN_DEPTH
while depth <= MAX_DEPTH:
    iterations = 1 << (MAX_DEPTH - depth + MIN_DEPTH)
    total = 0
    for _ in range(iterations):
        tree = bottom_up(depth)
        total += check(tree)
        tree = None
    print('%d trees of depth %d check: %d' % (iterations, depth, total))
    depth += 2
print('long lived tree of depth %d check: %d' % (MAX_DEPTH, check(long_lived)))
