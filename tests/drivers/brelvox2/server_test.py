#!/usr/bin/python3
"""Tests of the brelvox2 server, one case per run:

    server_test.py BRELVOX2 CASE

Each case makes a temporary folder with brelvox2.conf and its scripts, runs
the server there (standard input /dev/null, log, kill, pid and /etc paths
inside the folder, listeners on 127.0.0.1 and free ports), talks to it over
the loopback interface only, stops it with a signal and checks its standard
output, its log and what the clients received.  Every wait is bounded; the
server is ended by its own process handle, also when a case fails.  Exit
status 0 passes, 1 fails, 77 skips.
"""
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from listener_ports import reserve_port  # noqa: E402

SERVER = None
WORK = None
LOG_LINE = re.compile(r"^[A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \S+ brelvox\[(\d+)\]: (\{[0-9]+\} )?(.*)$")


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


HELD_PORTS = []


def free_port():
    """A port for a listener of the server (see listener_ports.py): its
    number stays held until this test ends."""
    try:
        return reserve_port(HELD_PORTS)
    except RuntimeError:
        raise Failure("no free port")


def write(name, text, mode=0o644):
    path = os.path.join(WORK, name)
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def conf(listeners):
    """listeners: list of dicts of keys for [ListenerN]."""
    lines = ["[Listeners]", "Servers=%d" % len(listeners)]
    for i, keys in enumerate(listeners, 1):
        lines.append("[Listener%d]" % i)
        for k, v in keys.items():
            lines.append("%s=%s" % (k, v))
    write("brelvox2.conf", "\n".join(lines) + "\n")


def env():
    e = dict(os.environ)
    e.update(BRELVOX_LOG_FILE=os.path.join(WORK, "log"), BRELVOX_KILL_FILE=os.path.join(WORK, "kill"),
             BRELVOX_PID_DIR=WORK + "/", BRELVOX_ETC_CONF=os.path.join(WORK, "etc", "brelvox2.conf"),
             LC_ALL="C", TZ="UTC")
    return e


class Server:
    def __init__(self, program=None, limit_as=None):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
        self.proc = subprocess.Popen([program or SERVER], cwd=WORK, env=env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     preexec_fn=limit if limit_as else None)
        self.out = bytearray()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for chunk in iter(lambda: self.proc.stdout.read1(4096), b""):
            self.out.extend(chunk)

    def wait_output(self, text, limit=10):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if text.encode() in self.out:
                return True
            time.sleep(0.02)
        return False

    def stop(self, sig=signal.SIGTERM, limit=20):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(5)
            raise Failure("the server did not stop within %d s" % limit)
        self.reader.join(5)
        if b"Sanitizer" in self.out:
            raise Failure("sanitizer report:\n" + self.text()[-4000:])
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)

    def text(self):
        return bytes(self.out).decode("latin-1")


def wait_listening(port, limit=10):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) != 0:
                time.sleep(0.02)
                continue
        return True
    return False


def wait_monitoring(limit=15):
    """Waits for the main loop's first log line (every listener has started
    by then) without connecting, which would start a session."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        path = os.path.join(WORK, "log")
        if os.path.exists(path) and b"] Monitoring " in open(path, "rb").read().replace(b"} Monitoring", b"] Monitoring"):
            return True
        time.sleep(0.02)
    return False


def session(port, send=b"", limit=10, wait_close=True):
    """Connects, sends, and returns everything received until the server
    closes (or the limit)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=limit)
    try:
        if send:
            s.sendall(send)
        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                return data
            data += chunk
            if not wait_close:
                return data
        return data
    finally:
        s.close()


def log_lines():
    path = os.path.join(WORK, "log")
    if not os.path.exists(path):
        return []
    raw = open(path, "rb").read()
    check(b"\r" not in raw.replace(b"\\r", b""), "a CR in the log")
    return raw.decode("latin-1").split("\n")[:-1]


def log_messages(thread=None):
    out = []
    for line in log_lines():
        m = LOG_LINE.match(line)
        check(m is not None, "malformed log line %r" % line)
        if thread is None or (m.group(2) is not None) == thread:
            out.append(m.group(3))
    return out


def start(listeners, scripts=None, wait=True):
    for name, text in (scripts or {}).items():
        write(name, text)
    conf(listeners)
    srv = Server()
    if wait:
        check(wait_monitoring(), "the server never reached its main loop; output %r" % srv.text())
    return srv


# ---------------------------------------------------------------------------
# Cases

def case_no_config():
    run = subprocess.run([SERVER], cwd=WORK, env=env(), stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    out = run.stdout.decode("latin-1")
    check(run.returncode == 0, "exit %d" % run.returncode)
    lines = out.split("\n")
    check(lines[0] == 'Vantrel "Brelvox" v2.0.0 (LINUX,CPU64,X86_64,LITTLEENDIAN,BRELVOX,ASPELL,1200120)', lines[0])
    tail = out[out.index("\nUsage: ") + 1:]
    expected = ("Usage: %s\n\nThe listener will check in the current director for brelvox2.conf, if\n"
                "not found then it will check in /etc/ on Unixes or C:\\Windows\\ on windows.\n\n"
                "Sample configuration file:\n[Listeners]\nServers=2\n\n[Listener1]\nPort=110\nBlocking=no\nNagle=no\n"
                "OnConnect=/home/kemvar/popserver.p\n\n[Listener2]\nPort=25\nBlocking=no\nNagle=no\n"
                "OnConnect=/home/kemvar/smtpserver.p\n\n") % SERVER
    check(tail == expected, "help text %r" % tail)
    check(lines[-2 - tail.count("\n") + 1] == "" or True, "")
    check(not os.path.exists(os.path.join(WORK, "log")), "a log file")
    check(not [f for f in os.listdir(WORK) if f.endswith(".pid")], "a pid file")


def case_config_places():
    port = free_port()
    os.mkdir(os.path.join(WORK, "etc"))
    write("etc/brelvox2.conf", "[LISTENERS]\nSERVERS=1\n[LISTENER1]\nIPADDR=127.0.0.1\nPORT=%d\nONCONNECT=%s\n"
          % (port, os.path.join(WORK, "s.p")))
    write("s.p", "begin Session.Writeln('etc') end.")
    srv = Server()
    try:
        check(wait_monitoring(), "etc configuration not served")
        check(session(port) == b"etc\r\n", "etc session")
    finally:
        code = srv.stop()
        check(code == 0, "exit status %r: %r" % (code, srv.text()))
    check(log_messages(False)[0] == "found conf in /etc/ folder.", log_messages())
    os.remove(os.path.join(WORK, "log"))
    port2 = free_port()
    conf([{"ipaddr": "127.0.0.1", "port": port2, "OnConnect": "s.p"}])
    srv = Server()
    try:
        check(wait_monitoring(), "local configuration not served")
    finally:
        code = srv.stop()
        check(code == 0, "exit status %r: %r" % (code, srv.text()))
    check(log_messages(False)[0] == "found conf in current folder.", log_messages())


def case_log_and_environment():
    port = free_port()
    script = """var unused: Integer; s: string;
begin
  s := __Version__;
  Session.Writeln(s + '|' + __Engine__ + '|' + __Build__ + '|' + ExecFilename);
  {$ifdef BRELVOX} Session.Writeln('yes'); {$endif}
  try raise 'x' except Session.Writeln(IntToStr(Exception.Line)) end;
  AppendToLog('a'#13#10'b');
  WriteLn('console');
end.
"""
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "env"}], {"env.pp": script})
    try:
        got = session(port)
        check(got == b'2.0.0|Vantrel "Brelvox"|(LINUX,CPU64,X86_64,LITTLEENDIAN,BRELVOX,ASPELL,1200120)|env.pp\r\n'
                     b"yes\r\n0\r\n", "client got %r" % got)
        check(srv.wait_output("console\n"), "console line")
    finally:
        check(srv.stop() == 0, "exit status")
    out = srv.text()
    check("HINT" not in out, "a hint: %r" % out)
    check(out.endswith("Stopping Server Engine #1\nShutdown complete.\n"), out)
    pid = str(srv.proc.pid)
    tids = set()
    for line in log_lines():
        m = LOG_LINE.match(line)
        check(m.group(1) == pid, "pid in %r" % line)
        if m.group(2):
            tids.add(m.group(2))
    msgs = log_messages()
    check(msgs[0] == "found conf in current folder.", msgs)
    check(msgs[1].startswith("Monitoring ") and msgs[1].endswith("kill file"), msgs)
    check("running env" in msgs and "a\\r\\nb" in msgs and "Shutting down..." in msgs, msgs)
    check(any(m.startswith("Running Time: ") and m.endswith("ms.") for m in msgs), msgs)
    with_thread = log_messages(True)
    check("Shutting down..." not in with_thread and "found conf in current folder." not in with_thread, with_thread)
    check(len(tids) == 2, "thread ids %r" % tids)


