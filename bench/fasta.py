# fasta: DNA sequences in FASTA format, one repeated from a fixed text and two
# drawn from weighted alphabets with a linear congruential generator.
import sys

N = 400000
LINE = 60
IM = 139968
IA = 3877
IC = 29573

ALU = ('GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG'
       'GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA'
       'CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT'
       'ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA'
       'GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG'
       'AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC'
       'AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA')

IUB = [('a', 0.27), ('c', 0.12), ('g', 0.12), ('t', 0.27),
       ('B', 0.02), ('D', 0.02), ('H', 0.02), ('K', 0.02),
       ('M', 0.02), ('N', 0.02), ('R', 0.02), ('S', 0.02),
       ('V', 0.02), ('W', 0.02), ('Y', 0.02)]

HOMO_SAPIENS = [('a', 0.3029549426680), ('c', 0.1979883004921),
                ('g', 0.1975473066391), ('t', 0.3015094502008)]

last = 42


def random(limit):
    global last
    last = (last * IA + IC) % IM
    return limit * last / IM


def repeat_fasta(header, src, n):
    out = [header]
    k = len(src)
    pos = 0
    while n > 0:
        m = min(n, LINE)
        line = []
        for _ in range(m):
            line.append(src[pos])
            pos += 1
            if pos == k:
                pos = 0
        out.append(''.join(line))
        n -= m
    sys.stdout.write('\n'.join(out) + '\n')


def random_fasta(header, table, n):
    chars = [c for c, _ in table]
    probs = []
    acc = 0.0
    for _, p in table:
        acc += p
        probs.append(acc)
    last_index = len(table) - 1
    out = [header]
    while n > 0:
        m = min(n, LINE)
        line = []
        for _ in range(m):
            r = random(1.0)
            i = 0
            while i < last_index and r >= probs[i]:
                i += 1
            line.append(chars[i])
        out.append(''.join(line))
        n -= m
    sys.stdout.write('\n'.join(out) + '\n')


repeat_fasta('>ONE Homo sapiens alu', ALU, 2 * N)
random_fasta('>TWO IUB ambiguity codes', IUB, 3 * N)
random_fasta('>THREE Homo sapiens frequency', HOMO_SAPIENS, 5 * N)
