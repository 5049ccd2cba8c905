# String building: appends the numbers 1 to 300,000, each followed by a
# comma, then counts the '7' characters one by one.
def main():
    s = ""
    for i in range(1, 300001):
        s += str(i) + ","
    sevens = 0
    for c in s:
        if c == "7":
            sevens += 1
    print(len(s), sevens)


main()