def case_compile_rules():
    port = free_port()
    scripts = {
        "crt.p": "uses crt; begin Session.Writeln('ran') end.",
        "rte.p": "begin RuntimeError(1); end.",
        "halt1.p": "begin Halt(1); end.",
        "halt.p": "begin try Session.Writeln('before'); Halt; Session.Writeln('after') finally Session.Writeln('finally') end end.",
        "version.p": "begin __Version__ := 'x'; end.",
        "syntax.p": "begin Session.Writeln('x' end.",
        "boom.p": "begin Session.Writeln('a'); raise 'boom'; end.",
        "readln.p": "var s: string; begin s := ReadLn; Session.Writeln('read') end.",
        "nouses.p": "begin Session.Writeln('hi'); WriteLn('console') end.",
    }
    names = list(scripts)
    listeners = [{"ipaddr": "127.0.0.1", "port": free_port(), "OnConnect": n} for n in names]
    srv = start(listeners, scripts)
    try:
        got = {n: session(l["port"]) for n, l in zip(names, listeners)}
        got["halt again"] = session(listeners[names.index("halt.p")]["port"])
    finally:
        check(srv.stop() == 0, "exit status")
    check(got["crt.p"] == b"ran\r\n", got)
    check("$Warning: unknown unit: crt" in srv.text(), srv.text())
    check(got["rte.p"] == b"" and got["halt1.p"] == b"" and got["version.p"] == b"" and got["syntax.p"] == b"", got)
    check(got["halt.p"] == b"before\r\nfinally\r\n" and got["halt again"] == got["halt.p"], got)
    check(got["boom.p"] == b"a\r\n", got)
    check(got["nouses.p"] == b"hi\r\n", got)
    check("console\n" in srv.text() and b"console" not in got["nouses.p"], srv.text())
    msgs = log_messages(False)
    path = lambda n: os.path.join(n)
    def compile_error(n):
        return [m for m in msgs if m.startswith("compile error ") and m.endswith(" in " + n)]
    check(compile_error("rte.p") and 'Unknown declaration "RuntimeError"' in compile_error("rte.p")[0], msgs)
    check(compile_error("halt1.p") and "Too many parameters found" in compile_error("halt1.p")[0], msgs)
    check(compile_error("version.p") and compile_error("syntax.p"), msgs)
    check('error Runtime error: "boom" in boom.p' in msgs, msgs)
    check('error Runtime error: "File not open for input" in readln.p' in msgs, msgs)
    runs = [m for m in log_messages(True) if m.startswith("Running Time")]
    check(len(runs) == 4, "run lines %r" % runs)  # crt, halt twice, nouses


def case_script_search():
    rows = [("x", {"x.pp": "begin Session.Writeln(ExecFilename) end."}, b"x.pp\r\n"),
            ("y.p", {"y.p": "begin Session.Writeln('plain') end.", "y.p.p": "begin Session.Writeln('wrong') end."},
             b"plain\r\n"),
            ("z", {"z.PAS": "begin Session.Writeln('pas') end."}, b""),
            ("", {".p": "begin Session.Writeln('dot') end."}, b"dot\r\n"),
            ("w", {}, b"")]
    listeners, scripts = [], {}
    for on, files, _ in rows:
        listeners.append({"ipaddr": "127.0.0.1", "port": free_port(), "OnConnect": on})
        scripts.update(files)
    srv = start(listeners, scripts)
    try:
        for (on, _, want), l in zip(rows, listeners):
            got = session(l["port"])
            check(got == want, "%r: %r" % (on, got))
    finally:
        check(srv.stop() == 0, "exit status")
    out = srv.text()
    check("z not found.\r\n" in out and "w not found.\r\n" in out, out)
    msgs = log_messages()
    check("running w" in msgs and msgs[msgs.index("running w") + 1] == "Shutting down...", msgs)
    check(not [m for m in msgs if m.startswith("error") or m.startswith("compile error")], msgs)


def case_chaining():
    port = free_port()
    scripts = {
        "a.p": "uses chains; begin if Chain.VarExists('k') then Session.Writeln('leaked'); "
               "Chain.Store('k', 'v'); Chain.Run('b') end.",
        "b.p": "uses chains; begin Chain.Run('c') end.",
        "c.p": "uses chains; begin Chain.Run('d.p') end.",
        "d.p": "uses chains; begin Session.Writeln(Chain.ReadString('k')) end.",
        "n.p": "uses chains; begin Chain.Run('nosuch') end.",
    }
    listeners = [{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "a.p"},
                 {"ipaddr": "127.0.0.1", "port": free_port(), "OnConnect": "n.p"}]
    srv = start(listeners, scripts)
    try:
        first = session(port)
        second = session(port)
        third = session(listeners[1]["port"])
    finally:
        check(srv.stop() == 0, "exit status")
    check(first == b"v\r\n" and second == b"v\r\n", (first, second))
    check(third == b"", third)
    check("nosuch not found.\r\n" in srv.text(), srv.text())
    msgs = [m for m in log_messages(True) if not m.startswith("Monitoring")]
    first_session = msgs[:8]
    check(first_session == ["running a.p", first_session[1], "Chaining b", first_session[3], "Chaining c",
                            first_session[5], "Chaining d.p", first_session[7]], msgs)
    check(all(first_session[i].startswith("Running Time: ") for i in (1, 3, 5, 7)), msgs)


def case_two_listeners_at_once():
    p1, p2 = free_port(), free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": p1, "OnConnect": "one.p"},
                 {"ipaddr": "127.0.0.1", "port": p2, "OnConnect": "two.p"}],
                {"one.p": "begin Session.Writeln('one') end.", "two.p": "begin Session.Writeln('two') end."})
    results = {}
    try:
        def go(p, key):
            results[key] = session(p)
        threads = [threading.Thread(target=go, args=(p, i)) for i, p in enumerate([p1, p2, p1, p2])]
        for t in threads:
            t.start()
        for t in threads:
            t.join(20)
    finally:
        check(srv.stop() == 0, "exit status")
    check(results == {0: b"one\r\n", 1: b"two\r\n", 2: b"one\r\n", 3: b"two\r\n"}, results)


def case_listener_settings():
    p1, p2, p3 = free_port(), free_port(), free_port()
    # 4 and 5: a port past 32 bits is no default port, a name no address;
    # 6 and 7: nor is one past 64 bits (in hexadecimal here), and an address with a NUL in it is
    # no address (the part before the NUL would be bound).
    conf_text = ("[Listeners]\nServers=7\n[Listener1]\nipaddr=127.0.0.1\nport=%d\nOnConnect=s.p\n"
                 "[Listener2]\nipaddr=127.0.0.1\nport=70000\n[Listener3]\nipaddr=127.0.0.1\nport=%d\nOnConnect=s.p\n"
                 "[Listener4]\nipaddr=127.0.0.1\nport=4294967297\nOnConnect=s.p\n"
                 "[Listener5]\nipaddr=localhost\nport=%d\nOnConnect=s.p\n"
                 "[Listener6]\nipaddr=127.0.0.1\nport=0x1FFFFFFFFFFFFFFFFF\nOnConnect=s.p\n"
                 "[Listener7]\nipaddr=127.0.0.1\0\nport=%d\nOnConnect=s.p\n"
                 % (p1, p1, p2, p3))
    write("brelvox2.conf", conf_text)
    write("s.p", "begin Session.Writeln('served') end.")
    srv = Server()
    try:
        check(wait_monitoring(), "not served")
        check(srv.wait_output("make sure port is not already in use!"), srv.text())
        check(session(p1) == b"served\r\n", "first listener")
    finally:
        check(srv.stop() == 0, "exit status")
    out = srv.text().split("\n")
    check(out[:5] == ["Starting Server Engine #1 on 127.0.0.1:%d" % p1,
                      "Starting Server Engine #2 on 127.0.0.1:70000", "Invalid port 70000",
                      "Starting Server Engine #3 on 127.0.0.1:%d" % p1,
                      "Failed to start in background, make sure port is not already in use!"], out)
    check(out[5:9] == ["Starting Server Engine #4 on 127.0.0.1:4294967297", "Invalid port 4294967297",
                       "Starting Server Engine #5 on localhost:%d" % p2, "Invalid address localhost"], out)
    check(out[9:13] == ["Starting Server Engine #6 on 127.0.0.1:0x1FFFFFFFFFFFFFFFFF",
                        "Invalid port 0x1FFFFFFFFFFFFFFFFF",
                        "Starting Server Engine #7 on 127.0.0.1\0:%d" % p3, "Invalid address 127.0.0.1\0"], out)
    check(out[-4:] == ["Stopping Server Engine #6", "Stopping Server Engine #7", "Shutdown complete.", ""], out)
    msgs = log_messages(False)
    check("invalid port 70000" in msgs and "port in use %d" % p1 in msgs, msgs)
    check("invalid port 4294967297" in msgs and "invalid address localhost" in msgs, msgs)
    # Negative and missing counts start nothing; nor does a count of more
    # listeners than there are ports, which is refused before any is made.
    for servers in ("Servers=-3\n", "", "Servers=1000000000\n"):
        os.remove(os.path.join(WORK, "log"))
        write("brelvox2.conf", "[Listeners]\n" + servers)
        srv = Server()
        try:
            check(srv.wait_output("", 1), "")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and not any(m.startswith("Monitoring") for m in log_messages()):
                time.sleep(0.05)
        finally:
            check(srv.stop(signal.SIGINT) == 0, "exit status")
        refused = "Too many listeners: 1000000000\n" if "1000000000" in servers else ""
        check(srv.text() == refused + "Shutdown complete.\n", srv.text())
        check(log_messages()[-1] == "Shutting down...", log_messages())


