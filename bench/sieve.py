# Sieve of Eratosthenes: the primes up to 2,000,000, computed three times.
def sieve(limit):
    composite = [False] * (limit + 1)
    count = 0
    i = 2
    while i <= limit:
        if not composite[i]:
            count += 1
            j = i * i
            while j <= limit:
                composite[j] = True
                j += i
        i += 1
    return count


def main():
    count = 0
    for _ in range(3):
        count = sieve(2000000)
    print(count)


main()
