#!/usr/bin/python3
"""The hashes unit against independent programs: files of 0, 1, 55, 56, 63,
64, 65 and 1,000,000 bytes (bytes 0 to 255 among them) are read by a script
that prints every digest and checksum; the lines are compared with
md5sum, sha1sum, sha256sum, rhash (MD4, RIPEMD-160), openssl dgst, python3's
zlib, python3-crcmod and python3-pycryptodome (MD2).

Usage: digest_check.py KQ2"""
import os
import random
import subprocess
import sys
import tempfile
import zlib

import crcmod
from Cryptodome.Hash import MD2

KQ2 = os.path.abspath(sys.argv[1])
SIZES = [0, 1, 55, 56, 63, 64, 65, 1000000]

crc16_arc = crcmod.mkCrcFun(0x18005, initCrc=0, rev=True, xorOut=0)
kermit = crcmod.mkCrcFun(0x11021, initCrc=0, rev=True, xorOut=0)
crc24 = crcmod.mkCrcFun(0x1864CFB, initCrc=0xB704CE, rev=False, xorOut=0)
crc64 = crcmod.mkCrcFun(0x1AD93D23594C935A9, initCrc=0, rev=True, xorOut=0)


def tool(args, path):
    out = subprocess.run(args + [path], capture_output=True, text=True, check=True).stdout
    return out.split()[0].upper()


def main():
    failures = []
    rng = random.Random(23)
    with tempfile.TemporaryDirectory(prefix="kq2_digest_") as d:
        names = []
        for n in SIZES:
            data = bytes(range(256)) * (n // 256) + bytes(rng.randrange(256) for _ in range(n % 256))
            name = "f%d.bin" % n
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
            names.append((name, data))
        lines = ["uses hashes, environment;", "var S: String;", "procedure Show(const N: String);", "begin",
                 "  S := ''; LoadFromFile(N, S);",
                 "  WriteLn(MD5(S), ' ', SHA1(S), ' ', SHA256(S), ' ', MD4(S), ' ', RIPEMD160(S), ' ', MD2(S));",
                 "  WriteLn(CRC32(S, 0), ' ', Adler32(S, 1), ' ', CRCARC(S, 0), ' ', Kermit16(S, 0), ' ',"
                 " CRC24(S, $B704CE), ' ', CRC64(S, 0));",
                 "end;", "begin"]
        lines += ["  Show('%s');" % name for name, _ in names]
        lines.append("end.")
        with open(os.path.join(d, "case.p"), "w") as f:
            f.write("\n".join(lines) + "\n")
        p = subprocess.run([KQ2, "case.p"], cwd=d, capture_output=True, text=True, timeout=300)
        if p.returncode != 0:
            print("kq2 exit %d: %s" % (p.returncode, p.stderr[-2000:]))
            return 1
        got = p.stdout.splitlines()
        for i, (name, data) in enumerate(names):
            path = os.path.join(d, name)
            rh = subprocess.run(["rhash", "--md4", "--ripemd160", "-p", "%x{md4} %x{ripemd160}\\n", path],
                                capture_output=True, text=True, check=True).stdout.split()
            ossl = subprocess.run(["openssl", "dgst", "-sha256", "-r", path], capture_output=True, text=True,
                                  check=True).stdout.split()[0].upper()
            sha256 = tool(["sha256sum"], path)
            if ossl != sha256:
                failures.append("%s: sha256sum and openssl disagree" % name)
            want1 = " ".join([tool(["md5sum"], path), tool(["sha1sum"], path), sha256, rh[0].upper(),
                              rh[1].upper(), MD2.new(data).hexdigest().upper()])
            kr = kermit(data)
            want2 = " ".join([
                "%08X" % zlib.crc32(data), "%016X" % zlib.adler32(data), "%04X" % crc16_arc(data),
                "%04X" % (((kr >> 8) | ((kr & 0xFF) << 8)) & 0xFFFF), "%06X" % crc24(data), "%d" % crc64(data)])
            for k, want in ((0, want1), (1, want2)):
                line = got[2 * i + k] if 2 * i + k < len(got) else ""
                if line != want:
                    failures.append("%s:\n  got  %s\n  want %s" % (name, line, want))
    for f in failures:
        print(f)
    return 1 if failures else 0


sys.exit(main())
