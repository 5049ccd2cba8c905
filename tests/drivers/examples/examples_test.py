#!/usr/bin/env python3
"""Runs one of the scripts in examples/ the way a user would:

    examples_test.py KQ2 BRELVOX2 EXAMPLES_DIR NAME

The script is copied into a fresh scratch folder and run there with kq2;
its standard output must equal tests/drivers/examples/NAME.out (NAME.in, when
present, is its standard input).  Files the example writes are then judged
by an independent reader where there is one (qpdf and pdftotext, dbfread,
python's csv module, the sqlite3 shell).  Two examples need a peer:
tcp_client talks to an echo peer this test starts on 127.0.0.1, and
server/echo_session runs under brelvox2 (with examples/server/brelvox2.conf
moved to a free port) with tcp_client as its client.  Every wait is bounded
and every process this test starts is ended by its own handle.  Exit status
0 passes, 1 fails, 77 skips.
"""
import csv
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from listener_ports import reserve_port  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def env(work):
    e = dict(os.environ, LC_ALL="C", TZ="UTC", KQ2_LOG_FILE=os.path.join(work, "kq2.log"), KQ2_PID_DIR=work + "/",
             BRELVOX_LOG_FILE=os.path.join(work, "brelvox.log"), BRELVOX_KILL_FILE=os.path.join(work, "kill"),
             BRELVOX_PID_DIR=work + "/", BRELVOX_ETC_CONF=os.path.join(work, "no-etc.conf"))
    return e


def kq2(prog, work, script, args=(), stdin=b""):
    p = subprocess.run([prog, script] + list(args), cwd=work, env=env(work), input=stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode


def expect_output(name, got, err, status):
    with open(os.path.join(HERE, name + ".out"), encoding="latin-1") as f:
        want = f.read()
    if got != want or status != 0:
        raise Failure("%s: output or status differs (status %d)\n--- expected\n%s--- got\n%s--- stderr\n%s" %
                      (name, status, want, got, err))


def echo_peer():
    """A loopback echo peer on a kernel-chosen port: answers each line with
    'echo: ' and the line, ends a connection at 'quit'."""
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(4)
    srv.settimeout(30)

    def serve():
        try:
            conn, _ = srv.accept()
        except OSError:
            return
        conn.settimeout(30)
        with conn:
            buf = b""
            while True:
                try:
                    chunk = conn.recv(4096)
                except OSError:
                    return
                if not chunk:
                    return
                buf += chunk
                while b"\n" in buf:
                    line, buf = buf.split(b"\n", 1)
                    line = line.rstrip(b"\r")
                    if line == b"quit":
                        return
                    conn.sendall(b"echo: " + line + b"\r\n")

    t = threading.Thread(target=serve, daemon=True)
    t.start()
    return srv, t


# The numbers of the ports chosen, held until the test ends.
HELD_PORTS = []


def free_port():
    """A port for a listener (see listener_ports.py)."""
    return reserve_port(HELD_PORTS)


def wait_listening(port, proc, limit=15):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.02)
    return False


def check_pdf(work):
    path = os.path.join(work, "invoice.pdf")
    if shutil.which("qpdf"):
        p = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if p.returncode != 0:
            raise Failure("qpdf --check:\n" + p.stdout.decode("latin-1"))
    if shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", path, "-"], stdout=subprocess.PIPE).stdout.decode("latin-1")
        for word in ("Invoice 1001", "Sprockets", "36.40"):
            if word not in text:
                raise Failure("pdftotext finds no %r in:\n%s" % (word, text))


def check_dbf(work):
    try:
        import dbfread
    except ImportError:
        return
    rows = [(r["NAME"].strip(), r["CITY"].strip(), int(r["AGE"])) for r in dbfread.DBF(os.path.join(work, "people.dbf"))]
    if rows != [("Carl", "Oslo", 41), ("Ann", "Lyon", 30), ("Bea", "Graz", 25), ("Dan", "Bern", 52)]:
        raise Failure("dbfread reads %r" % rows)