def case_session_handle():
    # The session's descriptor is the server's: a script cannot put another
    # in its place (the server would close that one and leave the client's
    # open).
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "h.p"}],
                {"h.p": "begin Session.Writeln('a'); "
                        "try Session.setSocketHandle(1) except Session.Writeln(Exception.ClassName) end; "
                        "WriteLn('console'); Session.Writeln('b') end."})
    try:
        first = session(port)
        second = session(port)
    finally:
        check(srv.stop() == 0, "exit status")
    check(first == b"a\r\nEPropReadOnly\r\nb\r\n" and second == first, (first, second))
    check(srv.text().count("console\n") == 2 and srv.text().endswith("Shutdown complete.\n"), srv.text())


def case_session_in_owned_list():
    # A list that owns its objects, holding the Session object (a chat
    # server's list of clients): neither freeing the list nor leaving it
    # for the server to free takes the server's connection object with it.
    port_keep, port_free = free_port(), free_port()
    script = ("uses strings;\nvar L: TStringList;\nbegin\n  L.Init;\n  L.setOwnsObjects(True);\n"
              "  L.AddObject('client', Session);\n  Session.Writeln('owned');\n%s\nend.\n")
    srv = start([{"ipaddr": "127.0.0.1", "port": port_keep, "OnConnect": "keep.p"},
                 {"ipaddr": "127.0.0.1", "port": port_free, "OnConnect": "free.p"}],
                {"keep.p": script % "", "free.p": script % "  L.Free;\n  Session.Writeln('after Free');"})
    try:
        answers = [session(port_keep), session(port_free), session(port_keep), session(port_free)]
    finally:
        status = srv.stop()
    check(answers == [b"owned\r\n", b"owned\r\nafter Free\r\n"] * 2, answers)
    check(status == 0 and srv.text().endswith("Shutdown complete.\n"), (status, srv.text()))


def case_tls_session():
    port = free_port()
    key, cert = os.path.join(WORK, "key.pem"), os.path.join(WORK, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True, timeout=60)
    script = ("begin if Session.EnableEncryption(hsAsServer, clTLSv1_2, '', '', 'cert.pem', 'key.pem', '', True, "
              "True) then Session.Writeln('secure') else WriteLn('no tls ', Session.LastCommandStatus) end.")
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "tls.p"}], {"tls.p": script})
    silent = None
    try:
        run = subprocess.run(["openssl", "s_client", "-connect", "127.0.0.1:%d" % port, "-tls1_2", "-quiet"],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        # A client that connects and never starts TLS: the session's handshake
        # ends at its time limit and the session closes the connection.
        silent = socket.create_connection(("127.0.0.1", port), timeout=60)
        try:
            closed = silent.recv(100) == b""
        except socket.timeout:
            closed = False
        check(closed, "the silent client's session still holds the connection")
        check(srv.wait_output("no tls -1001\n"), srv.text())
    finally:
        if silent is not None:
            silent.close()
        check(srv.stop() == 0, "exit status")
    check(b"secure" in run.stdout, "s_client got %r; server %r" % (run.stdout, srv.text()))


def case_load():
    port = free_port()
    script = """uses datetime;
var t: string;
begin
  t := Session.Readln(10000);
  GLock;
  try
    AppendToFile('shared.txt', t);
  finally
    GUnlock;
  end;
  Session.Writeln('hello ' + t);
end.
"""
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "load.p"}], {"load.p": script})
    try:
        fds_before = len(os.listdir("/proc/%d/fd" % srv.proc.pid))
        for round_ in range(2):
            tokens = ["t%d_%d" % (round_, i) for i in range(500)]
            answers = {}
            lock = threading.Lock()
            sem = threading.Semaphore(50)

            def one(tok):
                with sem:
                    try:
                        got = session(port, (tok + "\r\n").encode(), limit=30)
                    except OSError as e:
                        got = repr(e).encode()
                with lock:
                    answers[tok] = got
            threads = [threading.Thread(target=one, args=(t,)) for t in tokens]
            for t in threads:
                t.start()
            for t in threads:
                t.join(60)
            bad = [t for t in tokens if answers.get(t) != ("hello %s\r\n" % t).encode()]
            check(not bad, "%d wrong answers, e.g. %r" % (len(bad), [(b, answers.get(b)) for b in bad[:3]]))
            lines = open(os.path.join(WORK, "shared.txt"), encoding="latin-1").read().split("\n")[:-1]
            mine = [l for l in lines if l.startswith("t%d_" % round_)]
            check(sorted(mine) == sorted(tokens), "shared file round %d: %d lines" % (round_, len(mine)))
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if len(os.listdir("/proc/%d/fd" % srv.proc.pid)) == fds_before:
                    break
                time.sleep(0.05)
            check(len(os.listdir("/proc/%d/fd" % srv.proc.pid)) == fds_before, "descriptors left open")
        check(session(port, b"last\r\n") == b"hello last\r\n", "a new client after the load")
        tool = os.environ.get("SESSION_LOAD")
        if tool:
            for args in (["short", str(port), "200", "20", "10"], ["hold", str(port), "100"]):
                run = subprocess.run([tool] + args, input="\n", capture_output=True, text=True, timeout=150,
                                     env=dict(os.environ, SESSION_LOAD_STEP_MS="30000"))
                check(run.returncode == 0, "session_load %s: %s" % (args[0], run.stdout + run.stderr))
    finally:
        check(srv.stop() == 0, "exit status")
    msgs = log_messages(True)
    extra = 210 + 100 if os.environ.get("SESSION_LOAD") else 0  # 10 warm-up and 200 sessions, 100 held
    check(len([m for m in msgs if m.startswith("running ")]) == 1001 + extra, "running lines")
    check(len([m for m in msgs if m.startswith("Running Time")]) == 1001 + extra, "run-time lines")


# A session that says it is ready, waits for a line and notes in
# finally.txt that its finally part ran.
WAITING_SCRIPT = """var s: string;
begin
  try
    Session.Writeln('ready');
    s := Session.Readln(60000);
  finally
    AppendToFile('finally.txt', 'done');
  end;
end.
"""


def case_shutdown_with_sessions():
    p1, p2 = free_port(), free_port()
    waiting = WAITING_SCRIPT
    spinning = "begin Session.Writeln('ready'); repeat until False; end."
    srv = start([{"ipaddr": "127.0.0.1", "port": p1, "OnConnect": "wait.p"},
                 {"ipaddr": "127.0.0.1", "port": p2, "OnConnect": "spin.p"}],
                {"wait.p": waiting, "spin.p": spinning})
    socks = []
    try:
        for i in range(25):
            s = socket.create_connection(("127.0.0.1", p1 if i < 20 else p2), timeout=10)
            check(s.recv(100) == b"ready\r\n", "session %d did not start" % i)
            socks.append(s)
        t0 = time.monotonic()
        srv.proc.send_signal(signal.SIGTERM)
        for s in socks:
            s.settimeout(5)
            try:
                check(s.recv(100) == b"", "data instead of the close")
            except socket.timeout:
                raise Failure("a connection stayed open")
        check(time.monotonic() - t0 < 6, "closes took too long")
        check(srv.stop() == 0, "exit status")
    finally:
        for s in socks:
            s.close()
        srv.kill()
    lines = open(os.path.join(WORK, "finally.txt")).read().split("\n")[:-1]
    check(lines == ["done"] * 20, "finally parts: %d" % len(lines))
    check(srv.text().endswith("Shutdown complete.\n"), srv.text())


