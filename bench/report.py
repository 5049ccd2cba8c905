# A report: N order lines are formatted, kept in a list that is sorted, then
# taken apart again by searching and slicing; quantities and prices are
# totalled and a summary text is built up piece by piece.
N = 100000
IM = 139968
IA = 3877
IC = 29573
WORDS = ['bolt', 'cork', 'dart', 'echo', 'fern', 'gust', 'hail', 'iris',
         'jade', 'kelp', 'lime', 'mint', 'nova', 'opal', 'pine', 'quay']

seed = 42


def pick(n):
    global seed
    seed = (seed * IA + IC) % IM
    return seed * n // IM


lines = []
for i in range(1, N + 1):
    word = WORDS[pick(16)]
    qty = 1 + pick(50)
    cents = 100 + pick(99900)
    lines.append('%s-%.5d;qty=%d;price=%.2f;note=%s' % (word, i, qty, cents / 100.0, str(i * 7)))
lines.sort()

total_qty = 0
total_cents = 0
summary = ''
for line in lines:
    p = line.find(';')
    key = line[:p]
    rest = line[p + 1:]
    q = rest.find('qty=')
    e = rest.find(';')
    qty = int(rest[q + 4:e])
    rest = rest[e + 1:]
    e = rest.find(';')
    price = rest[6:e]
    d = price.find('.')
    cents = int(price[:d]) * 100 + int(price[d + 1:])
    total_qty += qty
    total_cents += cents
    if qty > 45:
        summary += key[:4] + key[-3:] + '=' + str(qty) + ' '

text = '\r\n'.join(lines) + '\r\n'  # the list as a text with CR LF line ends
print('%d lines, %d characters' % (len(lines), len(text)))
print('quantity %d, amount %d.%.2d' % (total_qty, total_cents // 100, total_cents % 100))
print(lines[0])
print(lines[-1])
print('%d: %s' % (len(summary), summary[:60]))
