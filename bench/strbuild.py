# String building: 400,000 lines made with % formatting and str, taken apart
# with find and slices; their values are appended to one string, whose
# length, a checksum and its ends are printed.
def main():
    s = ""
    total = 0
    for i in range(1, 400001):
        line = "%d=%4d;%s" % (i, i * 37 % 1000, str(i * 7))
        p = line.find("=") + 1
        key = line[:p - 1]
        value = line[p:]
        total += len(key) + value.find("7") + 1
        s += value[:value.find(";")] + ","
    print(len(s), total, s[:20], s[-20:])


main()
