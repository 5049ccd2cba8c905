# k-nucleotide: a DNA sequence drawn with a linear congruential generator;
# counts every fragment of lengths 1, 2, 3, 4, 6, 12 and 18 in a table keyed
# by the fragment, prints the frequencies of the short ones and the counts
# of five given fragments.
L = 240000
IM = 139968
IA = 3877
IC = 29573

last = 42


def random(limit):
    global last
    last = (last * IA + IC) % IM
    return limit * last / IM


def make_sequence(n):
    chars = 'ACGT'
    probs = [0.3029549426680, 0.1979883004921, 0.1975473066391, 0.3015094502008]
    acc = 0.0
    cumulative = []
    for p in probs:
        acc += p
        cumulative.append(acc)
    out = []
    for _ in range(n):
        r = random(1.0)
        i = 0
        while i < 3 and r >= cumulative[i]:
            i += 1
        out.append(chars[i])
    return ''.join(out)


def count_fragments(seq, k):
    counts = {}
    for i in range(len(seq) - k + 1):
        key = seq[i:i + k]
        if key in counts:
            counts[key] += 1
        else:
            counts[key] = 1
    return counts


def print_frequencies(seq, k):
    counts = count_fragments(seq, k)
    total = len(seq) - k + 1
    entries = sorted(counts.items(), key=lambda e: (-e[1], e[0]))
    for key, count in entries:
        print('%s %.3f' % (key, count * 100.0 / total))
    print()


seq = make_sequence(L)
print_frequencies(seq, 1)
print_frequencies(seq, 2)
for fragment in ['GGT', 'GGTA', 'GGTATT', 'GGTATTTTAATT', 'GGTATTTTAATTTATAGT']:
    counts = count_fragments(seq, len(fragment))
    print('%d %s' % (counts.get(fragment, 0), fragment))
