#!/usr/bin/python3
"""Runs one socket script test against a peer on the loopback interface.

usage: net_peer.py KQ2 NAME.p

The peer is described by NAME.peer, one step per line:
  send "text"        send bytes (Python string escapes: \\r \\n \\x00 ...)
  sendmany N "text"  send the text N times over, in one go
  sendhex 00 01 ff   send bytes given in hexadecimal
  pause MS           wait MS milliseconds
  await N            wait until N bytes in all have been received (5 s at most)
  close              close the connection (the peer then stops)
  closenotify        (TLS peer) send TLS's close_notify and wait for the
                     script's, keeping the connection itself open
  echo               from here on, send back every byte received
  tls                no peer of ours: openssl s_server (TLS 1.2, a certificate
                     made for the run) accepts two connections
  starttls           (first step) the peer's own connection is TLS, with a
                     certificate made for the run: each send is a record of
                     its own; no await; after the steps the peer reads on;
                     every connection the script makes gets the steps
  noserver           no peer at all: the port is closed
  connection         the steps that follow are those of the script's next
                     connection: with these lines the Nth connection gets
                     the steps after the Nth one (plain or starttls peer;
                     connections past the last one only read)
After the last step the peer reads until the script closes or ends.

kq2 runs in a temporary folder with NAME.p copied in and the port as its
argument.  Standard output must equal NAME.out; when NAME.wire exists, the
bytes the peer received, as a hex dump of 16 bytes per line, must equal it;
when NAME.screen exists, /usr/bin/python3 with pyte replays the received
bytes on an 80 x 25 screen and NAME.screen's checks must hold (see
screen_checks).  Every wait is bounded; only the processes started here are
ended, by their own handles.
"""
import ast
import difflib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

STEP_LIMIT = 5.0
RUN_LIMIT = 40.0


def parse_steps(path):
    steps = []
    if not os.path.exists(path):
        return steps
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            if word == "send":
                steps.append(("send", ast.literal_eval(rest).encode("latin-1")))
            elif word == "sendmany":
                count, _, text = rest.partition(" ")
                steps.append(("send", int(count) * ast.literal_eval(text.strip()).encode("latin-1")))
            elif word == "sendhex":
                steps.append(("send", bytes(int(x, 16) for x in rest.split())))
            elif word in ("pause", "await"):
                steps.append((word, int(rest)))
            elif word in ("close", "closenotify", "echo", "tls", "noserver", "starttls", "connection"):
                steps.append((word, None))
            else:
                raise SystemExit("bad step: " + line)
    return steps


def connection_blocks(steps):
    """The steps of each connection in turn, or None without connection lines."""
    if not any(kind == "connection" for kind, _ in steps):
        return None
    if steps[0][0] != "connection":
        raise SystemExit("steps before the first connection line: %r" % (steps[0],))
    blocks = []
    for kind, arg in steps:
        if kind == "connection":
            blocks.append([])
        else:
            blocks[-1].append((kind, arg))
    return blocks


