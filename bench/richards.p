program richards;
{ Richards: the operating-system simulation of Martin Richards: six tasks
  (idle, worker, two handlers, two devices) pass packets through a
  priority scheduler; each task runs through its own routine, held in a
  procedure variable. }
{$HINTS OFF} { IdleFn has the shape of every task routine but never uses its packet }
uses strings;

const
  ROUNDS = 45;
  COUNT = 10000;

  I_IDLE = 1;
  I_WORK = 2;
  I_HANDLERA = 3;
  I_HANDLERB = 4;
  I_DEVA = 5;
  I_DEVB = 6;

  K_DEV = 1000;
  K_WORK = 1001;

  BUFSIZE = 3;

  S_RUN = 0;
  S_RUNPKT = 1;
  S_WAIT = 2;
  S_WAITPKT = 3;
  S_HOLD = 4;
  S_HOLDPKT = 5;
  S_HOLDWAIT = 6;
  S_HOLDWAITPKT = 7;

  PKTBIT = 1;
  WAITBIT = 2;
  HOLDBIT = 4;

type
  PPacket = ^TPacket;
  PTask = ^TTask;
  TTaskFn = function(pkt: PPacket): PTask;
  TPacket = record
    link: PPacket;
    ident, kind, a1: Integer;
    a2: array[0..BUFSIZE] of Integer;
  end;
  TTask = record
    link: PTask;
    ident, pri, state: Integer;
    wkq: PPacket;
    fn: TTaskFn;
    v1, v2: Integer;
    p1, p2: PPacket;
  end;

var
  taskTab: array[0..10] of PTask;
  taskList, tcb: PTask;
  qpktCount, holdCount: Integer;
  packets: array[0..7] of PPacket;
  packetCount: Integer;

function NewPacket(link: PPacket; ident, kind: Integer): PPacket;
var
  i: Integer;
begin
  New(Result);
  Result^.link := link;
  Result^.ident := ident;
  Result^.kind := kind;
  Result^.a1 := 0;
  for i := 0 to BUFSIZE do
    Result^.a2[i] := 0;
  packets[packetCount] := Result;
  packetCount := packetCount + 1;
end;

procedure CreateTask(ident, pri: Integer; wkq: PPacket; state: Integer; fn: TTaskFn; v1, v2: Integer);
var
  t: PTask;
begin
  New(t);
  t^.link := taskList;
  t^.ident := ident;
  t^.pri := pri;
  t^.wkq := wkq;
  t^.state := state;
  t^.fn := @fn;
  t^.v1 := v1;
  t^.v2 := v2;
  t^.p1 := nil;
  t^.p2 := nil;
  taskTab[ident] := t;
  taskList := t;
end;

procedure AppendPacket(pkt: PPacket; var head: PPacket);
var
  p: PPacket;
begin
  pkt^.link := nil;
  if head = nil then
    head := pkt
  else
  begin
    p := head;
    while p^.link <> nil do
      p := p^.link;
    p^.link := pkt;
  end;
end;

function WaitSelf: PTask;
begin
  tcb^.state := tcb^.state or WAITBIT;
  Result := tcb;
end;

function HoldSelf: PTask;
begin
  holdCount := holdCount + 1;
  tcb^.state := tcb^.state or HOLDBIT;
  Result := tcb^.link;
end;

function ReleaseTask(ident: Integer): PTask;
var
  t: PTask;
begin
  t := taskTab[ident];
  t^.state := t^.state and not HOLDBIT;
  if t^.pri > tcb^.pri then
    Result := t
  else
    Result := tcb;
end;

function QPkt(pkt: PPacket): PTask;
var
  t: PTask;
begin
  t := taskTab[pkt^.ident];
  qpktCount := qpktCount + 1;
  pkt^.link := nil;
  pkt^.ident := tcb^.ident;
  Result := tcb;
  if t^.wkq = nil then
  begin
    t^.wkq := pkt;
    t^.state := t^.state or PKTBIT;
    if t^.pri > tcb^.pri then
      Result := t;
  end
  else
    AppendPacket(pkt, t^.wkq);
end;

function IdleFn(pkt: PPacket): PTask;
var
  t: PTask;
begin
  t := tcb;
  t^.v2 := t^.v2 - 1;
  if t^.v2 = 0 then
    Result := HoldSelf
  else if t^.v1 and 1 = 0 then
  begin
    t^.v1 := (t^.v1 shr 1) and 32767;
    Result := ReleaseTask(I_DEVA);
  end
  else
  begin
    t^.v1 := ((t^.v1 shr 1) and 32767) xor $D008;
    Result := ReleaseTask(I_DEVB);
  end;
end;

function WorkFn(pkt: PPacket): PTask;
var
  t: PTask;
  i: Integer;
