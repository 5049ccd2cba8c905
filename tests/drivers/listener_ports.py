"""Ports for the listeners of the servers the test drivers start.

A port the kernel chooses for a bind to port 0 comes from its ephemeral
range, which is also where every outgoing connection of every test running
beside this one takes its source port: between the choice and the server's
bind, a client elsewhere could take the number and the server's bind would
fail.  So the number is chosen below that range, where no connection takes
a source port, and a UDP socket bound to the same number is held until the
test ends: every driver chooses its ports this way, so no other test takes
the number meanwhile.
"""
import random
import socket

_LOWEST = 20000


def _ephemeral_start():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range", encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def reserve_port(held):
    """A free TCP port on 127.0.0.1 outside the ephemeral range; the UDP
    socket that holds its number is appended to held (keep it open until
    the server has bound the port)."""
    top = _ephemeral_start()
    choose = random.Random()
    for _ in range(500):
        if top > _LOWEST + 1000:
            port = choose.randrange(_LOWEST, top)
        else:
            port = 0  # no room below the range: the kernel's choice
        t = socket.socket()
        try:
            t.bind(("127.0.0.1", port))
        except OSError:
            t.close()
            continue
        port = t.getsockname()[1]
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            u.bind(("127.0.0.1", port))
        except OSError:
            u.close()
            t.close()
            continue
        t.close()
        held.append(u)
        return port
    raise RuntimeError("no free port")
