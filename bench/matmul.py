# Matrix multiplication: two N x N matrices of numbers, multiplied with the
# plain triple loop over lists of rows.
N = 320


def make_matrix(n, seed):
    tmp = 1.0 / n / n
    m = []
    for i in range(n):
        row = [0.0] * n
        for j in range(n):
            row[j] = tmp * (i - j + seed) * (i + j - seed)
        m.append(row)
    return m


def multiply(a, b, n):
    c = []
    for i in range(n):
        c.append([0.0] * n)
    for i in range(n):
        ai = a[i]
        ci = c[i]
        for j in range(n):
            s = 0.0
            for k in range(n):
                s += ai[k] * b[k][j]
            ci[j] = s
    return c


a = make_matrix(N, 1)
b = make_matrix(N, 2)
c = multiply(a, b, N)
trace = 0.0
for i in range(N):
    trace += c[i][i]
print('%.9f' % c[N // 2][N // 2])
print('%.9f' % trace)