begin
  t := tcb;
  if pkt = nil then
  begin
    Result := WaitSelf;
    Exit;
  end;
  t^.v1 := I_HANDLERA + I_HANDLERB - t^.v1;
  pkt^.ident := t^.v1;
  pkt^.a1 := 0;
  for i := 0 to BUFSIZE do
  begin
    t^.v2 := t^.v2 + 1;
    if t^.v2 > 26 then
      t^.v2 := 1;
    pkt^.a2[i] := 64 + t^.v2;
  end;
  Result := QPkt(pkt);
end;

function HandlerFn(pkt: PPacket): PTask;
var
  t: PTask;
  workPkt, devPkt: PPacket;
  n: Integer;
begin
  t := tcb;
  if pkt <> nil then
    case pkt^.kind of
      K_WORK: AppendPacket(pkt, t^.p1);
    else
      AppendPacket(pkt, t^.p2);
    end;
  if t^.p1 <> nil then
  begin
    workPkt := t^.p1;
    n := workPkt^.a1;
    if n > BUFSIZE then
    begin
      t^.p1 := workPkt^.link;
      Result := QPkt(workPkt);
      Exit;
    end;
    if t^.p2 <> nil then
    begin
      devPkt := t^.p2;
      t^.p2 := devPkt^.link;
      devPkt^.a1 := workPkt^.a2[n];
      workPkt^.a1 := n + 1;
      Result := QPkt(devPkt);
      Exit;
    end;
  end;
  Result := WaitSelf;
end;

function DevFn(pkt: PPacket): PTask;
var
  t: PTask;
begin
  t := tcb;
  if pkt = nil then
  begin
    if t^.p1 = nil then
    begin
      Result := WaitSelf;
      Exit;
    end;
    pkt := t^.p1;
    t^.p1 := nil;
    Result := QPkt(pkt);
  end
  else
  begin
    t^.p1 := pkt;
    t^.v1 := t^.v1 + pkt^.a1;
    Result := HoldSelf;
  end;
end;

procedure Schedule;
var
  pkt: PPacket;
begin
  while tcb <> nil do
  begin
    pkt := nil;
    case tcb^.state of
      S_WAITPKT:
        begin
          pkt := tcb^.wkq;
          tcb^.wkq := pkt^.link;
          if tcb^.wkq = nil then
            tcb^.state := S_RUN
          else
            tcb^.state := S_RUNPKT;
          tcb := tcb^.fn(pkt);
        end;
      S_RUN, S_RUNPKT:
        tcb := tcb^.fn(pkt);
      S_WAIT, S_HOLD, S_HOLDPKT, S_HOLDWAIT, S_HOLDWAITPKT:
        tcb := tcb^.link;
    else
      Exit;
    end;
  end;
end;

procedure RunOnce(out q, h, chars: Integer);
var
  wkq: PPacket;
  t: PTask;
  i: Integer;
begin
  for i := 0 to 10 do
    taskTab[i] := nil;
  taskList := nil;
  packetCount := 0;
  qpktCount := 0;
  holdCount := 0;
  CreateTask(I_IDLE, 0, nil, S_RUN, @IdleFn, 1, COUNT);
  wkq := NewPacket(nil, 0, K_WORK);
  wkq := NewPacket(wkq, 0, K_WORK);
  CreateTask(I_WORK, 1000, wkq, S_WAITPKT, @WorkFn, I_HANDLERA, 0);
  wkq := NewPacket(nil, I_DEVA, K_DEV);
  wkq := NewPacket(wkq, I_DEVA, K_DEV);
  wkq := NewPacket(wkq, I_DEVA, K_DEV);
  CreateTask(I_HANDLERA, 2000, wkq, S_WAITPKT, @HandlerFn, 0, 0);
  wkq := NewPacket(nil, I_DEVB, K_DEV);
  wkq := NewPacket(wkq, I_DEVB, K_DEV);
  wkq := NewPacket(wkq, I_DEVB, K_DEV);
  CreateTask(I_HANDLERB, 3000, wkq, S_WAITPKT, @HandlerFn, 0, 0);
  CreateTask(I_DEVA, 4000, nil, S_WAIT, @DevFn, 0, 0);
  CreateTask(I_DEVB, 5000, nil, S_WAIT, @DevFn, 0, 0);
  tcb := taskList;
  Schedule;
  q := qpktCount;
  h := holdCount;
  chars := taskTab[I_DEVA]^.v1 + taskTab[I_DEVB]^.v1;
  while taskList <> nil do
  begin
    t := taskList^.link;
    Dispose(taskList);
    taskList := t;
  end;
  for i := 0 to packetCount - 1 do
    Dispose(packets[i]);
end;

var
  rnd, q, h, chars, totalQ, totalH: Integer;
begin
  totalQ := 0;
  totalH := 0;
  for rnd := 1 to ROUNDS do
  begin
    RunOnce(q, h, chars);
    totalQ := totalQ + q;
    totalH := totalH + h;
  end;
  WriteLn(Format('qpkt %d hold %d chars %d', [q, h, chars]));
  WriteLn(Format('total qpkt %d hold %d', [totalQ, totalH]));
end.
