-- Richards: the operating-system simulation of Martin Richards: six tasks
-- (idle, worker, two handlers, two devices) pass packets through a
-- priority scheduler; each task runs through its own routine.
local ROUNDS = 45
local COUNT = 10000

local I_IDLE, I_WORK, I_HANDLERA, I_HANDLERB, I_DEVA, I_DEVB = 1, 2, 3, 4, 5, 6
local K_DEV, K_WORK = 1000, 1001
local BUFSIZE = 3

local S_RUN, S_RUNPKT, S_WAIT, S_WAITPKT = 0, 1, 2, 3
local S_HOLDWAITPKT = 7
local PKTBIT, WAITBIT, HOLDBIT = 1, 2, 4

local tasktab, tasklist, tcb
local qpktcount, holdcount

local function packet(link, ident, kind)
  local a2 = {}
  for i = 0, BUFSIZE do a2[i] = 0 end
  return { link = link, ident = ident, kind = kind, a1 = 0, a2 = a2 }
end

local function create_task(ident, pri, wkq, state, fn, v1, v2)
  local t = { link = tasklist, ident = ident, pri = pri, wkq = wkq, state = state,
              fn = fn, v1 = v1, v2 = v2, p1 = nil, p2 = nil }
  tasktab[ident] = t
  tasklist = t
end

local function append(pkt, owner, field)
  pkt.link = nil
  local head = owner[field]
  if head == nil then
    owner[field] = pkt
    return
  end
  while head.link ~= nil do head = head.link end
  head.link = pkt
end

local function wait()
  tcb.state = tcb.state | WAITBIT
  return tcb
end

local function hold_self()
  holdcount = holdcount + 1
  tcb.state = tcb.state | HOLDBIT
  return tcb.link
end

local function release(ident)
  local t = tasktab[ident]
  t.state = t.state & ~HOLDBIT
  if t.pri > tcb.pri then return t end
  return tcb
end

local function qpkt(pkt)
  local t = tasktab[pkt.ident]
  qpktcount = qpktcount + 1
  pkt.link = nil
  pkt.ident = tcb.ident
  if t.wkq == nil then
    t.wkq = pkt
    t.state = t.state | PKTBIT
    if t.pri > tcb.pri then return t end
  else
    append(pkt, t, 'wkq')
  end
  return tcb
end

local function idle_fn(pkt)
  local t = tcb
  t.v2 = t.v2 - 1
  if t.v2 == 0 then return hold_self() end
  if t.v1 & 1 == 0 then
    t.v1 = (t.v1 >> 1) & 32767
    return release(I_DEVA)
  end
  t.v1 = ((t.v1 >> 1) & 32767) ~ 0xD008
  return release(I_DEVB)
end

local function work_fn(pkt)
  local t = tcb
  if pkt == nil then return wait() end
  t.v1 = I_HANDLERA + I_HANDLERB - t.v1
  pkt.ident = t.v1
  pkt.a1 = 0
  for i = 0, BUFSIZE do
    t.v2 = t.v2 + 1
    if t.v2 > 26 then t.v2 = 1 end
    pkt.a2[i] = 64 + t.v2
  end
  return qpkt(pkt)
end

local function handler_fn(pkt)
  local t = tcb
  if pkt ~= nil then
    if pkt.kind == K_WORK then
      append(pkt, t, 'p1')
    else
      append(pkt, t, 'p2')
    end
  end
  if t.p1 ~= nil then
    local workpkt = t.p1
    local count = workpkt.a1
    if count > BUFSIZE then
      t.p1 = workpkt.link
      return qpkt(workpkt)
    end
    if t.p2 ~= nil then
      local devpkt = t.p2
      t.p2 = devpkt.link
      devpkt.a1 = workpkt.a2[count]
      workpkt.a1 = count + 1
      return qpkt(devpkt)
    end
  end
  return wait()
end

local function dev_fn(pkt)
  local t = tcb
  if pkt == nil then
    if t.p1 == nil then return wait() end
    pkt = t.p1
    t.p1 = nil
    return qpkt(pkt)
  end
  t.p1 = pkt
  t.v1 = t.v1 + pkt.a1
  return hold_self()
end

local function schedule()
  while tcb ~= nil do
    local pkt = nil
    local state = tcb.state
    if state == S_WAITPKT then
      pkt = tcb.wkq
      tcb.wkq = pkt.link
      if tcb.wkq == nil then tcb.state = S_RUN else tcb.state = S_RUNPKT end
      tcb = tcb.fn(pkt)
    elseif state == S_RUN or state == S_RUNPKT then
      tcb = tcb.fn(pkt)
    elseif state >= S_WAIT and state <= S_HOLDWAITPKT then
      tcb = tcb.link
    else
      return
    end
  end
end

local function run()
  tasktab, tasklist, tcb = {}, nil, nil
  qpktcount, holdcount = 0, 0
  create_task(I_IDLE, 0, nil, S_RUN, idle_fn, 1, COUNT)
  local wkq = packet(nil, 0, K_WORK)
  wkq = packet(wkq, 0, K_WORK)
  create_task(I_WORK, 1000, wkq, S_WAITPKT, work_fn, I_HANDLERA, 0)
  wkq = packet(nil, I_DEVA, K_DEV)
  wkq = packet(wkq, I_DEVA, K_DEV)
  wkq = packet(wkq, I_DEVA, K_DEV)
  create_task(I_HANDLERA, 2000, wkq, S_WAITPKT, handler_fn, 0, 0)
  wkq = packet(nil, I_DEVB, K_DEV)
  wkq = packet(wkq, I_DEVB, K_DEV)
  wkq = packet(wkq, I_DEVB, K_DEV)
  create_task(I_HANDLERB, 3000, wkq, S_WAITPKT, handler_fn, 0, 0)
  create_task(I_DEVA, 4000, nil, S_WAIT, dev_fn, 0, 0)
  create_task(I_DEVB, 5000, nil, S_WAIT, dev_fn, 0, 0)
  tcb = tasklist
  schedule()
  return qpktcount, holdcount, tasktab[I_DEVA].v1 + tasktab[I_DEVB].v1
end

local total_q, total_h = 0, 0
local q, h, chars
for _ = 1, ROUNDS do
  q, h, chars = run()
  total_q = total_q + q
  total_h = total_h + h
end
print(string.format('qpkt %d hold %d chars %d', q, h, chars))
print(string.format('total qpkt %d hold %d', total_q, total_h))
