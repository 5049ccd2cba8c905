# Mandelbrot set: 400 x 400 points, at most 100 iterations each; counts the
# points that stay inside.  Every operation is on doubles, in the same order
# as the other versions, so the count is the same everywhere.
def main():
    size = 400.0
    width = 3.0
    height = 2.0
    xmin = 2.0
    ymin = 1.0
    limit = 4.0
    inside = 0
    for y in range(400):
        ci = y * height / size - ymin
        for x in range(400):
            cr = x * width / size - xmin
            zr = 0.0
            zi = 0.0
            n = 0
            while n < 100:
                zr2 = zr * zr
                zi2 = zi * zi
                if zr2 + zi2 > limit:
                    break
                zi = 2.0 * zr * zi + ci
                zr = zr2 - zi2 + cr
                n += 1
            if n == 100:
                inside += 1
    print(inside)


main()
