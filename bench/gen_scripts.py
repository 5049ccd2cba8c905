#!/usr/bin/env python3
"""Writes the generated benchmark scripts into a folder (never committed):

  large.p, large.lua   one block of N statements x := x + 1 (default
                       400,000), then the value printed
  lines200.p           a script of 200 lines of the kind the script tests
                       hold: records, routines with locals, loops, string
                       building, case and try blocks (for the compile
                       phases of startup_phases_bench)

    gen_scripts.py DIR [N]
"""
import os
import sys


def large(dir_, n):
    with open(os.path.join(dir_, "large.p"), "w") as f:
        f.write("program large;\nvar\n  x: Integer;\nbegin\n  x := 0;\n")
        f.write("  x := x + 1;\n" * n)
        f.write("  WriteLn(x);\nend.\n")
    with open(os.path.join(dir_, "large.lua"), "w") as f:
        # Lua allows at most 200 locals per function but any number of
        # statements: one chunk, one local.
        f.write("local x = 0\n")
        f.write("x = x + 1\n" * n)
        f.write("print(x)\n")


def lines200(dir_):
    out = ["program lines200;", "type", "  TPoint = record", "    X, Y: Integer;", "    Name: string;",
           "  end;", "var", "  total: Integer;", "  msg: string;", "  p: TPoint;", ""]
    i = 0
    # Each routine takes 20 lines and one call in the main block (11 more).
    while len(out) + 21 + i + 11 <= 200:
        out += [
            f"function Step{i}(const A: Integer; var P: TPoint): Integer;",
            "var",
            "  k: Integer;",
            "  s: string;",
            "begin",
            "  s := '';",
            "  for k := 1 to A do",
            "    if k mod 3 = 0 then",
            "      s := s + IntToStr(k)",
            "    else",
            "      P.X := P.X + k;",
            f"  case A mod 4 of",
            f"    0: P.Y := P.Y + {i};",
            "    1: P.Name := P.Name + 'a';",
            "  else",
            "    P.Y := P.Y - 1;",
            "  end;",
            "  Result := Length(s) + P.X;",
            "end;",
            "",
        ]
        i += 1
    main = ["begin", "  total := 0;", "  p.X := 0;", "  p.Y := 0;", "  p.Name := '';", "  try"]
    main += [f"    total := total + Step{j}({j + 5}, p);" for j in range(i)]
    main += ["  except", "    WriteLn('failed');", "  end;",
             "  msg := IntToStr(total) + ' ' + IntToStr(p.X) + ' ' + IntToStr(p.Y) + ' ' + p.Name;",
             "  WriteLn(msg);", "end."]
    out += main
    while len(out) < 200:
        out.insert(len(out) - len(main), "{ filler }")
    with open(os.path.join(dir_, "lines200.p"), "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    dir_ = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 400000
    os.makedirs(dir_, exist_ok=True)
    large(dir_, n)
    lines200(dir_)
    return 0


if __name__ == "__main__":
    sys.exit(main())
