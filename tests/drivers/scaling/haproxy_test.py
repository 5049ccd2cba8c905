#!/usr/bin/env python3
"""Two brelvox2 instances behind HAProxy in TCP mode (docs/scaling.md):

    haproxy_test.py BRELVOX2

Starts instance A and instance B (each in its own scratch folder, on
127.0.0.1 and a free port, its script answering with its own letter) and
HAProxy in front of them with connect health checks.  Runs 1,000 sessions
through HAProxy and checks that every one was answered and that both
instances served; then stops B and checks that HAProxy marks it down and
every further session is answered by A.  Every wait is bounded, every
process is ended by its own handle.  Exit status 0 passes, 1 fails, 77
skips (no haproxy).
"""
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

SESSION = """begin
  Session.Writeln('%s');
end.
"""


class Failure(Exception):
    pass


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


def stop(proc, limit=20):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(limit)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(5)
        raise Failure("process %d did not stop within %d s" % (proc.pid, limit))


def start_instance(brelvox2, work, name, port):
    folder = os.path.join(work, name)
    os.mkdir(folder)
    with open(os.path.join(folder, "session.p"), "w") as f:
        f.write(SESSION % name)
    with open(os.path.join(folder, "brelvox2.conf"), "w") as f:
        f.write("[Listeners]\nServers=1\n[Listener1]\nipaddr=127.0.0.1\nport=%d\nOnConnect=session.p\n" % port)
    env = dict(os.environ, BRELVOX_LOG_FILE=os.path.join(folder, "log"), BRELVOX_KILL_FILE=os.path.join(folder, "kill"),
               BRELVOX_PID_DIR=folder + "/", BRELVOX_ETC_CONF=os.path.join(folder, "none.conf"), LC_ALL="C", TZ="UTC")
    proc = subprocess.Popen([brelvox2], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    if not wait_listening(port, proc):
        stop(proc)
        raise Failure("instance %s does not listen" % name)
    return proc


def session(port):
    """The letter of the instance that answered one session ('' if none)."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(64)
            if not chunk:
                break
            data += chunk
    return data.decode("latin-1").strip()


def sessions(port, count, threads=8):
    answers, lock = [], threading.Lock()

    def worker(n):
        mine = []
        for _ in range(n):
            try:
                mine.append(session(port))
            except OSError as e:
                mine.append("error: %s" % e)
        with lock:
            answers.extend(mine)

    ts = [threading.Thread(target=worker, args=(count // threads + (1 if i < count % threads else 0),))
          for i in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join(120)
    return answers


def haproxy_state(sock_path, server):
    """The status HAProxy's stats socket gives for server of the pool."""
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(5)
            s.connect(sock_path)
            s.sendall(b"show stat\n")
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
    except OSError:
        return ""
    for line in data.decode().splitlines():
        f = line.split(",")
        if len(f) > 17 and f[0] == "pool" and f[1] == server:
            return f[17]
    return ""


def wait_state(sock_path, server, want, limit=15):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if haproxy_state(sock_path, server).startswith(want):
            return True
        time.sleep(0.05)
    return False


def main():
    brelvox2 = sys.argv[1]
    haproxy = shutil.which("haproxy") or ("/usr/sbin/haproxy" if os.path.exists("/usr/sbin/haproxy") else None)
    if not haproxy:
        print("skipped: no haproxy")
        return 77
    work = tempfile.mkdtemp(prefix="scaling-")
    procs = []
    try:
        pa, pb, front = free_port(), free_port(), free_port()
        a = start_instance(brelvox2, work, "A", pa)
        procs.append(a)
        b = start_instance(brelvox2, work, "B", pb)
        procs.append(b)
        stats = os.path.join(work, "haproxy.sock")
        cfg = os.path.join(work, "haproxy.cfg")
        with open(cfg, "w") as f:
            f.write("""global
    maxconn 2000
    stats socket %s mode 600 level admin
defaults
    mode tcp
    timeout connect 2s
    timeout client 10s
    timeout server 10s
    retries 3
    option redispatch
frontend front
    bind 127.0.0.1:%d
    default_backend pool
backend pool
    balance roundrobin
    default-server check inter 200ms fall 2 rise 1
    server A 127.0.0.1:%d
    server B 127.0.0.1:%d
""" % (stats, front, pa, pb))
        hp = subprocess.Popen([haproxy, "-db", "-f", cfg], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        procs.append(hp)
        if not wait_listening(front, hp):
            raise Failure("haproxy does not listen:\n" + (hp.stdout.read().decode() if hp.poll() is not None else ""))
        for server in ("A", "B"):
            if not wait_state(stats, server, "UP"):
                raise Failure("haproxy does not see %s up: %r" % (server, haproxy_state(stats, server)))

        answers = sessions(front, 1000)
        counts = {k: answers.count(k) for k in set(answers)}
        if len(answers) != 1000 or set(counts) - {"A", "B"}:
            raise Failure("answers of 1,000 sessions: %r" % counts)
        if counts.get("A", 0) == 0 or counts.get("B", 0) == 0:
            raise Failure("one instance served nothing: %r" % counts)
        print("1,000 sessions: %r" % counts)

        stop(b)
        procs.remove(b)
        if not wait_state(stats, "B", "DOWN"):
            raise Failure("haproxy does not mark the stopped instance down: %r" % haproxy_state(stats, "B"))
        answers = sessions(front, 100)
        counts = {k: answers.count(k) for k in set(answers)}
        if counts != {"A": 100}:
            raise Failure("with B stopped, 100 sessions got %r" % counts)
        print("B stopped, 100 sessions: %r" % counts)
    except Failure as e:
        print("FAIL:", e)
        return 1
    finally:
        for p in reversed(procs):
            try:
                stop(p)
            except Failure as e:
                print("FAIL:", e)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
