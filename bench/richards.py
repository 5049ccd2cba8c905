# Richards: the operating-system simulation of Martin Richards: six tasks
# (idle, worker, two handlers, two devices) pass packets through a
# priority scheduler; each task runs through its own routine.
ROUNDS = 45
COUNT = 10000

I_IDLE = 1
I_WORK = 2
I_HANDLERA = 3
I_HANDLERB = 4
I_DEVA = 5
I_DEVB = 6

K_DEV = 1000
K_WORK = 1001

BUFSIZE = 3

S_RUN = 0
S_RUNPKT = 1
S_WAIT = 2
S_WAITPKT = 3
S_HOLD = 4
S_HOLDPKT = 5
S_HOLDWAIT = 6
S_HOLDWAITPKT = 7

PKTBIT = 1
WAITBIT = 2
HOLDBIT = 4


class Packet:
    def __init__(self, link, ident, kind):
        self.link = link
        self.ident = ident
        self.kind = kind
        self.a1 = 0
        self.a2 = [0] * (BUFSIZE + 1)


class Task:
    def __init__(self, ident, pri, wkq, state, fn, v1, v2):
        self.link = None
        self.ident = ident
        self.pri = pri
        self.wkq = wkq
        self.state = state
        self.fn = fn
        self.v1 = v1
        self.v2 = v2
        self.p1 = None
        self.p2 = None


class Scheduler:
    def __init__(self):
        self.tasktab = [None] * 11
        self.tasklist = None
        self.tcb = None
        self.qpktcount = 0
        self.holdcount = 0

    def create_task(self, ident, pri, wkq, state, fn, v1, v2):
        t = Task(ident, pri, wkq, state, fn, v1, v2)
        t.link = self.tasklist
        self.tasktab[ident] = t
        self.tasklist = t

    def schedule(self):
        while self.tcb is not None:
            pkt = None
            state = self.tcb.state
            if state == S_WAITPKT:
                pkt = self.tcb.wkq
                self.tcb.wkq = pkt.link
                self.tcb.state = S_RUN if self.tcb.wkq is None else S_RUNPKT
                self.tcb = self.tcb.fn(self, pkt)
            elif state == S_RUN or state == S_RUNPKT:
                self.tcb = self.tcb.fn(self, pkt)
            elif S_WAIT <= state <= S_HOLDWAITPKT:
                self.tcb = self.tcb.link
            else:
                return

    def wait(self):
        self.tcb.state |= WAITBIT
        return self.tcb

    def hold_self(self):
        self.holdcount += 1
        self.tcb.state |= HOLDBIT
        return self.tcb.link

    def release(self, ident):
        t = self.tasktab[ident]
        t.state &= ~HOLDBIT
        if t.pri > self.tcb.pri:
            return t
        return self.tcb

    def qpkt(self, pkt):
        t = self.tasktab[pkt.ident]
        self.qpktcount += 1
        pkt.link = None
        pkt.ident = self.tcb.ident
        if t.wkq is None:
            t.wkq = pkt
            t.state |= PKTBIT
            if t.pri > self.tcb.pri:
                return t
        else:
            append(pkt, t, 'wkq')
        return self.tcb


def append(pkt, owner, field):
    pkt.link = None
    head = getattr(owner, field)
    if head is None:
        setattr(owner, field, pkt)
        return
    while head.link is not None:
        head = head.link
    head.link = pkt


def idle_fn(s, pkt):
    t = s.tcb
    t.v2 -= 1
    if t.v2 == 0:
        return s.hold_self()
    if t.v1 & 1 == 0:
        t.v1 = (t.v1 >> 1) & 32767
        return s.release(I_DEVA)
    t.v1 = ((t.v1 >> 1) & 32767) ^ 0xD008
    return s.release(I_DEVB)


def work_fn(s, pkt):
    t = s.tcb
    if pkt is None:
        return s.wait()
    t.v1 = I_HANDLERA + I_HANDLERB - t.v1
    pkt.ident = t.v1
    pkt.a1 = 0
    for i in range(BUFSIZE + 1):
        t.v2 += 1
        if t.v2 > 26:
            t.v2 = 1
        pkt.a2[i] = 64 + t.v2
    return s.qpkt(pkt)


def handler_fn(s, pkt):
    t = s.tcb
    if pkt is not None:
        if pkt.kind == K_WORK:
            append(pkt, t, 'p1')
        else:
            append(pkt, t, 'p2')
    if t.p1 is not None:
        workpkt = t.p1
        count = workpkt.a1
        if count > BUFSIZE:
            t.p1 = workpkt.link
            return s.qpkt(workpkt)
        if t.p2 is not None:
            devpkt = t.p2
            t.p2 = devpkt.link
            devpkt.a1 = workpkt.a2[count]
            workpkt.a1 = count + 1
            return s.qpkt(devpkt)
    return s.wait()


def dev_fn(s, pkt):
    t = s.tcb
    if pkt is None:
        if t.p1 is None:
            return s.wait()
        pkt = t.p1
        t.p1 = None
        return s.qpkt(pkt)
    t.p1 = pkt
    t.v1 += pkt.a1
    return s.hold_self()


def run():
    s = Scheduler()
    s.create_task(I_IDLE, 0, None, S_RUN, idle_fn, 1, COUNT)
    wkq = Packet(None, 0, K_WORK)
    wkq = Packet(wkq, 0, K_WORK)
    s.create_task(I_WORK, 1000, wkq, S_WAITPKT, work_fn, I_HANDLERA, 0)
    wkq = Packet(None, I_DEVA, K_DEV)
    wkq = Packet(wkq, I_DEVA, K_DEV)
    wkq = Packet(wkq, I_DEVA, K_DEV)
    s.create_task(I_HANDLERA, 2000, wkq, S_WAITPKT, handler_fn, 0, 0)
    wkq = Packet(None, I_DEVB, K_DEV)
    wkq = Packet(wkq, I_DEVB, K_DEV)
    wkq = Packet(wkq, I_DEVB, K_DEV)
    s.create_task(I_HANDLERB, 3000, wkq, S_WAITPKT, handler_fn, 0, 0)
    s.create_task(I_DEVA, 4000, None, S_WAIT, dev_fn, 0, 0)
    s.create_task(I_DEVB, 5000, None, S_WAIT, dev_fn, 0, 0)
    s.tcb = s.tasklist
    s.schedule()
    return s.qpktcount, s.holdcount, s.tasktab[I_DEVA].v1 + s.tasktab[I_DEVB].v1


total_q = 0
total_h = 0
for r in range(ROUNDS):
    q, h, chars = run()
    total_q += q
    total_h += h
print('qpkt %d hold %d chars %d' % (q, h, chars))
print('total qpkt %d hold %d' % (total_q, total_h))