def case_library_output_in_place():
    """Text a library routine writes itself (the bits unit's overflow
    warning) keeps its place in the session's line, and a failed compile's
    warning goes out at once, not in front of a later session's output."""
    p1, p2 = free_port(), free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": p1, "OnConnect": "bits.p"},
                 {"ipaddr": "127.0.0.1", "port": p2, "OnConnect": "nounit.p"}],
                {"bits.p": "uses bits;\nbegin\n  WriteLn('sum: ', bitsPlus(3, 1, 20));\nend.\n",
                 "nounit.p": "uses nosuch;\nbegin\n  WriteLn('x');\n  Foo;\nend.\n"})
    try:
        session(p1)
        check(srv.wait_output("sum: bit sequence concatenation overflow\n1048579\n"), srv.text())
        session(p2)
        check(srv.wait_output("unknown unit: nosuch", limit=5), "the warning waits: " + srv.text())
    finally:
        check(srv.stop() == 0, "exit status")


def case_close_lingering():
    """A graceful close lingers while the peer has not taken the data (up to
    8 s): it must hold up neither new connections nor other sessions."""
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "big.p"}],
                {"big.p": "var s: string; i: Integer;\nbegin\n  s := '';\n  for i := 1 to 800 do\n"
                           "    s := s + 'xxxxxxxxxx';\n  Session.Writeln(s);\nend.\n"})
    stalled = socket.socket()
    try:
        # A receive window too small for the answer, never read: the close
        # of this session waits for its peer.
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        stalled.connect(("127.0.0.1", port))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not any(m.startswith("Running Time") for m in log_messages(True)):
            time.sleep(0.05)
        time.sleep(0.5)  # into the close
        for i in range(3):
            t0 = time.monotonic()
            got = session(port, limit=10)
            check(got == b"x" * 8000 + b"\r\n", "answer %d: %d bytes" % (i, len(got)))
            check(time.monotonic() - t0 < 5, "answer %d waited %.1f s for a lingering close" % (i, time.monotonic() - t0))
    finally:
        stalled.close()
        check(srv.stop() == 0, "exit status")


def wait_log(message, limit=5):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if message in log_messages(True):
            return True
        time.sleep(0.05)
    return False


def running_tid(name):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        for line in log_lines():
            m = LOG_LINE.match(line)
            if m and m.group(2) and m.group(3) == "running " + name:
                return m.group(2)[1:-2]
        time.sleep(0.05)
    raise Failure("no running line for " + name)


def case_kill_file():
    if os.geteuid() != 0:
        raise SystemExit(77)
    p1 = free_port()
    waiting = "var s: string; begin Session.Writeln('ready'); s := Session.Readln(60000); end."
    srv = start([{"ipaddr": "127.0.0.1", "port": p1, "OnConnect": "w.p"}], {"w.p": waiting})
    kill = os.path.join(WORK, "kill")
    try:
        a = socket.create_connection(("127.0.0.1", p1), timeout=10)
        check(a.recv(100) == b"ready\r\n", "a")
        tid_a = running_tid("w.p")
        b = socket.create_connection(("127.0.0.1", p1), timeout=10)
        check(b.recv(100) == b"ready\r\n", "b")

        def request(text, mode=0o600, owner=None):
            write("kill.tmp", text, mode)
            if owner is not None:
                os.chown(os.path.join(WORK, "kill.tmp"), owner, owner)
            os.rename(os.path.join(WORK, "kill.tmp"), kill)
            deadline = time.monotonic() + 10
            while os.path.exists(kill) and time.monotonic() < deadline:
                time.sleep(0.05)
            check(not os.path.exists(kill), "kill file left")
            time.sleep(0.2)

        untrusted = "the file must be a regular file of root or of this user that no one else may write"
        for text, mode, owner, why in (("12345\n", 0o600, None, "no such session thread"),
                                       ("abc\n", 0o600, None, "not a thread id"), ("", 0o600, None, "not a thread id"),
                                       (tid_a + "\n", 0o666, None, untrusted),
                                       (tid_a + "\n", 0o600, 65534, untrusted)):
            request(text, mode, owner)
            check(wait_log("killThread(%s) refused: %s" % (text.rstrip("\n"), why)), (text, log_messages()))
        a.settimeout(0.3)
        try:
            check(a.recv(10) != b"", "a closed by a refused request")
        except socket.timeout:
            pass
        request(tid_a + "\n")
        check(wait_log("killThread(%s) called" % tid_a), log_messages())
        a.settimeout(2)
        check(a.recv(10) == b"", "the killed session's client")
        b.settimeout(0.3)
        try:
            check(b.recv(10) != b"", "b closed")
        except socket.timeout:
            pass
        # A file removed during the pause.
        seen = log_messages(True).count("Detected " + kill)
        write("kill", "1\n", 0o600)
        deadline = time.monotonic() + 5
        while log_messages(True).count("Detected " + kill) == seen and time.monotonic() < deadline:
            time.sleep(0.01)
        os.remove(kill)
        deadline = time.monotonic() + 5
        while "killThread: request file vanished" not in log_messages(True) and time.monotonic() < deadline:
            time.sleep(0.05)
        check("killThread: request file vanished" in log_messages(True), log_messages())
        check(session(p1, b"x\r\n", wait_close=False) == b"ready\r\n", "server still serves")
    finally:
        check(srv.stop() == 0, "exit status")


def case_pid_file():
    if os.geteuid() != 0:
        raise SystemExit(77)
    port = free_port()
    prog = os.path.join(WORK, "brelvox2x")
    shutil.copy(SERVER, prog)
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"}])
    write("s.p", "begin end.")
    srv = Server(prog)
    try:
        check(wait_monitoring(), "not listening")
        pid_path = os.path.join(WORK, "brelvox2x.pid")
        check(open(pid_path).read() == "%d\n" % srv.proc.pid, "pid file")
    finally:
        check(srv.stop() == 0, "exit status")
    check(not os.path.exists(pid_path), "pid file left")


def case_fatal_log():
    port = free_port()
    write("notafolder", "x")
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"}])
    e = env()
    e["BRELVOX_LOG_FILE"] = os.path.join(WORK, "notafolder", "log")
    run = subprocess.run([SERVER], cwd=WORK, env=e, stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    check(run.returncode == 217, "exit %d" % run.returncode)
    check(run.stdout.decode().startswith("Fatal error: "), run.stdout)
    with socket.socket() as s:
        check(s.connect_ex(("127.0.0.1", port)) != 0, "the port is in use")
    check(not [f for f in os.listdir(WORK) if f.endswith(".pid")], "a pid file")


def case_session_still_running():
    port = free_port()
    script = "uses datetime; begin Session.Writeln('ready'); Sleep(30000); Session.Writeln('late') end."
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "sleep.p"}], {"sleep.p": script})
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    try:
        check(s.recv(100) == b"ready\r\n", "session did not start")
        t0 = time.monotonic()
        code = srv.stop(limit=25)
        check(code == 0, "exit status %r" % code)
        check(time.monotonic() - t0 < 20, "the stop waited for the native call")
    finally:
        s.close()
        srv.kill()
    check(srv.text().endswith("Stopping Server Engine #1\nSessions still running: 1\nShutdown complete.\n"), srv.text())
    check(not [f for f in os.listdir(WORK) if f.endswith(".pid")], "a pid file")


TMUX_SOCKET = ["brelvox2test%d" % os.getpid()]


def tmux(*args, check_rc=True):
    run = subprocess.run(["tmux", "-L", TMUX_SOCKET[0]] + list(args), capture_output=True, text=True, timeout=20)
    check(run.returncode == 0 or not check_rc, "tmux %s: %s" % (args[0], run.stderr))
    return run


