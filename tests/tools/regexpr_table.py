#!/usr/bin/env python3
"""Writes tests/scripts/regexpr/python_table.p and its expected output.

Every simple pattern below is run over every subject by the script unit
expressions (TRegExpr) and, here, by Python's re module on bytes: the match
positions (1-based) and lengths, the groups' texts, Replace with a group
reference and the Split pieces must agree.  Run it again after changing the
tables and commit both files.
"""
import os
import re

PATTERNS = [
    "a", "abc", "b+", "a*", "x*", "ab?c", "[abc]", "[^abc]", "[a-z]+", "[0-9]+",
    r"\d", r"\d+", r"\w+", r"\s", r"\s+", r"\W", "^a", "c$", "^abc$", "a|b",
    "ab|cd", "(a)(b)", "(a|b)+", "(ab)+", "(a)|(b)", "([a-z])([0-9])", r"(\d+)-(\d+)", "a.c", ".", "..",
    "a{2}", "a{1,2}", "(x)?y", "(?:ab)c", r"\bfoo\b", "colou?r", "[A-Z][a-z]*", "(a+)(b*)", r"\.", r"(\w)(\w)?",
    "z", "^", "$", "b*c", "[ ]", "(c|d)(e|f)?", r"\d{3}", "(o)+", "aa|a", "(q)?",
]

SUBJECTS = [
    "", "a", "abc", "aaa", "bbb", "abcabc", "xab", "12-34", "a1b2c3", "foo bar",
    "food foo", "Colour color", "  spaced  out ", "AbcDef", "ab ab ab", "x.y.z", "cdef", "q", "zoo", "a\nb",
]

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "..", "scripts", "regexpr")


def pascal(s):
    out, plain = [], ""
    for ch in s:
        if ch == "\n":
            if plain:
                out.append("'" + plain + "'")
                plain = ""
            out.append("#10")
        else:
            plain += "''" if ch == "'" else ch
    if plain or not out:
        out.append("'" + plain + "'")
    return "+".join(out)


def show(s):
    return s.replace("\n", "\\n")


def line(pattern, subject):
    rx = re.compile(pattern.encode("latin-1"))
    data = subject.encode("latin-1")
    parts, pieces, last = [], [], 0
    for m in rx.finditer(data):
        groups = ",".join("" if g is None else g.decode("latin-1") for g in m.groups())
        parts.append("%d/%d(%s)" % (m.start() + 1, m.end() - m.start(), show(groups)))
        pieces.append(data[last:m.start()].decode("latin-1"))
        last = m.end()
    pieces.append(data[last:].decode("latin-1"))
    template = b"<\\1>" if rx.groups >= 1 else b"<\\g<0>>"
    replaced = rx.sub(template, data).decode("latin-1")
    return "%s %s | %s | %s" % (show(subject), " ".join(parts) or "-", show(replaced),
                                "[" + "][".join(show(p) for p in pieces) + "]")


def main():
    with open(os.path.join(OUT_DIR, "python_table.p"), "w") as p:
        p.write("{ Simple patterns over a set of subjects: match positions, groups,\n"
                "  Replace with a group reference and Split pieces, compared with the\n"
                "  output of tests/tools/regexpr_table.py (Python's re on bytes). }\n")
        p.write("uses expressions;\nvar R: TRegExpr; L: TStringList; GroupCount: Longint;\n\n")
        p.write("function Show(const S: String): String;\nvar I: Longint;\nbegin\n  Result := '';\n"
                "  for I := 1 to Length(S) do\n    if S[I] = #10 then Result := Result + '\\n' else Result := Result + S[I];\n"
                "end;\n\n")
        p.write("procedure Run(const Pattern, Template: String; const Subjects: TStringArray);\n"
                "var I, G, K: Longint; S, Parts, Groups: String; Found: Boolean;\nbegin\n"
                "  WriteLn('pattern ', Pattern);\n  R.setExpression(Pattern);\n"
                "  for I := 0 to Length(Subjects) - 1 do\n  begin\n    S := Subjects[I];\n    Parts := '';\n"
                "    Found := R.Exec(S);\n    while Found do\n    begin\n      Groups := '';\n"
                "      for G := 1 to R.getSubExprMatchCount do\n      begin\n        if G > 1 then Groups := Groups + ',';\n"
                "        Groups := Groups + R.getMatch(G);\n      end;\n"
                "      K := R.getSubExprMatchCount;\n"
                "      while K < GroupCount do begin if K >= 1 then Groups := Groups + ','; K := K + 1; end;\n"
                "      if Parts <> '' then Parts := Parts + ' ';\n"
                "      Parts := Parts + IntToStr(R.getMatchPos(0)) + '/' + IntToStr(R.getMatchLen(0)) + '(' + Show(Groups) + ')';\n"
                "      Found := R.ExecNext;\n    end;\n    if Parts = '' then Parts := '-';\n"
                "    Write(Show(S), ' ', Parts, ' | ', Show(R.Replace(S, Template, True)), ' | ');\n"
                "    L.Clear;\n    R.Split(S, L);\n"
                "    for K := 0 to L.getCount - 1 do Write('[', Show(L.getStrings(K)), ']');\n    WriteLn;\n  end;\nend;\n\n")
        # GroupCount: the pattern's number of groups, so that trailing groups
        # that did not take part still show as empty fields, as in Python.
        p.write("begin\n  R.Init;\n  L.Init;\n")
        subjects = "[" + ", ".join(pascal(s) for s in SUBJECTS) + "]"
        with open(os.path.join(OUT_DIR, "python_table.out"), "w") as out:
            for pat in PATTERNS:
                groups = re.compile(pat.encode("latin-1")).groups
                template = "<$1>" if groups >= 1 else "<$0>"
                p.write("  GroupCount := %d;\n  Run(%s, %s, %s);\n" % (groups, pascal(pat), pascal(template), subjects))
                out.write("pattern " + pat + "\n")
                for s in SUBJECTS:
                    out.write(line(pat, s) + "\n")
        p.write("  L.Free;\n  R.Free;\nend.\n")


if __name__ == "__main__":
    main()
