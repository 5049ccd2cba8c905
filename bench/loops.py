# Nested counting loops: 3000 x 3000 iterations of (i*j) mod 7.
def main():
    total = 0
    for i in range(1, 3001):
        for j in range(1, 3001):
            total += (i * j) % 7
    print(total)


main()