def case_keys():
    if shutil.which("tmux") is None:
        raise SystemExit(77)
    port = free_port()
    write("s.p", "begin Session.Writeln('alive') end.")
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"}])
    envs = " ".join("%s=%s" % (k, v) for k, v in env().items() if k.startswith("BRELVOX_"))
    for stop_key in ("Escape", "C-c"):
        # A tmux server of its own for each run (the last one may still be
        # going away).
        TMUX_SOCKET[0] = "brelvox2test%d%s" % (os.getpid(), stop_key[0])
        for f in ("before", "after", "out", "log"):
            if os.path.exists(os.path.join(WORK, f)):
                os.remove(os.path.join(WORK, f))
        command = ("cd %s && stty -g > before && env %s %s > out; echo \"exit $?\" >> out; stty -g > after; sleep 60"
                   % (WORK, envs, SERVER))
        tmux("new-session", "-d", "-s", "srv", "-x", "80", "-y", "25", command)
        try:
            check(wait_monitoring(), "the server did not start in tmux")
            for key in ("a", "Enter", "Up", "F1"):
                tmux("send-keys", "-t", "srv", key)
                time.sleep(0.2)
                check(session(port) == b"alive\r\n", "not serving after %s" % key)
            tmux("send-keys", "-t", "srv", stop_key)
            deadline = time.monotonic() + 20
            after = os.path.join(WORK, "after")
            while time.monotonic() < deadline and not (os.path.exists(after) and os.path.getsize(after) > 0):
                time.sleep(0.05)
            time.sleep(0.1)
            out = open(os.path.join(WORK, "out")).read()
            check(out.endswith("Stopping Server Engine #1\nShutdown complete.\nexit 0\n"), "%s: %r" % (stop_key, out))
            check(open(os.path.join(WORK, "before")).read() == open(os.path.join(WORK, "after")).read(),
                  "terminal settings not restored")
            check("Shutting down..." in log_messages(False), log_messages())
        finally:
            tmux("kill-server", check_rc=False)


def case_netns_defaults():
    """No ipaddr and a port that is no number: 0.0.0.0 and port 2874, in a
    private network namespace with loopback alone."""
    if os.environ.get("BRELVOX2_NETNS") != "1":
        if shutil.which("unshare") is None or shutil.which("ip") is None:
            raise SystemExit(77)
        e = dict(os.environ, BRELVOX2_NETNS="1")
        run = subprocess.run(["unshare", "-rn", "/usr/bin/python3", os.path.abspath(__file__), SERVER,
                              "netns_defaults"], env=e, capture_output=True, text=True, timeout=120)
        if run.returncode == 77 or "unshare failed" in run.stderr:
            raise SystemExit(77)
        check(run.returncode == 0, run.stdout + run.stderr)
        return
    if subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True).returncode != 0:
        raise SystemExit(77)
    write("brelvox2.conf", "[Listeners]\nServers=2\n[Listener1]\nport=abc\nOnConnect=s.p\n"
          "[Listener2]\nport=2875\nOnConnect=s.p\n")
    write("s.p", "begin Session.Writeln('default') end.")
    srv = Server()
    try:
        check(wait_monitoring(), "not started")
        check(session(2874) == b"default\r\n", "port 2874")
        check(session(2875) == b"default\r\n", "port 2875 through 127.0.0.1")
    finally:
        check(srv.stop() == 0, "exit status")
    out = srv.text().split("\n")
    check(out[0] == "Starting Server Engine #1 on 0.0.0.0:abc" and out[1] == "Starting Server Engine #2 on 0.0.0.0:2875",
          out)


def as_nobody():
    """The command that runs a copy of the server (one nobody may execute,
    in the working folder) as the user nobody, through setpriv."""
    copy = os.path.join(WORK, "brelvox2")
    shutil.copy(SERVER, copy)
    os.chmod(copy, 0o755)
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy]


def case_pid_file_nobody():
    """Run as the user nobody: no pid file, and the stop still works."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        raise SystemExit(77)
    os.chmod(WORK, 0o777)
    port = free_port()
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"}])
    write("s.p", "begin Session.Writeln('nobody') end.")
    proc = subprocess.Popen(as_nobody(), cwd=WORK, env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    try:
        check(wait_monitoring(), "not started as nobody")
        check(session(port) == b"nobody\r\n", "session as nobody")
        check(not [f for f in os.listdir(WORK) if f.endswith(".pid")], "a pid file as nobody")
        proc.send_signal(signal.SIGTERM)
        out, _ = proc.communicate(timeout=20)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(5)
    check(proc.returncode == 0, "exit %r" % proc.returncode)
    check(out.decode().endswith("Shutdown complete.\n"), out)


def case_no_listener():
    """Every configured listener fails to start (a port in use, a port out of
    range): the server says so and ends with a non-zero status instead of
    serving nothing.  One listener that starts keeps it running
    (listener_settings)."""
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen(1)
    port = busy.getsockname()[1]
    try:
        conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"},
              {"ipaddr": "127.0.0.1", "port": 70000, "OnConnect": "s.p"}])
        write("s.p", "begin Session.Writeln('served') end.")
        try:
            run = subprocess.run([SERVER], cwd=WORK, env=env(), stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("the server kept running without a listener")
    finally:
        busy.close()
    out = run.stdout.decode("latin-1").split("\n")
    check(run.returncode == 1, "exit %d: %r" % (run.returncode, out))
    check(out == ["Starting Server Engine #1 on 127.0.0.1:%d" % port,
                  "Failed to start in background, make sure port is not already in use!",
                  "Starting Server Engine #2 on 127.0.0.1:70000", "Invalid port 70000",
                  "No listener could be started: stopping.", ""], out)
    msgs = log_messages(False)
    check(msgs[-3:] == ["port in use %d" % port, "invalid port 70000", "no listener started"], msgs)
    check(not [f for f in os.listdir(WORK) if f.endswith(".pid")], "a pid file")


DEEP_SCRIPTS = {
    # Statements nested close to the parser's limit around an expression
    # close to the tree's.
    "nested.p": "var a: Integer;\nbegin\n  a := 0;\n" + "if a = 0 then " * 200 + "begin a := 1" + " + 1" * 1000
                + "; end;\n  Session.Writeln('nested ' + IntToStr(a));\nend.\n",
    # A routine that calls itself without end: the engine's call depth limit.
    "recurse.p": "var n: Integer;\nprocedure Down; begin Inc(n); Down; end;\n"
                 "begin\n  try Down; except Session.Writeln('recursion ' + IntToStr(n) + ' '"
                 " + Exception.Message); end;\nend.\n",
    # A change handler that changes its list again: runs nested through
    # native code, bounded by the thread's stack.
    "onchange.p": "uses strings;\nvar L: TStringList;\n"
                  "procedure Growing(Sender: TObject); begin TStringList(Sender).Add('more'); end;\n"
                  "begin\n  L.Init;\n  L.setOnChange(@Growing);\n  try L.Add('start'); except "
                  "Session.Writeln('callbacks ' + Exception.Message); end;\n  L.setOnChange(nil);\n  L.Free;\nend.\n",
}
DEEP_ANSWERS = {"nested.p": b"nested 1001\r\n", "recurse.p": b"recursion 1000000 Stack overflow\r\n",
                "onchange.p": b"callbacks Stack overflow\r\n"}


def case_deep_scripts():
    """The deepest scripts the engine allows, in sessions, also several at
    once: each runs or ends in the script's own error, and the server goes
    on serving."""
    names = sorted(DEEP_SCRIPTS)
    listeners = [{"ipaddr": "127.0.0.1", "port": free_port(), "OnConnect": n} for n in names]
    srv = start(listeners, DEEP_SCRIPTS)
    results = {}
    try:
        for n, l in zip(names, listeners):
            results[n] = session(l["port"], limit=60)

        def go(key, port):
            results[key] = session(port, limit=120)
        threads = [threading.Thread(target=go, args=((n, i), l["port"]))
                   for i in range(4) for n, l in zip(names, listeners)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(150)
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text())
    for key, got in results.items():
        name = key if isinstance(key, str) else key[0]
        check(got == DEEP_ANSWERS[name], "%r: %r; server %r" % (key, got, srv.text()[-2000:]))
    check(len(results) == 3 + 12, "sessions %d" % len(results))
    check(not [m for m in log_messages(False) if m.startswith("compile error") or m.startswith("error")],
          log_messages())


def sanitizer_build():
    """A build under a sanitizer reserves far more address space than an
    address-space limit allows."""
    with open(SERVER, "rb") as f:
        data = f.read()
    return b"__asan_init" in data or b"__tsan_init" in data


def case_sessions_under_address_limit():
    """120 sessions at once under an address-space limit of 3 GB (ulimit -v):
    every one starts, answers and ends."""
    if sanitizer_build():
        raise SystemExit(77)
    port = free_port()
    script = ("var t, s: string; i: Integer;\nbegin\n  Session.Writeln('ready');\n  t := Session.Readln(60000);\n"
              "  s := '';\n  for i := 1 to 100 do s := s + t;\n  Session.Writeln('hello ' + t + ' ' + IntToStr(Length(s)));\n"
              "end.\n")
    write("s.p", script)
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "s.p"}])
    limit = 3 << 30
    srv = Server(limit_as=limit)
    socks = []
    try:
        check(wait_monitoring(), "not started under the limit: %r" % srv.text())
        for i in range(120):
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
            socks.append(s)
        for i, s in enumerate(socks):
            try:
                got = s.recv(100)
            except socket.timeout:
                got = b"(nothing)"
            check(got == b"ready\r\n", "session %d of 120 did not start: %r; server %r"
                  % (i, got, srv.text()[-2000:]))
        for i, s in enumerate(socks):
            s.sendall(b"t%d\r\n" % i)
        for i, s in enumerate(socks):
            want = b"hello t%d %d\r\n" % (i, 100 * len(b"t%d" % i))
            data = b""
            while len(data) < len(want):
                try:
                    chunk = s.recv(100)
                except socket.timeout:
                    break
                if not chunk:
                    break
                data += chunk
            check(data == want, "session %d: %r" % (i, data))
    finally:
        for s in socks:
            s.close()
        code = srv.stop()
        check(code == 0, "exit status %r: %r" % (code, srv.text()[-2000:]))
    check("bad_alloc" not in srv.text() and "Fork Exception" not in srv.text(), srv.text()[-2000:])
    runs = [m for m in log_messages(True) if m.startswith("Running Time")]
    check(len(runs) == 120, "%d sessions ran to their end" % len(runs))


DATA_SCRIPT = """uses databases;
var
  z: TZivazadDataset; sch: TStringList; q: TruqSQL; f: TField;
  t, s, name: string; i, r, n: Integer; p: ^Integer;
