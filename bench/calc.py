# A calculator: a long program of assignments (x = 3 * (y + 41) % 7;) is
# generated from a linear congruential generator, then tokenized and run by
# a recursive-descent evaluator over 64-bit integers with 26 variables.
STATEMENTS = 60000
IM = 139968
IA = 3877
IC = 29573

seed = 42


def pick(n):
    global seed
    seed = (seed * IA + IC) % IM
    return seed * n // IM


def gen_factor(out, depth):
    r = pick(10)
    if r < 2 and depth == 0:
        out.append('(')
        gen_expr(out, depth + 1)
        out.append(')')
    elif r < 5:
        out.append(chr(97 + pick(26)))
    else:
        out.append(str(pick(1000)))


def gen_term(out, depth):
    gen_factor(out, depth)
    if pick(2) == 1:
        op = '*/%'[pick(3)]
        out.append(' ' + op + ' ')
        if op == '*':
            gen_factor(out, depth)
        else:
            out.append(str(pick(99) + 1))


def gen_expr(out, depth):
    terms = 1 + pick(3)
    for t in range(terms):
        if t > 0:
            out.append(' ' + '+-'[pick(2)] + ' ')
        gen_term(out, depth)


def generate(count):
    lines = []
    for _ in range(count):
        out = [chr(97 + pick(26)), ' = ']
        gen_expr(out, 0)
        out.append(';')
        lines.append(''.join(out))
    return '\n'.join(lines) + '\n'


# --- the tokenizer ---
T_END, T_NUM, T_NAME, T_OP = 0, 1, 2, 3

text = ''
pos = 0
tok = T_END
tok_num = 0
tok_text = ''


def next_token():
    global pos, tok, tok_num, tok_text
    n = len(text)
    while pos < n and (text[pos] == ' ' or text[pos] == '\n'):
        pos += 1
    if pos >= n:
        tok = T_END
        return
    c = text[pos]
    if '0' <= c <= '9':
        v = 0
        while pos < n and '0' <= text[pos] <= '9':
            v = v * 10 + ord(text[pos]) - 48
            pos += 1
        tok = T_NUM
        tok_num = v
    elif 'a' <= c <= 'z':
        start = pos
        while pos < n and 'a' <= text[pos] <= 'z':
            pos += 1
        tok = T_NAME
        tok_text = text[start:pos]
    else:
        tok = T_OP
        tok_text = c
        pos += 1


def expect(op):
    if tok != T_OP or tok_text != op:
        raise ValueError('expected ' + op + ' at ' + str(pos))
    next_token()


# --- the evaluator ---
variables = [0] * 26


def tdiv(a, b):
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


def parse_factor():
    if tok == T_NUM:
        v = tok_num
        next_token()
        return v
    if tok == T_NAME:
        v = variables[ord(tok_text[0]) - 97]
        next_token()
        return v
    expect('(')
    v = parse_expr()
    expect(')')
    return v


def parse_term():
    v = parse_factor()
    while tok == T_OP and tok_text in ('*', '/', '%'):
        op = tok_text
        next_token()
        r = parse_factor()
        if op == '*':
            v = v * r
        elif op == '/':
            v = tdiv(v, r)
        else:
            v = v - r * tdiv(v, r)
    return v


def parse_expr():
    v = parse_term()
    while tok == T_OP and tok_text in ('+', '-'):
        op = tok_text
        next_token()
        r = parse_term()
        if op == '+':
            v = v + r
        else:
            v = v - r
    return v


text = generate(STATEMENTS)
pos = 0
next_token()
count = 0
total = 0
while tok != T_END:
    name = tok_text
    next_token()
    expect('=')
    value = parse_expr()
    expect(';')
    variables[ord(name[0]) - 97] = value % 1000
    total += value
    count += 1
print('%d statements, %d characters' % (count, len(text)))
print('sum %d' % total)
print(' '.join(str(v) for v in variables))
