program calc;
{ A calculator: a long program of assignments (x = 3 * (y + 41) % 7;) is
  generated from a linear congruential generator, then tokenized and run by
  a recursive-descent evaluator over 64-bit integers with 26 variables. }
uses strings;

const
  STATEMENTS = 60000;
  IM = 139968;
  IA = 3877;
  IC = 29573;

  T_END = 0;
  T_NUM = 1;
  T_NAME = 2;
  T_OP = 3;

var
  seed: Integer;
  src: string;
  cur, tok: Integer;
  tokNum: Int64;
  tokText: string;
  variables: array[0..25] of Int64;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed * n div IM;
end;

{ --- the generator --- }

procedure GenExpr(var s: string; depth: Integer); forward;

procedure GenFactor(var s: string; depth: Integer);
var
  r: Integer;
begin
  r := Pick(10);
  if (r < 2) and (depth = 0) then
  begin
    s := s + '(';
    GenExpr(s, depth + 1);
    s := s + ')';
  end
  else if r < 5 then
    s := s + Chr(97 + Pick(26))
  else
    s := s + IntToStr(Pick(1000));
end;

procedure GenTerm(var s: string; depth: Integer);
var
  op: Char;
begin
  GenFactor(s, depth);
  if Pick(2) = 1 then
  begin
    op := '*/%'[Pick(3) + 1];
    s := s + ' ' + op + ' ';
    if op = '*' then
      GenFactor(s, depth)
    else
      s := s + IntToStr(Pick(99) + 1);
  end;
end;

procedure GenExpr(var s: string; depth: Integer);
var
  terms, t: Integer;
begin
  terms := 1 + Pick(3);
  for t := 0 to terms - 1 do
  begin
    if t > 0 then
      s := s + ' ' + '+-'[Pick(2) + 1] + ' ';
    GenTerm(s, depth);
  end;
end;

function Generate(count: Integer): string;
var
  i: Integer;
  line: string;
begin
  Result := '';
  for i := 1 to count do
  begin
    line := Chr(97 + Pick(26)) + ' = ';
    GenExpr(line, 0);
    Result := Result + line + ';' + #10;
  end;
end;

{ --- the tokenizer --- }

procedure NextToken;
var
  n, start: Integer;
  c: Char;
begin
  n := Length(src);
  while (cur <= n) and ((src[cur] = ' ') or (src[cur] = #10)) do
    cur := cur + 1;
  if cur > n then
  begin
    tok := T_END;
    Exit;
  end;
  c := src[cur];
  if (c >= '0') and (c <= '9') then
  begin
    tokNum := 0;
    while (cur <= n) and (src[cur] >= '0') and (src[cur] <= '9') do
    begin
      tokNum := tokNum * 10 + Ord(src[cur]) - 48;
      cur := cur + 1;
    end;
    tok := T_NUM;
  end
  else if (c >= 'a') and (c <= 'z') then
  begin
    start := cur;
    while (cur <= n) and (src[cur] >= 'a') and (src[cur] <= 'z') do
      cur := cur + 1;
    tok := T_NAME;
    tokText := Copy(src, start, cur - start);
  end
  else
  begin
    tok := T_OP;
    tokText := c;
    cur := cur + 1;
  end;
end;

procedure Expect(const op: string);
begin
  if (tok <> T_OP) or (tokText <> op) then
    RaiseException('expected ' + op + ' at ' + IntToStr(cur));
  NextToken;
end;

{ --- the evaluator --- }

function ParseExpr: Int64; forward;

function ParseFactor: Int64;
begin
  if tok = T_NUM then
  begin
    Result := tokNum;
    NextToken;
  end
  else if tok = T_NAME then
  begin
    Result := variables[Ord(tokText[1]) - 97];
    NextToken;
  end
  else
  begin
    Expect('(');
    Result := ParseExpr;
    Expect(')');
  end;
end;

function ParseTerm: Int64;
var
  op: string;
  r: Int64;
begin
  Result := ParseFactor;
  while (tok = T_OP) and ((tokText = '*') or (tokText = '/') or (tokText = '%')) do
  begin
    op := tokText;
    NextToken;
    r := ParseFactor;
    if op = '*' then
      Result := Result * r
    else if op = '/' then
      Result := Result div r
    else
      Result := Result mod r;
  end;
end;

function ParseExpr: Int64;
var
  op: string;
  r: Int64;
begin
  Result := ParseTerm;
  while (tok = T_OP) and ((tokText = '+') or (tokText = '-')) do
  begin
    op := tokText;
    NextToken;
    r := ParseTerm;
    if op = '+' then
      Result := Result + r
    else
      Result := Result - r;
  end;
end;

var
  name, line: string;
  value, total, v: Int64;
  count, i: Integer;
begin
  seed := 42;
  src := Generate(STATEMENTS);
  for i := 0 to 25 do
    variables[i] := 0;
  cur := 1;
  NextToken;
  count := 0;
  total := 0;
  while tok <> T_END do
  begin
    name := tokText;
    NextToken;
    Expect('=');
    value := ParseExpr;
    Expect(';');
    v := value mod 1000;
    if v < 0 then
      v := v + 1000;
    variables[Ord(name[1]) - 97] := v;
    total := total + value;
    count := count + 1;
  end;
  WriteLn(Format('%d statements, %d characters', [count, Length(src)]));
  WriteLn(Format('sum %d', [total]));
  line := IntToStr(variables[0]);
  for i := 1 to 25 do
    line := line + ' ' + IntToStr(variables[i]);
  WriteLn(line);
end.
