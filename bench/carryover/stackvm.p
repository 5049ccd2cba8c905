program stackvm;
{ A small stack machine: two programs are assembled into an array of
  instructions (with labels patched after) and run by an interpreter loop
  with a case over the opcodes.  The first counts and sums the primes
  below PRIME_LIMIT by trial division, the second sums the Collatz
  sequence lengths of 1..COLLATZ_LIMIT.  Each run prints its results and
  the number of instructions executed. }
uses strings;

const
  PRIME_LIMIT = 20000;
  COLLATZ_LIMIT = 5000;
  MAX_LABELS = 32;

type
  TOp = (opPush, opLoad, opStore, opAdd, opSub, opMul, opDiv, opMod,
    opLt, opLe, opEq, opJmp, opJz, opJnz, opPrint, opHalt);
  TInstr = record
    op: TOp;
    arg: Integer;
  end;

var
  code: array of TInstr;
  codeLen: Integer;
  labels: array[0..MAX_LABELS - 1] of Integer;

procedure Emit(op: TOp; arg: Integer);
begin
  if codeLen = Length(code) then
    SetLength(code, 2 * codeLen + 16);
  code[codeLen].op := op;
  code[codeLen].arg := arg;
  codeLen := codeLen + 1;
end;

procedure EmitOp(op: TOp);
begin
  Emit(op, 0);
end;

procedure Mark(l: Integer);
begin
  labels[l] := codeLen;
end;

procedure ClearCode;
begin
  SetLength(code, 0);
  codeLen := 0;
end;

{ jump arguments hold label numbers until now }
procedure Patch;
var
  i: Integer;
begin
  for i := 0 to codeLen - 1 do
    if code[i].op in [opJmp, opJz, opJnz] then
      code[i].arg := labels[code[i].arg];
end;

function Run: Int64;
var
  stack: array[0..63] of Integer;
  mem: array[0..15] of Integer;
  sp, pc, a, b: Integer;
  count: Int64;
  instr: TInstr;
begin
  for a := 0 to 15 do
    mem[a] := 0;
  sp := 0;
  pc := 0;
  count := 0;
  while True do
  begin
    instr := code[pc];
    pc := pc + 1;
    count := count + 1;
    case instr.op of
      opPush:
        begin
          stack[sp] := instr.arg;
          sp := sp + 1;
        end;
      opLoad:
        begin
          stack[sp] := mem[instr.arg];
          sp := sp + 1;
        end;
      opStore:
        begin
          sp := sp - 1;
          mem[instr.arg] := stack[sp];
        end;
      opAdd, opSub, opMul, opDiv, opMod, opLt, opLe, opEq:
        begin
          sp := sp - 1;
          b := stack[sp];
          a := stack[sp - 1];
          case instr.op of
            opAdd: a := a + b;
            opSub: a := a - b;
            opMul: a := a * b;
            opDiv: a := a div b;
            opMod: a := a mod b;
            opLt: if a < b then a := 1 else a := 0;
            opLe: if a <= b then a := 1 else a := 0;
            opEq: if a = b then a := 1 else a := 0;
          end;
          stack[sp - 1] := a;
        end;
      opJmp:
        pc := instr.arg;
      opJz:
        begin
          sp := sp - 1;
          if stack[sp] = 0 then
            pc := instr.arg;
        end;
      opJnz:
        begin
          sp := sp - 1;
          if stack[sp] <> 0 then
            pc := instr.arg;
        end;
      opPrint:
        begin
          sp := sp - 1;
          WriteLn('  ', stack[sp]);
        end;
      opHalt:
        Break;
    end;
  end;
  Result := count;
end;

procedure AssemblePrimes;
begin
  { mem: 0 n, 1 d, 2 prime flag, 3 count, 4 sum }
  ClearCode;
  Emit(opPush, 2); Emit(opStore, 0);
  Mark(0);
  Emit(opLoad, 0); Emit(opPush, PRIME_LIMIT); EmitOp(opLt); Emit(opJz, 9);
  Emit(opPush, 2); Emit(opStore, 1);
  Emit(opPush, 1); Emit(opStore, 2);
  Mark(1);
  Emit(opLoad, 1); Emit(opLoad, 1); EmitOp(opMul); Emit(opLoad, 0); EmitOp(opLe); Emit(opJz, 3);
  Emit(opLoad, 0); Emit(opLoad, 1); EmitOp(opMod); Emit(opJnz, 2);
  Emit(opPush, 0); Emit(opStore, 2); Emit(opJmp, 3);
  Mark(2);
  Emit(opLoad, 1); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 1); Emit(opJmp, 1);
  Mark(3);
  Emit(opLoad, 2); Emit(opJz, 4);
  Emit(opLoad, 3); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 3);
  Emit(opLoad, 4); Emit(opLoad, 0); EmitOp(opAdd); Emit(opStore, 4);
  Mark(4);
  Emit(opLoad, 0); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 0); Emit(opJmp, 0);
  Mark(9);
  Emit(opLoad, 3); EmitOp(opPrint);
  Emit(opLoad, 4); EmitOp(opPrint);
  EmitOp(opHalt);
  Patch;
end;

procedure AssembleCollatz;
begin
  { mem: 0 start, 1 x, 2 steps total, 3 longest, 4 its start, 5 steps }
  ClearCode;
  Emit(opPush, 1); Emit(opStore, 0);
  Mark(0);
  Emit(opLoad, 0); Emit(opPush, COLLATZ_LIMIT); EmitOp(opLe); Emit(opJz, 9);
  Emit(opLoad, 0); Emit(opStore, 1);
  Emit(opPush, 0); Emit(opStore, 5);
  Mark(1);
  Emit(opLoad, 1); Emit(opPush, 1); EmitOp(opEq); Emit(opJnz, 4);
  Emit(opLoad, 1); Emit(opPush, 2); EmitOp(opMod); Emit(opJz, 2);
  Emit(opLoad, 1); Emit(opPush, 3); EmitOp(opMul); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 1);
  Emit(opJmp, 3);
  Mark(2);
  Emit(opLoad, 1); Emit(opPush, 2); EmitOp(opDiv); Emit(opStore, 1);
  Mark(3);
  Emit(opLoad, 5); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 5);
  Emit(opJmp, 1);
  Mark(4);
  Emit(opLoad, 2); Emit(opLoad, 5); EmitOp(opAdd); Emit(opStore, 2);
  Emit(opLoad, 3); Emit(opLoad, 5); EmitOp(opLt); Emit(opJz, 5);
  Emit(opLoad, 5); Emit(opStore, 3);
  Emit(opLoad, 0); Emit(opStore, 4);
  Mark(5);
  Emit(opLoad, 0); Emit(opPush, 1); EmitOp(opAdd); Emit(opStore, 0); Emit(opJmp, 0);
  Mark(9);
  Emit(opLoad, 2); EmitOp(opPrint);
  Emit(opLoad, 3); EmitOp(opPrint);
  Emit(opLoad, 4); EmitOp(opPrint);
  EmitOp(opHalt);
  Patch;
end;

var
  executed: Int64;
begin
  AssemblePrimes;
  WriteLn(Format('primes below %d (%d instructions):', [PRIME_LIMIT, codeLen]));
  executed := Run;
  WriteLn(Format('  executed %d', [executed]));
  AssembleCollatz;
  WriteLn(Format('collatz up to %d (%d instructions):', [COLLATZ_LIMIT, codeLen]));
  executed := Run;
  WriteLn(Format('  executed %d', [executed]));
end.
