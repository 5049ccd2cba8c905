#!/usr/bin/python3
"""The logging and inifiles units through kq2, one temporary folder per case.

Usage: files_check.py KQ2 (logging|inifiles|configparser)

Each case writes its fixtures, runs kq2 on a script in the folder, and
checks the script's output and the files it left.  The configparser check
compares INI files in both directions with Python's RawConfigParser."""
import configparser
import os
import subprocess
import sys
import tempfile

KQ2 = os.path.abspath(sys.argv[1])
FAILURES = []


def run(script, files=None, uses="logging, inifiles, environment"):
    with tempfile.TemporaryDirectory(prefix="kq2_files_") as d:
        for name, data in (files or {}).items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        with open(os.path.join(d, "case.p"), "w") as f:
            f.write("uses %s;\n%s" % (uses, script))
        env = dict(os.environ, LC_ALL="C", TZ="UTC")
        p = subprocess.run([KQ2, "case.p"], cwd=d, capture_output=True, timeout=60, env=env)
        if p.returncode != 0:
            FAILURES.append("kq2 exit %d: %s" % (p.returncode, p.stderr.decode("latin-1")[-2000:]))
        left = {}
        for name in os.listdir(d):
            if name != "case.p" and os.path.isfile(os.path.join(d, name)):
                with open(os.path.join(d, name), "rb") as f:
                    left[name] = f.read()
        return p.stdout.decode("latin-1"), left


def check(name, got, want):
    if got != want:
        FAILURES.append("%s:\n  got  %r\n  want %r" % (name, got, want))


def logging_cases():
    out, left = run("""
var L: TLogging;
begin
  L.Init; L.setLogFilename('x.log'); L.Writeln('a'); L.Writeln('b');
  WriteLn(FileExists('x.log'), ' ', L.getLogFilename);
  L.Flush;
  L.Writeln('c'); L.Free;
end.
""")
    check("log lines cached until Flush", out, "False x.log\n")
    check("log file after Flush and Free", left.get("x.log"), b"a\r\nb\r\nc\r\n")

    out, left = run("""
var L: TLogging; i: Integer; s: String;
begin
  L.Init; L.setLogFilename('big.log'); SetLength(s, 998);
  for i := 1 to Length(s) do s[i] := 'x';
  for i := 1 to 20 do L.Writeln(s);
  WriteLn(FileSize('big.log'));
  L.Writeln(s);
  WriteLn(FileSize('big.log'));
  L.Free;
end.
""")
    check("cache passes 20480 bytes (no file before)", out, "-1\n21000\n")

    out, left = run("""
var L: TLogging;
begin
  L.Init; L.setLogFilename('x.log'); L.Writeln('a'); L.Flush;
  L.setLogFilename('y.log'); L.Writeln('d'); L.Free;
  try L.Writeln('e') except WriteLn(Exception.ClassName, ' ', Ord(Exception.ExceptionType)) end;
  try L.Free except WriteLn(Exception.ClassName) end;
end.
""")
    check("file name change", (left.get("x.log"), left.get("y.log")), (b"a\r\n", b"d\r\n"))
    check("use after Free", out, "EAccessViolation 2\nEAccessViolation\n")

    out, _ = run("""
var L: TLogging;
begin
  try L.Writeln('x') except WriteLn('never Init: ', Exception.ClassName) end;
end.
""")
    check("never Init", out, "never Init: EAccessViolation\n")


