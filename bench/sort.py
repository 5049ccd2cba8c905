# Quicksort of 500,000 numbers from a fixed linear congruential generator,
# then a check that the array is in order.
N = 500000


def quicksort(a, lo, hi):
    while lo < hi:
        pivot = a[(lo + hi) // 2]
        i = lo
        j = hi
        while i <= j:
            while a[i] < pivot:
                i += 1
            while a[j] > pivot:
                j -= 1
            if i <= j:
                t = a[i]
                a[i] = a[j]
                a[j] = t
                i += 1
                j -= 1
        if j - lo < hi - i:
            quicksort(a, lo, j)
            lo = i
        else:
            quicksort(a, i, hi)
            hi = j


def main():
    a = [0] * N
    seed = 42
    for k in range(N):
        seed = (seed * 1103515245 + 12345) % 2147483648
        a[k] = seed // 16
    quicksort(a, 0, N - 1)
    ok = True
    for k in range(1, N):
        if a[k - 1] > a[k]:
            ok = False
    print(a[0], a[N // 2], a[N - 1], "sorted" if ok else "NOT SORTED")


main()