class Peer:
    def __init__(self, steps):
        self.steps = steps
        self.received = bytearray()
        self.lock = threading.Lock()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.done = threading.Event()
        self.errors = []
        self.thread = threading.Thread(target=self.run, daemon=True)

    def count(self):
        with self.lock:
            return len(self.received)

    @staticmethod
    def send_all(conn, data):
        # The reader gives the connection a short time-out, which would also
        # bound a sendall as a whole: a long send goes on while the script
        # takes the bytes, up to the run's limit.
        view = memoryview(data)
        deadline = time.monotonic() + RUN_LIMIT
        while view:
            try:
                view = view[conn.send(view):]
            except socket.timeout:
                if time.monotonic() >= deadline:
                    raise

    def reader(self, conn, echo_flag):
        # Once the script has ended (done), what it sent before it closed is
        # still taken: the loop ends at the end of the stream or when nothing
        # more comes, never with bytes left unread.
        conn.settimeout(0.05)
        deadline = time.monotonic() + RUN_LIMIT
        while time.monotonic() < deadline:
            try:
                data = conn.recv(65536)
            except socket.timeout:
                if self.done.is_set():
                    break
                continue
            except OSError:
                break
            if not data:
                break
            with self.lock:
                self.received.extend(data)
            if echo_flag[0]:
                try:
                    conn.sendall(data)
                except OSError:
                    break

    def accept_more(self, echo_flag):
        # A connection the script made before it ended is still taken.
        self.listener.settimeout(0.1)
        deadline = time.monotonic() + RUN_LIMIT
        while time.monotonic() < deadline:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                if self.done.is_set():
                    break
                continue
            threading.Thread(target=self.reader, args=(conn, echo_flag), daemon=True).start()

    def run(self):
        # Echo steps ahead of any other step are in force before the first
        # accept: a reader started meanwhile (this connection's, or a later
        # connection's) must not take bytes that arrive before this thread
        # reaches its steps and drop them unechoed.
        echo_flag = [False]
        first = 0
        while first < len(self.steps) and self.steps[first][0] == "echo":
            echo_flag[0] = True
            first += 1
        self.listener.settimeout(RUN_LIMIT)
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        tls = first < len(self.steps) and self.steps[first][0] == "starttls"
        steps = self.steps[first + 1:] if tls else self.steps[first:]
        blocks = connection_blocks(steps)
        if tls or blocks is not None:
            # One thread per connection, each with its steps; all are
            # joined before the peer reports.
            def steps_of(n):
                if blocks is None:
                    return steps
                return blocks[n] if n < len(blocks) else []

            def session_of(conn, n):
                if tls:
                    return threading.Thread(target=self.run_tls, args=(conn, steps_of(n)), daemon=True)
                return threading.Thread(target=self.serve, args=(conn, steps_of(n), echo_flag), daemon=True)

            sessions = []
            self.listener.settimeout(0.1)
            deadline = time.monotonic() + RUN_LIMIT
            while conn is not None:
                session = session_of(conn, len(sessions))
                session.start()
                sessions.append(session)
                conn = None
                while conn is None and not self.done.is_set() and time.monotonic() < deadline:
                    try:
                        conn, _ = self.listener.accept()
                    except OSError:
                        continue
            for session in sessions:
                session.join(STEP_LIMIT * 2)
            return
        # Later connections are read (and echoed in echo mode) alike.
        later = threading.Thread(target=self.accept_more, args=(echo_flag,), daemon=True)
        later.start()
        self.serve(conn, steps, echo_flag)

    def serve(self, conn, steps, echo_flag):
        # A plain connection: its steps while a reader takes what comes.
        reader = threading.Thread(target=self.reader, args=(conn, echo_flag), daemon=True)
        reader.start()
        try:
            for kind, arg in steps:
                if kind == "send":
                    self.send_all(conn, arg)
                elif kind == "pause":
                    time.sleep(arg / 1000.0)
                elif kind == "await":
                    deadline = time.monotonic() + STEP_LIMIT
                    while self.count() < arg and time.monotonic() < deadline:
                        time.sleep(0.005)
                    if self.count() < arg:
                        self.errors.append("await %d: only %d bytes arrived" % (arg, self.count()))
                elif kind == "echo":
                    echo_flag[0] = True
                elif kind == "close":
                    conn.shutdown(socket.SHUT_RDWR)
                    break
        except OSError as e:
            self.errors.append("peer: %s" % e)
        reader.join(RUN_LIMIT)
        conn.close()


    def run_tls(self, conn, steps):
        # One thread for the TLS connection (its state is not shared
        # between threads): the steps, then reading until the script ends.
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, self.key)
        try:
            conn.settimeout(STEP_LIMIT)
            tls = context.wrap_socket(conn, server_side=True)
        except (OSError, ssl.SSLError) as e:
            self.errors.append("peer: handshake: %s" % e)
            conn.close()
            return
        try:
            for kind, arg in steps:
                if kind == "send":
                    tls.sendall(arg)
                elif kind == "pause":
                    time.sleep(arg / 1000.0)
                elif kind == "close":
                    tls.close()
                    return
                elif kind == "closenotify":
                    tls = tls.unwrap()
                else:
                    self.errors.append("peer: %s is not a step of a TLS peer" % kind)
            self.reader(tls, [False])  # an SSLError is an OSError
        except (OSError, ssl.SSLError) as e:
            self.errors.append("peer: %s" % e)
        tls.close()


def hex_dump(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(" ".join("%02X" % b for b in data[i:i + 16]))
    return "\n".join(lines) + ("\n" if lines else "")


def screen_checks(data, spec_path):
    """Each line of NAME.screen: 'char ROW COL C FG BG' (1-based, pyte colour
    names), 'blank ROW COL' or 'cursor ROW COL'."""
    import pyte
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    stream.feed(bytes(data))
    problems = []
    with open(spec_path, encoding="utf-8") as f:
        for raw in f:
            words = raw.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "char":
                row, col = int(words[1]), int(words[2])
                cell = screen.buffer[row - 1][col - 1]
                got = (cell.data, cell.fg, cell.bg)
                want = (words[3], words[4], words[5])
                if got != want:
                    problems.append("cell %d,%d: %r, expected %r" % (row, col, got, want))
            elif words[0] == "blank":
                row, col = int(words[1]), int(words[2])
                cell = screen.buffer[row - 1][col - 1]
                if cell.data != " ":
                    problems.append("cell %d,%d: %r, expected a blank" % (row, col, cell.data))
            elif words[0] == "cursor":
                got = (screen.cursor.y + 1, screen.cursor.x + 1)
                want = (int(words[1]), int(words[2]))
                if got != want:
                    problems.append("cursor at %r, expected %r" % (got, want))
    return problems


def make_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True, timeout=60)
    return key, cert