def inifiles_cases():
    out, left = run("""
var I: TIniFile;
begin
  I.Init('t.ini');
  I.WriteString('s', 'k', 'v');
  WriteLn(FileExists('t.ini'), ' ', I.ReadString('s', 'k', 'd'), ' ', I.ReadString('s', 'missing', 'd'));
  WriteLn(I.ReadString('S', 'K', 'd'));
  I.setCaseSensitive(True);
  WriteLn(I.ReadString('S', 'K', 'd'));
  I.Free;
end.
""")
    check("write at once, read back", out, "True v d\nv\nd\n")
    check("written file", left.get("t.ini"), b"[s]\nk=v\n")

    out, _ = run("""
var I: TIniFile;
begin
  I.Init('n.ini');
  WriteLn(I.ReadInteger('n', 'abc', 7), ' ', I.ReadInteger('n', 'hex', 7), ' ', I.ReadInteger('n', 'empty', 7), ' ',
          I.ReadInt64('n', 'big', 7), ' ', I.ReadInteger('n', 'big', 7));
  WriteLn(I.ReadBoolean('b', 'one', False), I.ReadBoolean('b', 'true', False), I.ReadBoolean('b', 'yes', False),
          I.ReadBoolean('b', 'on', False), I.ReadBoolean('b', 'zero', True), I.ReadBoolean('b', 'off', True),
          I.ReadBoolean('b', 'x', True), I.ReadBoolean('b', 'x', False));
  I.Free;
end.
""", {"n.ini": b"[n]\nabc=abc\nhex=$10\nempty=\nbig=9000000000\n[b]\none=1\ntrue=true\nyes=Yes\non=on\nzero=0\noff=off\nx=x\n"})
    check("numbers and booleans", out, "7 16 7 9000000000 7\nTrueTrueTrueTrueFalseFalseTrueFalse\n")

    # Lines may end in CR alone (older editors), as a string list reads them.
    out, _ = run("""
var I: TIniFile; L: TStringList;
begin
  L.Init;
  I.Init('cr.ini');
  I.ReadSections(L);
  WriteLn(L.getCount, ' ', I.ReadString('S', 'k', '-'), ' ', I.ReadString('T', 'x', '-'));
  I.Free;
  L.Free;
end.
""", {"cr.ini": b"[S]\rk=1\r[T]\r\nx=9\r"}, uses="logging, inifiles, environment, strings")
    check("CR line ends", out, "2 1 9\n")

    out, left = run("""
var I: TIniFile;
begin
  I.Init('c.ini');
  WriteLn(I.IncrementInteger('c', 'n'), ' ', I.DecrementInt64('c', 'ten', 0, 3), ' ', I.IncrementInteger('c', 'max'),
          ' ', I.IncrementInt64('c', 'n64', 5, 10), ' ', I.DecrementInteger('c', 'n'));
  I.ToggleBoolean('c', 't1');
  I.ToggleBoolean('c', 't2'); I.ToggleBoolean('c', 't2');
  I.WriteBoolean('c', 'wt', True); I.WriteBoolean('c', 'wf', False);
  I.WriteTimestamp('c', 'stamp', 1709622249);
  WriteLn(I.ReadTimestamp('c', 'stamp', 0));
  I.Free;
end.
""", {"c.ini": b"[c]\nten=10\nmax=2147483647\n"})
    check("increments", out, "1 7 -2147483648 15 0\n1709622249\n")
    check("increments written", left.get("c.ini"),
          b"[c]\nten=7\nmax=-2147483648\nn=0\nn64=15\nt1=1\nt2=0\nwt=1\nwf=0\nstamp=1709622249\n")

    fixture = b"; top comment\n[a]\n# note\nk1 = one\n\nk2=two\n[b]\nx=1\n"
    out, left = run("""
var I: TIniFile; L: TStringList;
procedure Show(const What: String);
var k: Integer;
begin
  Write(What, ':');
  for k := 0 to L.getCount - 1 do Write(' [', L.getStrings(k), ']');
  WriteLn;
end;
begin
  I.Init('r.ini'); L.Init;
  L.Add('old'); I.ReadSection('a', L); Show('ReadSection');
  L.Add('old'); I.ReadSections(L); Show('ReadSections');
  L.Add('old'); I.ReadSectionValues('a', L); Show('ReadSectionValues');
  L.Add('old'); I.ReadSectionRaw('a', L); Show('ReadSectionRaw');
  L.Add('old'); I.ReadSection('none', L); Show('missing section');
  I.WriteString('a', 'k1', 'uno');
  I.WriteString('a', 'k3', 'three');
  I.DeleteKey('b', 'x');
  I.Free; L.Free;
end.
""", {"r.ini": fixture})
    check("section readers", out,
          "ReadSection: [k1] [k2]\nReadSections: [a] [b]\nReadSectionValues: [k1=one] [k2=two]\n"
          "ReadSectionRaw: [# note] [k1 = one] [k2=two]\nmissing section:\n")
    check("edits keep other lines", left.get("r.ini"),
          b"; top comment\n[a]\n# note\nk1=uno\n\nk2=two\nk3=three\n[b]\n")

    out, left = run("""
var I: TIniFile;
begin
  I.Init('e.ini'); I.EraseSection('a'); I.Free;
end.
""", {"e.ini": fixture})
    check("EraseSection", left.get("e.ini"), b"; top comment\n[b]\nx=1\n")

    # A file written with CR LF line ends keeps them where one line changes.
    out, left = run("""
var I: TIniFile;
begin
  I.Init('w.ini'); I.WriteString('a', 'x', '5'); I.WriteString('b', 'n', 'new'); I.Free;
end.
""", {"w.ini": b"[a]\r\nx=1\r\n; note\r\ny=2"})
    check("CR LF kept", left.get("w.ini"), b"[a]\r\nx=5\r\n; note\r\ny=2\r\n\r\n[b]\r\nn=new\r\n")

    out, left = run("""
var I: TIniFile;
begin
  I.Init('u.ini'); I.setCacheUpdates(True);
  I.WriteString('s', 'k', 'v');
  WriteLn(FileExists('u.ini'));
  I.UpdateFile;
  WriteLn(FileExists('u.ini'));
  I.WriteString('s', 'k2', 'w');
  I.Free;
end.
""")
    check("cached updates", out, "False\nTrue\n")
    check("Free writes pending changes", left.get("u.ini"), b"[s]\nk=v\nk2=w\n")

    out, left = run("""
var I: TIniFile;
procedure TryWrite(const S, K, V: String);
begin
  try I.WriteString(S, K, V); WriteLn('written') except WriteLn(Exception.ClassName) end;
end;
begin
  I.Init('g.ini');
  TryWrite('s', 'k', 'a'#10'[evil]');
  TryWrite('s', 'k', 'a'#13'b');
  TryWrite('s', 'a=b', 'v');
  TryWrite('s', 'a'#10'b', 'v');
  TryWrite('s]x', 'k', 'v');
  TryWrite('s'#10, 'k', 'v');
  { names that would not read back: a comment, a section header, a
    section found by its trimmed name }
  TryWrite('s', ';note', 'v');
  TryWrite('s', '#tag', 'v');
  TryWrite('s', '[x]', 'v');
  TryWrite(' pad ', 'k', 'v');
  TryWrite('s', 'a;b#c[d', 'v');
  WriteLn(I.ReadString('s', 'a;b#c[d', '?'));
  I.Free;
end.
""", {"g.ini": b"[s]\nk=old\n"})
    check("refused writes", out, "EArgumentException\n" * 10 + "written\nv\n")
    check("refused writes leave the file", left.get("g.ini"), b"[s]\nk=old\na;b#c[d=v\n")

    out, left = run("""
var I: TIniFile; L: TStringList;
begin
  I.Init('bom.ini'); L.Init;
  I.ReadSections(L);
  WriteLn(L.getCount, ' ', L.getStrings(0), ' ', I.ReadString('c', 'v', '?'));
  I.WriteString('c', 'w', '2');
  I.Free; L.Free;
end.
""", {"bom.ini": b"\xef\xbb\xbf[c]\nv=1\n"})
    check("a byte order mark hides no section", out, "1 c 1\n")
    check("the byte order mark is written back", left.get("bom.ini"), b"\xef\xbb\xbf[c]\nv=1\nw=2\n")

    out, _ = run("""
var I: TIniFile;
begin
  I.Init('no/such/folder/x.ini');
  try I.WriteString('s', 'k', 'v'); WriteLn('written') except WriteLn('caught ', Exception.ClassName) end;
  try I.Free except WriteLn('Free: ', Exception.ClassName) end;
  try I.ReadString('s', 'k', '') except WriteLn('after Free: ', Exception.ClassName) end;
end.
""")
    check("folder that does not exist", out, "caught EInOutError\nFree: EInOutError\nafter Free: EAccessViolation\n")


