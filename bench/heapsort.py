# Heapsort: N random numbers from a linear congruential generator, sorted in
# place with a binary heap; prints the largest, a middle one and a checksum.
N = 500000
IM = 139968
IA = 3877
IC = 29573

last = 42


def gen_random(limit):
    global last
    last = (last * IA + IC) % IM
    return limit * last / IM


def heapsort(n, ra):
    # ra[1..n] is the heap; ra[0] is unused.
    l = (n >> 1) + 1
    ir = n
    while True:
        if l > 1:
            l -= 1
            rra = ra[l]
        else:
            rra = ra[ir]
            ra[ir] = ra[1]
            ir -= 1
            if ir == 1:
                ra[1] = rra
                return
        i = l
        j = l << 1
        while j <= ir:
            if j < ir and ra[j] < ra[j + 1]:
                j += 1
            if rra < ra[j]:
                ra[i] = ra[j]
                i = j
                j += i
            else:
                j = ir + 1
        ra[i] = rra


ary = [0.0] * (N + 1)
for i in range(1, N + 1):
    ary[i] = gen_random(1.0)
heapsort(N, ary)
ok = True
for i in range(1, N):
    if ary[i] > ary[i + 1]:
        ok = False
print('%.9f' % ary[N])
print('%.9f' % ary[N // 2])
print('sorted' if ok else 'NOT sorted')