def wait_for_port(port, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    kq2, script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    base = script[:-2]
    name = os.path.basename(base)
    steps = parse_steps(base + ".peer")
    kinds = [k for k, _ in steps]
    work = tempfile.mkdtemp(prefix="net_%s_" % name)
    failures = []
    server = None
    peer = None
    try:
        shutil.copy(script, os.path.join(work, name + ".p"))
        if "tls" in kinds:
            key, cert = make_certificate(work)
            # The kernel chooses the port; s_server tells it in its ACCEPT line.
            server = subprocess.Popen(["openssl", "s_server", "-tls1_2", "-naccept", "2", "-accept",
                                       "127.0.0.1:0", "-cert", cert, "-key", key],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      cwd=work)
            collected = bytearray()
            ready = threading.Event()

            def collect():
                for chunk in iter(lambda: server.stdout.read1(4096), b""):
                    collected.extend(chunk)
                    if re.search(rb"ACCEPT [0-9.]+:[0-9]+\r?\n", bytes(collected)):
                        ready.set()
                ready.set()

            collector = threading.Thread(target=collect, daemon=True)
            collector.start()
            ready.wait(30)
            m = re.search(rb"ACCEPT [0-9.]+:([0-9]+)", bytes(collected))
            if m is None:
                raise SystemExit("s_server did not start: %r" % bytes(collected))
            port = int(m.group(1))
        elif "noserver" in kinds:
            # A port bound for the whole run and never listened on: every
            # connection to it is refused.
            closed_port = socket.socket()
            closed_port.bind(("127.0.0.1", 0))
            port = closed_port.getsockname()[1]
        else:
            peer = Peer(steps)
            if "starttls" in kinds:
                peer.key, peer.cert = make_certificate(work)
            port = peer.port
            peer.thread.start()
        env = dict(os.environ, LC_ALL="C", TZ="UTC")
        env.setdefault("KQ2_LOG_FILE", os.path.join(work, "kq2.log"))
        env.setdefault("KQ2_PID_DIR", work + "/")
        try:
            run = subprocess.run([kq2, name + ".p", str(port)], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=RUN_LIMIT)
            stdout, stderr, code = run.stdout, run.stderr, run.returncode
        except subprocess.TimeoutExpired as e:
            stdout, stderr, code = e.stdout or b"", e.stderr or b"", "timed out"
        if peer is not None:
            peer.done.set()
            peer.thread.join(STEP_LIMIT * 2)
            failures.extend(peer.errors)
        server_output = b""
        if server is not None:
            try:
                server.wait(5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait(5)
            collector.join(5)
            server_output = bytes(collected)
            server = None
        expected = open(base + ".out", "rb").read()
        if stdout != expected:
            diff = difflib.unified_diff(expected.decode("latin-1").splitlines(True),
                                        stdout.decode("latin-1").splitlines(True), "expected", "got")
            failures.append("standard output differs:\n" + "".join(diff) + "\nstderr: " +
                            stderr.decode("latin-1") + "\nexit: %s" % code)
        if os.path.exists(base + ".wire") and peer is not None:
            got = hex_dump(peer.received)
            want = open(base + ".wire", encoding="ascii").read()
            if got != want:
                diff = difflib.unified_diff(want.splitlines(True), got.splitlines(True), "expected wire", "got")
                failures.append("bytes at the peer differ:\n" + "".join(diff))
        if os.path.exists(base + ".screen") and peer is not None:
            failures.extend(screen_checks(peer.received, base + ".screen"))
        if os.path.exists(base + ".tlsout"):
            for want in open(base + ".tlsout", encoding="utf-8").read().splitlines():
                if want and want.encode() not in server_output:
                    failures.append("s_server did not print %r; it printed:\n%s" %
                                    (want, server_output.decode("latin-1")))
    finally:
        if server is not None:
            server.kill()
            server.wait(5)
        if peer is not None:
            peer.done.set()
            peer.listener.close()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