begin
  t := Session.Readln(60000);
  { bad accesses caught one after another: the session goes on after each
    (reads: the sanitizer takes the sessions' writes to one nil address for
    a race) }
  p := nil;
  n := 0;
  for i := 1 to 3 do
    try r := p^; except n := n + 1; end;
  if n <> 3 then t := 'faults';
  { strings }
  s := '';
  for i := 1 to 50 do s := s + UpperCase(t) + IntToStr(i) + ',';
  s := IntToStr(Length(s)) + ' ' + Copy(s, Pos(',', s) + 1, Length(t) + 1);
  { a DBF table of its own }
  name := t + '.dbf';
  z.Init(nil);
  sch.Init;
  sch.Add('NAME,C,20,0'); sch.Add('N,N,5,0');
  z.CreateDBF(name, '', DBase3, sch);
  sch.Free;
  z.setFilename(name);
  z.setExclusive(True);
  z.setActive(True);
  for i := 1 to 20 do begin z.Append; z.SetFieldValues(t + IntToStr(i) + ',' + IntToStr(i)); z.Post; end;
  z.Locate('N', 7, []);
  f := z.getFields(0);
  s := s + ' ' + Trim(f.getAsString) + ' ' + IntToStr(z.getRecNo);
  z.setActive(False);
  z.Free;
  { the text-file SQL engine on a catalog folder of its own }
  q.Init(nil);
  q.setDatabaseFolder('cat/' + t);
  r := q.ExecSQL('CREATE TABLE t (a, b); INSERT INTO t VALUES (1, ''x''); INSERT INTO t VALUES (2, ''' + t + '''); COMMIT');
  r := q.ExecSQL('SELECT b FROM t WHERE a = 2');
  s := s + ' ' + q.getFieldValue(r, 0, 0) + ' ' + IntToStr(q.getRecordCount(r));
  q.Free;
  Session.Writeln(s);
end.
"""


def data_answer(t):
    parts = "".join("%s%d," % (t.upper(), i) for i in range(1, 51))
    second = parts[parts.index(",") + 1:][:len(t) + 1]
    return ("%d %s %s7 7 %s 1\r\n" % (len(parts), second, t, t)).encode()


def case_data_sessions():
    """100 sessions at once, each catching bad accesses and working on
    strings, a DBF table and the text-file SQL engine (under ThreadSanitizer too: make tsan runs this case on its
    build, and a report fails it)."""
    port = free_port()
    tokens = ["s%d" % i for i in range(100)]
    os.mkdir(os.path.join(WORK, "cat"))
    for t in tokens:
        os.mkdir(os.path.join(WORK, "cat", t))
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "data.p"}], {"data.p": DATA_SCRIPT})
    answers = {}
    try:
        socks = []
        for t in tokens:
            socks.append(socket.create_connection(("127.0.0.1", port), timeout=120))
        for t, s in zip(tokens, socks):
            s.sendall((t + "\r\n").encode())

        def receive(t, s):
            data = b""
            try:
                while True:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    data += chunk
            except OSError:
                pass
            answers[t] = data
            s.close()
        threads = [threading.Thread(target=receive, args=(t, s)) for t, s in zip(tokens, socks)]
        for th in threads:
            th.start()
        for th in threads:
            th.join(150)
    finally:
        check(srv.stop(limit=60) == 0, "exit status %r" % srv.text()[-3000:])
    bad = [t for t in tokens if answers.get(t) != data_answer(t)]
    check(not bad, "%d wrong answers, e.g. %r (expected %r); server %r"
          % (len(bad), [(b, answers.get(b)) for b in bad[:3]], data_answer(bad[0]) if bad else b"",
             srv.text()[-2000:]))
    for t in tokens:
        check(os.path.getsize(os.path.join(WORK, t + ".dbf")) > 0, "table " + t)


SQL_HOLD_SCRIPT = r"""uses databases;
var q: TSQL3Query; sl: TStringList; mode: string;
begin
  mode := Session.Readln(5000);
  q.Init;
  q.setDatabaseName('shared.db');
  q.setConnected(True);
  sl := q.getSQL;
  sl.setText('CREATE TABLE IF NOT EXISTS z (a TEXT)');
  q.ExecSQL;
  q.Commit;
  sl.setText('INSERT INTO z VALUES (''' + mode + ''')');
  q.ExecSQL;
  if mode = 'fail' then raise 'half way';
  q.Commit;
  Session.Writeln(mode + ' committed "' + q.getLastError + '"');
  q.Free;
end.
"""


def case_sql_left_open():
    """A session that fails half way through a transaction, its query never
    freed: its connection is closed when the session ends, so the insert it
    made is rolled back and the next session writes at once (the lock was
    held until the server stopped)."""
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "hold.p"}], {"hold.p": SQL_HOLD_SCRIPT})
    try:
        got = session(port, b"first\r\n")
        check(got == b'first committed ""\r\n', "first session: %r" % got)
        session(port, b"fail\r\n")
        deadline = time.monotonic() + 5
        while 'error Runtime error: "half way" in hold.p' not in log_messages() and time.monotonic() < deadline:
            time.sleep(0.05)
        t = time.monotonic()
        got = session(port, b"after\r\n")
        check(got == b'after committed ""\r\n', "the session after: %r" % got)
        check(time.monotonic() - t < 4, "the session after waited for the lock")
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text()[-3000:])
    import sqlite3
    rows = sqlite3.connect(os.path.join(WORK, "shared.db")).execute("SELECT a FROM z ORDER BY rowid").fetchall()
    check(rows == [("first",), ("after",)], "rows %r" % rows)


DBF_MAKE_SCRIPT = r"""uses databases;
var z: TZivazadDataset; sch: TStringList;
begin
  z.Init(nil);
  sch.Init;
  sch.Add('SESS,N,4,0'); sch.Add('SEQ,N,4,0'); sch.Add('NAME,C,20,0');
  z.CreateDBF('t.dbf', '', DBase3, sch);
  sch.Free;
  z.setFilename('t.dbf');
  z.setExclusive(True);
  z.setActive(True);
  z.IndexOn('t.ndx', '', 'NAME', '', Duplicates, Ascending);
  z.Close;
  z.Free;
  Session.Writeln('made');
end.
"""

DBF_APPEND_SCRIPT = r"""uses databases;
var z: TZivazadDataset; idx: TStrings; line: string; sid, n, i: longint;
begin
  line := Session.Readln(10000);
  sid := StrToInt(Copy(line, 1, Pos(' ', line) - 1));
  n := StrToInt(Copy(line, Pos(' ', line) + 1, 100));
  z.Init(nil);
  try
    z.setFilename('t.dbf');
    z.setExclusive(sid = 0);
    z.setActive(True);
    idx := z.getIndexFiles; idx.Add('t.ndx');
    z.setIndexTag('T');
    for i := 1 to n do begin
      z.Append;
      z.SetFieldValues(IntToStr(sid) + ',' + IntToStr(i) + ',S' + IntToStr(sid) + '_' + IntToStr(i));
      z.Post;
    end;
    if sid = 0 then raise 'failed with the table open';
    z.Close;
    Session.Writeln('done ' + IntToStr(sid));
  finally
    if sid <> 0 then z.Free;
  end;
end.
"""

DBF_CHECK_SCRIPT = r"""uses databases;
var z: TZivazadDataset; idx: TStrings; f: TField; n, total: longint; prev, name, expect: string; ordered: Boolean;
begin
  z.Init(nil);
  z.setFilename('t.dbf');
  z.setActive(True);
  idx := z.getIndexFiles; idx.Add('t.ndx');
  z.setIndexTag('T');
  n := 0; prev := ''; ordered := True;
  z.First;
  while not z.getEOF do begin
    f := z.getFieldByName('NAME'); name := f.getAsString;
    f := z.getFieldByName('SESS'); expect := 'S' + f.getAsString;
    f := z.getFieldByName('SEQ'); expect := expect + '_' + f.getAsString;
    if (name < prev) or (name <> expect) then ordered := False;
    prev := name; n := n + 1;
    z.Next;
  end;
  total := z.getRecordCount;
  Session.Writeln('walked ' + IntToStr(n) + ' of ' + IntToStr(total) + ' in order ' + BoolToStr(ordered));
  z.Free;
end.
"""


def dbf_rows():
    """The rows of t.dbf as (SESS, SEQ) pairs, read from the file itself (dBASE
    III: header length at 8, record length at 10, records after the header)."""
    with open(os.path.join(WORK, "t.dbf"), "rb") as f:
        data = f.read()
    count, hlen, rlen = struct.unpack("<IHH", data[4:12])
    rows = []
    for k in range(count):
        rec = data[hlen + k * rlen:hlen + (k + 1) * rlen]
        rows.append((int(rec[1:5]), int(rec[5:9])))
    return count, (len(data) - hlen) // rlen, rows


def case_dbf_shared_appends():
    """Sessions appending at once to one shared table with an index: the
    table's locks exclude the server's threads as they exclude processes,
    so no append overwrites another and the index holds every record in
    order (the locks belonged to the process: rows were lost, keys pointed
    at other records, and later sessions failed on the table)."""
    port_make, port_app, port_check = free_port(), free_port(), free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port_make, "OnConnect": "make.p"},
                 {"ipaddr": "127.0.0.1", "port": port_app, "OnConnect": "dbf.p"},
                 {"ipaddr": "127.0.0.1", "port": port_check, "OnConnect": "check.p"}],
                {"make.p": DBF_MAKE_SCRIPT, "dbf.p": DBF_APPEND_SCRIPT, "check.p": DBF_CHECK_SCRIPT})
    try:
        check(session(port_make) == b"made\r\n", "making the table")
        sessions, per = 12, 40
        answers = {}

        def append(sid):
            answers[sid] = session(port_app, b"%d %d\r\n" % (sid, per), limit=120)
        threads = [threading.Thread(target=append, args=(sid,)) for sid in range(1, sessions + 1)]
        for th in threads:
            th.start()
        for th in threads:
            th.join(150)
        bad = {sid: a for sid, a in answers.items() if a != b"done %d\r\n" % sid}
        check(len(answers) == sessions and not bad, "answers %r; log %r" % (bad, log_messages()[-5:]))
        got = session(port_check, limit=60)
        check(got == b"walked %d of %d in order True\r\n" % (sessions * per, sessions * per), "walk %r" % got)
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text()[-3000:])
    count, stored, rows = dbf_rows()
    check(count == stored == sessions * per, "header %d, records %d" % (count, stored))
    check(sorted(rows) == [(s, q) for s in range(1, sessions + 1) for q in range(1, per + 1)], "rows lost or doubled")


def case_dbf_left_open():
    """A session that fails with a table open exclusively: the table is
    closed when the session ends, so the next session opens it (it was
    refused with "Access denied" until the server stopped, and each such
    session kept a descriptor)."""
    port_make, port_app = free_port(), free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port_make, "OnConnect": "make.p"},
                 {"ipaddr": "127.0.0.1", "port": port_app, "OnConnect": "dbf.p"}],
                {"make.p": DBF_MAKE_SCRIPT, "dbf.p": DBF_APPEND_SCRIPT})
    try:
        check(session(port_make) == b"made\r\n", "making the table")
        fds = len(os.listdir("/proc/%d/fd" % srv.proc.pid))
        for _ in range(5):
            session(port_app, b"0 1\r\n")
        deadline = time.monotonic() + 5
        while sum('failed with the table open' in m for m in log_messages()) < 5 and time.monotonic() < deadline:
            time.sleep(0.05)
        got = session(port_app, b"7 2\r\n")
        check(got == b"done 7\r\n", "the session after: %r; log %r" % (got, log_messages()[-3:]))
        check(len(os.listdir("/proc/%d/fd" % srv.proc.pid)) <= fds + 1, "descriptors kept by failed sessions")
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text()[-3000:])
    count, stored, rows = dbf_rows()
    check(rows[-2:] == [(7, 1), (7, 2)], "rows %r" % rows)


LEFT_ALIVE_SCRIPT = r"""uses classes, strings, streams, databases;
var f: TFileStream; big, owner: TStringList; older, newer: TObject; a, b, c: TComponent;
    q: TSQL3Query; ds: TDataset; sql: TStringList; sock: TQJSock; i: longint; mode: string;
begin
  mode := Session.Readln(10000);
  f.Init('data.txt', fmOpenRead);
  big.Init;
  for i := 1 to 30000 do big.Add('line number ' + IntToStr(i) + ' of some text to fill memory');
  { a list owning an object made before it and one made after it }
  older.Init;
  owner.Init;
  owner.setOwnsObjects(True);
  owner.AddObject('older', older);
  newer.Init;
  owner.AddObject('newer', newer);
  { a component made before its owner, and one its owner made }
  b.Init(nil);
  a.Init(nil);
  a.InsertComponent(b);
  c.Init(a);
  { a query with its parts handed out }
  q.Init;
  q.setDatabaseName('left.db');
  q.setConnected(True);
  ds := q.getDataset;
  sql := q.getSQL;
  sock.Init;
  sock.Connect('127.0.0.1', %d);
  Session.Writeln('made ' + IntToStr(big.getCount) + ' ' + BoolToStr(sock.IsConnected));
  if mode = 'fail' then raise 'left alive';
end.
"""


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int([l for l in f if l.startswith("VmRSS:")][0].split()[1])


def case_objects_left_alive():
    """Sessions that end without freeing what their script made (by an
    error, or normally): a file stream, a large string list, a connected
    client socket, a query with its parts handed out, lists and components
    owning objects made before and after them.  Everything goes when the
    session ends, owned objects once: the server's descriptors and memory
    stay level (each such session kept a descriptor, a socket and its
    memory until the server stopped), and every client socket is closed."""
    peer = socket.socket()
    peer.bind(("127.0.0.1", 0))
    peer.listen(64)
    peer.settimeout(0.2)
    accepted = []
    stop_accepting = threading.Event()

    def accept():
        while not stop_accepting.is_set():
            try:
                conn, _ = peer.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            accepted.append(conn)
    acceptor = threading.Thread(target=accept, daemon=True)
    acceptor.start()
    write("data.txt", "hello\n")
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "left.p"}],
                {"left.p": LEFT_ALIVE_SCRIPT % peer.getsockname()[1]})
    pid = srv.proc.pid
    fds = lambda: len(os.listdir("/proc/%d/fd" % pid))
    answers = []
    try:
        # Warm-up: what the first sessions load (libraries, arenas) stays.
        for mode in (b"fail", b"ok"):
            answers.append(session(port, mode + b"\r\n", limit=30))
        time.sleep(0.5)
        base_fds, base_kb = fds(), resident_kb(pid)

        def run(k):
            for j in range(10):
                answers.append(session(port, (b"fail" if (j + k) % 2 else b"ok") + b"\r\n", limit=60))
        threads = [threading.Thread(target=run, args=(k,)) for k in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(150)
        deadline = time.monotonic() + 10
        while fds() > base_fds and time.monotonic() < deadline:
            time.sleep(0.05)
        check(fds() <= base_fds, "descriptors kept: %d before, %d after 40 sessions" % (base_fds, fds()))
        if not sanitizer_build():  # a sanitizer's quarantine keeps freed memory
            grown = resident_kb(pid) - base_kb
            check(grown < 40000, "memory kept: %d kB more after 40 sessions" % grown)
        # The peer of every script's socket sees it closed.
        open_peers = []
        deadline = time.monotonic() + 10
        for conn in list(accepted):
            conn.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                if conn.recv(100) != b"":
                    open_peers.append(conn)
            except OSError:
                open_peers.append(conn)
        check(len(accepted) == 42 and not open_peers,
              "%d client sockets, %d left open" % (len(accepted), len(open_peers)))
    finally:
        stop_accepting.set()
        code = srv.stop()
        peer.close()
        for conn in accepted:
            conn.close()
    check(code == 0, "exit status %r: %r" % (code, srv.text()[-3000:]))
    check(answers == [b"made 30000 True\r\n"] * 42, "answers %r" % sorted(set(answers)))
    check(log_messages(False).count('error Runtime error: "left alive" in left.p') == 21, log_messages()[-5:])


CONSOLE_SCRIPT = r"""var who: string; i: longint;
begin
  who := Session.Readln(10000);
  for i := 1 to 200 do begin
    WriteLn('session ', who, ' line ', i, ' end');
    Write('session ' + who); Write(' line ', i + 1000); WriteLn(' end');
  end;
  Session.Writeln('ok');
  { a line the run leaves unended is ended at the run's end }
  Write('session ', who, ' line 9002 end');
end.
"""

# One session: a line begun with Write goes out before bytes the script
# writes to descriptor 1 past the console (a handle stream).
CONSOLE_ORDER_SCRIPT = r"""uses streams;
var tail: string; H: THandleStream;
begin
  Write('order A1 ');
  H.Init(1);
  tail := 'STREAM'#10;
  H.Write(tail[1], Length(tail));
  H.Free;
  WriteLn('order A2');
  Session.Writeln('ok');
end.
"""


def case_console_lines():
    """Sessions writing on the console at once: every line a script writes
    reaches the server's standard output whole, however many Write and
    WriteLn calls made it (lines of different sessions were merged); a line
    begun with Write goes out before bytes written to descriptor 1 past the
    console (a handle stream), and one the run leaves unended is ended."""
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "con.p"}], {"con.p": CONSOLE_SCRIPT})
    answers = {}
    try:
        def run(k):
            answers[k] = session(port, b"%d\r\n" % k, limit=60)
        threads = [threading.Thread(target=run, args=(k,)) for k in range(40)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text()[-3000:])
    check(answers == {k: b"ok\r\n" for k in range(40)}, "answers %r" % answers)
    lines = srv.text().split("\n")
    script = [l for l in lines if l.startswith("session ") or " line " in l]
    whole = re.compile(r"session (\d+) line (\d+) end")
    bad = [l for l in script if not whole.fullmatch(l)]
    check(not bad, "%d lines not whole, e.g. %r" % (len(bad), bad[:3]))
    got = sorted((int(m.group(1)), int(m.group(2))) for m in map(whole.fullmatch, script))
    want = [(k, i + d) for k in range(40) for i in range(1, 201) for d in (0, 1000)]
    want += [(k, 9002) for k in range(40)]
    check(got == sorted(want), "lines lost")


def case_console_order():
    """A line a session began with Write goes out before the bytes its
    script writes to descriptor 1 past the console (a handle stream): the
    held line was written after them."""
    port = free_port()
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "order.p"}], {"order.p": CONSOLE_ORDER_SCRIPT})
    try:
        check(session(port, b"x\r\n", limit=60) == b"ok\r\n", "order session")
    finally:
        check(srv.stop() == 0, "exit status %r" % srv.text()[-3000:])
    check("order A1 STREAM\norder A2\n" in srv.text(), "order: %r" % srv.text()[-600:])


def case_log_unwritable_at_stop():
    """The log cannot be written any more (its device is full) when a kill
    request comes and when the server is stopped: the request is carried
    out, and the stop still asks every session to end and waits for it
    (their finally parts run), says "Shutdown complete." and removes the pid
    file; the log's failure is said once on standard error.  (The failed
    "Shutting down..." line skipped all of that, and the process ended
    under the running sessions.)"""
    port = free_port()
    waiting = WAITING_SCRIPT
    srv = start([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": "w.p"}], {"w.p": waiting})
    socks = []
    try:
        for i in range(5):
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            check(s.recv(100) == b"ready\r\n", "session %d did not start" % i)
            socks.append(s)
        tid = running_tid("w.p")
        pid_file = os.path.join(WORK, os.path.basename(SERVER) + ".pid")
        as_root = os.geteuid() == 0
        check(os.path.exists(pid_file) == as_root, "pid file")
        os.remove(os.path.join(WORK, "log"))
        os.symlink("/dev/full", os.path.join(WORK, "log"))
        write("kill.tmp", tid + "\n", 0o600)
        os.rename(os.path.join(WORK, "kill.tmp"), os.path.join(WORK, "kill"))
        deadline = time.monotonic() + 10
        while os.path.exists(os.path.join(WORK, "kill")) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not os.path.exists(os.path.join(WORK, "kill")), "the kill file was not taken")
        # The killed session is one of the five: its client sees the close.
        closed = []
        deadline = time.monotonic() + 10
        while not closed and time.monotonic() < deadline:
            for s in socks:
                s.settimeout(0.05)
                try:
                    if s.recv(10) == b"":
                        closed.append(s)
                except socket.timeout:
                    pass
        check(len(closed) == 1, "%d sessions ended by the kill request" % len(closed))
        code = srv.stop()
    finally:
        for s in socks:
            s.close()
        srv.kill()
    out = srv.text()
    check(code == 0, "exit status %r: %r" % (code, out[-3000:]))
    check(out.count(" cannot be written: ") == 1 and
          "The log %s cannot be written: Disk Full\n" % os.path.join(WORK, "log") in out, out[-3000:])
    check(out.endswith("Stopping Server Engine #1\nShutdown complete.\n") or
          re.search(r"Stopping Server Engine #1\n(Exception in Generic Server OnProcessSession: Disk Full\n)*"
                    r"Shutdown complete\.\n$", out), out[-3000:])
    check(open(os.path.join(WORK, "finally.txt")).read() == "done\n" * 5, "finally parts")
    check(not os.path.exists(pid_file), "pid file left")


def case_unreadable_script():
    """A listener's script that exists but cannot be read: the session's
    report names the file, as a compile error of an include that cannot be
    read does, and the log has it; the client sees the connection close."""
    as_root = os.geteuid() == 0
    if as_root and shutil.which("setpriv") is None:
        raise SystemExit(77)
    os.chmod(WORK, 0o777)
    port = free_port()
    conf([{"ipaddr": "127.0.0.1", "port": port, "OnConnect": os.path.join(WORK, "secret.p")}])
    write("secret.p", "begin Session.Writeln('read') end.", 0)
    command = as_nobody() if as_root else [SERVER]  # root reads any file
    proc = subprocess.Popen(command, cwd=WORK, env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    try:
        check(wait_monitoring(), "not started")
        got = session(port)
        deadline = time.monotonic() + 5
        while not [m for m in log_messages(False) if m.startswith("compile error")] and time.monotonic() < deadline:
            time.sleep(0.05)
        proc.send_signal(signal.SIGTERM)
        out, _ = proc.communicate(timeout=20)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(5)
    path = os.path.join(WORK, "secret.p")
    check(got == b"", "client got %r" % got)
    check(proc.returncode == 0, "exit %r" % proc.returncode)
    check('Exception in Generic Server OnProcessSession: File access denied: "%s"\n' % path in out.decode("latin-1"),
          out)
    check('compile error File access denied: "%s" in %s' % (path, path) in log_messages(False), log_messages())


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    global SERVER, WORK
    SERVER = os.path.abspath(sys.argv[1])
    name = sys.argv[2]
    WORK = tempfile.mkdtemp(prefix="brelvox2_%s_" % name)
    try:
        CASES[name]()
    except Failure as f:
        print("FAIL %s: %s" % (name, f))
        return 1
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    print("ok %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
