#!/usr/bin/python3
"""The aspell unit against GNU Aspell itself: suggestions compared with the
line `aspell -a` prints, the default settings from LANG, a language Aspell
refuses, and the error when no dictionary can be reached.

Usage: aspell_check.py KQ2"""
import os
import subprocess
import sys
import tempfile

KQ2 = os.path.abspath(sys.argv[1])
FAILURES = []


def run(script, env_changes):
    env = dict(os.environ)
    env.pop("ASPELL_CONF", None)
    env.update(env_changes)
    with tempfile.TemporaryDirectory(prefix="kq2_aspell_") as d:
        with open(os.path.join(d, "case.p"), "w") as f:
            f.write("uses aspell;\n" + script)
        p = subprocess.run([KQ2, "case.p"], cwd=d, capture_output=True, timeout=60, env=env)
        if p.returncode != 0:
            FAILURES.append("kq2 exit %d: %s" % (p.returncode, p.stderr.decode("latin-1")[-2000:]))
        return p.stdout.decode("utf-8", "replace")


def check(name, got, want):
    if got != want:
        FAILURES.append("%s:\n  got  %r\n  want %r" % (name, got, want))


SUGGEST = """
var W: TWordSpeller; s: TSuggestionArray; k: Integer;
begin
  W.Init;
  s := W.SpellCheck('%s');
  for k := 0 to High(s) do if k = 0 then Write(s[k]) else Write(', ', s[k]);
  WriteLn;
  W.Free;
end.
"""

for lang, aspell_lang in (("en_GB.UTF-8", "en_GB"), ("en_US.UTF-8", "en_US")):
    for word in ("helo", "recieve", "xyzzyq"):
        got = run(SUGGEST % word, {"LANG": lang}).rstrip("\n")
        a = subprocess.run(["aspell", "-a", "--lang=" + aspell_lang, "--encoding=utf-8"], input=word + "\n",
                           capture_output=True, text=True, timeout=60).stdout.splitlines()
        line = a[1] if len(a) > 1 else ""
        want = line.split(": ", 1)[1] if line.startswith("&") else ""
        check("suggestions for %s under %s" % (word, lang), got, want)

SETTINGS = """
var W: TWordSpeller;
begin
  W.Init;
  WriteLn(W.getLanguage, '|', W.getEncoding, '|', W.getMode, '|', Length(W.SpellCheck('hello')));
  W.Free;
end.
"""
check("LANG empty", run(SETTINGS, {"LANG": ""}), "en|utf-8||0\n")
check("LANG refused by Aspell", run(SETTINGS, {"LANG": "C.UTF-8"}), "C.UTF-8|utf-8||0\n")

NODICT = """
var W: TWordSpeller;
begin
  try W.Init; WriteLn('made') except WriteLn(Exception.ClassName, ': ', Exception.Message) end;
end.
"""
out = run(NODICT, {"LANG": "en_US.UTF-8", "ASPELL_CONF": "dict-dir /nonexistent; data-dir /nonexistent"})
if not out.startswith("Exception: Error on speller creation: ") or len(out.strip()) <= len(
        "Exception: Error on speller creation: "):
    FAILURES.append("no dictionary: %r" % out)

for f in FAILURES:
    print(f)
sys.exit(1 if FAILURES else 0)
