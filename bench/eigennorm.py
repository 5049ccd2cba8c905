# eigenvalue norm: the largest eigenvalue of an infinite matrix, by the power
# method over vectors of N numbers.
import math

N = 600


def a(i, j):
    return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)


def multiply_av(v, av):
    for i in range(N):
        s = 0.0
        for j in range(N):
            s += a(i, j) * v[j]
        av[i] = s


def multiply_atv(v, atv):
    for i in range(N):
        s = 0.0
        for j in range(N):
            s += a(j, i) * v[j]
        atv[i] = s


def multiply_atav(v, atav, tmp):
    multiply_av(v, tmp)
    multiply_atv(tmp, atav)


u = [1.0] * N
v = [0.0] * N
tmp = [0.0] * N
for _ in range(10):
    multiply_atav(u, v, tmp)
    multiply_atav(v, u, tmp)
vbv = 0.0
vv = 0.0
for i in range(N):
    vbv += u[i] * v[i]
    vv += v[i] * v[i]
print('%.9f' % math.sqrt(vbv / vv))
