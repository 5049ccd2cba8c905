#!/usr/bin/env python3
"""The installation and the Debian package:

    packaging_test.py BUILD_DIR

Installs the build into a scratch root (cmake --install, prefix /usr,
DESTDIR) and checks the layout: kq2 in bin runs the installed hello
example, brelvox2 in sbin prints its help, the documents, examples, man
pages and the systemd unit are where they belong, and nothing was written
into /etc.  Then, when dpkg-deb is there, builds the package with CPack
into a scratch folder and checks its file list and that its Depends name
the package of every library the programs load at run time (found here
with ldconfig and dpkg -S, not from the build's own list).  Exit status 0
passes, 1 fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    pass


def run(cmd, **kw):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, **kw)
    out = p.stdout.decode("latin-1")
    if p.returncode != 0:
        raise Failure("%s failed (%d):\n%s" % (" ".join(cmd), p.returncode, out[-4000:]))
    return out


INSTALLED = [
    "usr/bin/kq2", "usr/sbin/brelvox2",
    "usr/share/doc/vantrel/README.md", "usr/share/doc/vantrel/guide.md", "usr/share/doc/vantrel/scaling.md",
    "usr/share/doc/vantrel/units/strings.md", "usr/share/doc/vantrel/examples/hello.p",
    "usr/share/doc/vantrel/examples/server/echo_session.p", "usr/share/doc/vantrel/packaging/brelvox2.conf",
    "usr/share/doc/vantrel/packaging/haproxy.cfg",
    "usr/share/man/man1/kq2.1", "usr/share/man/man8/brelvox2.8", "usr/lib/systemd/system/brelvox2.service",
]

# The libraries the programs open with dlopen (by SONAME) and a feature
# that needs each.
LOADED = ["libssl.so.3", "libcrypto.so.3", "libz.so.1", "libpcre2-8.so.0", "libuuid.so.1", "libaspell.so.15",
          "libsqlite3.so.0", "libodbc.so.2"]


def owner(soname):
    out = subprocess.run(["ldconfig", "-p"], stdout=subprocess.PIPE).stdout.decode()
    for line in out.splitlines():
        m = re.match(r"\s*(\S+) \(libc6,x86-64\) => (\S+)", line)
        if m and m.group(1) == soname:
            path = os.path.realpath(m.group(2))
            for p in (path, re.sub(r"^/usr/lib/", "/lib/", path), m.group(2)):
                r = subprocess.run(["dpkg", "-S", p], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                if r.returncode == 0:
                    return r.stdout.decode().split(":")[0]
    return None


def check_install(build, root):
    env = dict(os.environ, DESTDIR=root)
    run(["cmake", "--install", build, "--prefix", "/usr"], env=env)
    missing = [f for f in INSTALLED if not os.path.isfile(os.path.join(root, f))]
    if missing:
        raise Failure("not installed: %s" % missing)
    if os.path.exists(os.path.join(root, "etc")):
        raise Failure("a plain install wrote into /etc")
    kq2 = os.path.join(root, "usr/bin/kq2")
    work = os.path.join(root, "run")
    os.mkdir(work)
    shutil.copy(os.path.join(root, "usr/share/doc/vantrel/examples/hello.p"), work)
    out = run([kq2, "hello.p"], cwd=work, env=dict(os.environ, KQ2_LOG_FILE=os.path.join(work, "log"),
                                                    KQ2_PID_DIR=work + "/"))
    if out != "Hello from Vantrel 2.0.0\nRunning hello.p\n":
        raise Failure("installed kq2 printed %r" % out)
    out = run([os.path.join(root, "usr/sbin/brelvox2")], cwd=work,
              env=dict(os.environ, BRELVOX_ETC_CONF=os.path.join(work, "none.conf")))
    if "Sample configuration file:" not in out:
        raise Failure("installed brelvox2 printed %r" % out)
    with open(os.path.join(root, "usr/lib/systemd/system/brelvox2.service")) as f:
        unit = f.read()
    if "ExecStart=/usr/sbin/brelvox2\n" not in unit or "PIDFile=/run/brelvox2.pid" not in unit:
        raise Failure("brelvox2.service:\n" + unit)
    if shutil.which("man"):
        for page in ("usr/share/man/man1/kq2.1", "usr/share/man/man8/brelvox2.8"):
            r = subprocess.run(["man", "-l", "--warnings", os.path.join(root, page)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
            if r.returncode != 0 or r.stderr.strip():
                raise Failure("man %s: %s" % (page, r.stderr.decode()))


def check_package(build, scratch):
    if not shutil.which("dpkg-deb") or not shutil.which("cpack"):
        print("no dpkg-deb: package not checked")
        return
    out_dir = os.path.join(scratch, "pkg")
    run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out_dir])
    debs = [f for f in os.listdir(out_dir) if f.endswith(".deb")]
    if len(debs) != 1:
        raise Failure("cpack made %r" % debs)
    deb = os.path.join(out_dir, debs[0])
    files = run(["dpkg-deb", "-c", deb])
    names = {line.split()[-1].lstrip(".") for line in files.splitlines() if line.strip()}
    for f in ["/" + x for x in INSTALLED] + ["/etc/brelvox2.conf"]:
        if f not in names:
            raise Failure("the package lacks %s; it holds:\n%s" % (f, files))
    if "/etc/brelvox2.conf" not in run(["dpkg-deb", "-I", deb, "conffiles"]):
        raise Failure("/etc/brelvox2.conf is no conffile")
    depends = run(["dpkg-deb", "-f", deb, "Depends"])
    have = {d.strip().split()[0] for d in depends.replace("|", ",").split(",") if d.strip()}
    for soname in LOADED:
        pkg = owner(soname)
        if pkg is None:
            continue  # not installed on this machine: nothing to compare
        if pkg not in have:
            raise Failure("Depends (%s) lacks %s, the package of %s" % (depends.strip(), pkg, soname))


def main():
    build = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="packaging-")
    try:
        check_install(build, os.path.join(scratch, "root"))
        check_package(build, scratch)
    except Failure as e:
        print("FAIL:", e)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
