# Collatz and friends: the longest Collatz chain below N (64-bit values),
# the sum of greatest common divisors over a square of pairs, and the sum of
# the digit sums of the cubes below M.
N = 200000
G = 300
M = 200000


def collatz_length(start):
    n = start
    steps = 0
    while n != 1:
        if n % 2 == 0:
            n = n // 2
        else:
            n = 3 * n + 1
        steps += 1
    return steps


def gcd(a, b):
    while b != 0:
        t = a % b
        a = b
        b = t
    return a


best = 0
best_start = 0
for i in range(1, N):
    steps = collatz_length(i)
    if steps > best:
        best = steps
        best_start = i
print('longest chain below %d: %d steps from %d' % (N, best, best_start))

total = 0
for i in range(1, G + 1):
    for j in range(1, G + 1):
        total += gcd(i, j)
print('sum of gcd over %d x %d: %d' % (G, G, total))

digits = 0
for i in range(1, M):
    n = i * i * i
    while n > 0:
        digits += n % 10
        n = n // 10
print('digit sum of cubes below %d: %d' % (M, digits))