def configparser_cases():
    out, left = run("""
var I: TIniFile;
begin
  I.Init('w.ini');
  I.WriteString('first', 'Alpha', 'one');
  I.WriteString('first', 'empty', '');
  I.WriteString('first', 'blanks', 'a b  c');
  I.WriteString('second', 'semi', 'x;y');
  I.WriteString('second', 'hash', 'x#y');
  I.WriteInteger('second', 'n', -5);
  I.Free;
end.
""")
    cp = configparser.RawConfigParser()
    cp.read_string(left.get("w.ini", b"").decode())
    got = {s: dict(cp[s]) for s in cp.sections()}
    check("configparser reads the unit's file", got,
          {"first": {"alpha": "one", "empty": "", "blanks": "a b  c"},
           "second": {"semi": "x;y", "hash": "x#y", "n": "-5"}})

    cp = configparser.RawConfigParser()
    cp.optionxform = str
    cp["one"] = {"key": "value", "spaced": "a b", "empty": ""}
    cp["two"] = {"n": "42", "flag": "yes"}
    import io
    buf = io.StringIO()
    cp.write(buf)
    out, _ = run("""
var I: TIniFile;
begin
  I.Init('py.ini');
  WriteLn(I.ReadString('one', 'key', '?'), '|', I.ReadString('one', 'spaced', '?'), '|',
          I.ReadString('one', 'empty', '?'), '|', I.ReadInteger('two', 'n', 0), '|', I.ReadBoolean('two', 'flag', False));
  I.Free;
end.
""", {"py.ini": buf.getvalue().encode()})
    check("the unit reads configparser's file", out, "value|a b||42|True\n")


{"logging": logging_cases, "inifiles": inifiles_cases, "configparser": configparser_cases}[sys.argv[2]]()
for f in FAILURES:
    print(f)
sys.exit(1 if FAILURES else 0)