def check_sql_catalog(work):
    with open(os.path.join(work, "catalog", "items.csv"), newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f, delimiter=";"))
    if [r[:2] for r in rows] != [["id", "name"], ["1", "tea"], ["2", "coffee"], ["3", "water"]]:
        raise Failure("catalog/items.csv holds %r" % rows)


def check_sqlite(work):
    if not shutil.which("sqlite3"):
        return
    out = subprocess.run(["sqlite3", os.path.join(work, "shop.db"), "SELECT COUNT(*), SUM(total) FROM orders"],
                         stdout=subprocess.PIPE).stdout.decode()
    if out.strip() != "3|22.75":
        raise Failure("sqlite3 reads %r" % out)


def check_text_files(work):
    # A string list saves with CR LF line ends.
    with open(os.path.join(work, "sorted.txt"), "rb") as f:
        data = f.read()
    if data != b"apples\r\nfigs\r\npears\r\n(3 items)\r\n":
        raise Failure("sorted.txt holds %r" % data)


CHECKS = {"pdf_invoice": check_pdf, "dbf_table": check_dbf, "sql_textfiles": check_sql_catalog,
          "sqlite_query": check_sqlite, "text_files": check_text_files}


def run_plain(kq2_prog, examples, work, name):
    shutil.copy(os.path.join(examples, name + ".p"), work)
    stdin = b""
    inp = os.path.join(HERE, name + ".in")
    if os.path.exists(inp):
        with open(inp, "rb") as f:
            stdin = f.read()
    got, err, status = kq2(kq2_prog, work, name + ".p", stdin=stdin)
    expect_output(name, got, err, status)
    if name in CHECKS:
        CHECKS[name](work)


def run_tcp_client(kq2_prog, examples, work):
    shutil.copy(os.path.join(examples, "tcp_client.p"), work)
    srv, t = echo_peer()
    try:
        port = srv.getsockname()[1]
        got, err, status = kq2(kq2_prog, work, "tcp_client.p", ["127.0.0.1", str(port)])
    finally:
        srv.close()
        t.join(10)
    expect_output("tcp_client", got, err, status)


def run_server_session(kq2_prog, brelvox2, examples, work):
    for f in ("echo_session.p", "brelvox2.conf"):
        shutil.copy(os.path.join(examples, "server", f), work)
    shutil.copy(os.path.join(examples, "tcp_client.p"), work)
    port = free_port()
    conf = os.path.join(work, "brelvox2.conf")
    with open(conf) as f:
        text = f.read()
    if "port=2874" not in text:
        raise Failure("examples/server/brelvox2.conf does not say port=2874")
    with open(conf, "w") as f:
        f.write(text.replace("port=2874", "port=%d" % port))
    proc = subprocess.Popen([brelvox2], cwd=work, env=env(work), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        if not wait_listening(port, proc):
            raise Failure("brelvox2 does not listen on %d" % port)
        got, err, status = kq2(kq2_prog, work, "tcp_client.p", ["127.0.0.1", str(port)])
        expect_output("server_session", got, err, status)
        # The session logs how many lines it echoed once the client quits.
        deadline = time.monotonic() + 15
        log = os.path.join(work, "brelvox.log")
        while time.monotonic() < deadline:
            if os.path.exists(log) and b"echo session ended after 3 lines" in open(log, "rb").read():
                break
            time.sleep(0.02)
        else:
            raise Failure("no 'echo session ended' line in the server's log")
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)
            raise Failure("brelvox2 did not stop within 20 s")
    out = proc.stdout.read().decode("latin-1")
    if "Shutdown complete." not in out:
        raise Failure("brelvox2 output:\n" + out)


def main():
    kq2_prog, brelvox2, examples, name = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="example-")
    try:
        if name == "tcp_client":
            run_tcp_client(kq2_prog, examples, work)
        elif name == "server_session":
            run_server_session(kq2_prog, brelvox2, examples, work)
        else:
            run_plain(kq2_prog, examples, work, name)
    except Failure as e:
        print("FAIL:", e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
