program knights;
{ Knight's tours on a 5x5 board: a recursive backtracking search counts
  every open tour from a corner and keeps the first tour found; a
  subset-sum search then counts the ways to pick numbers of a generated
  list that add up to given totals. }
uses strings;

const
  N = 5;
  M = 26;
  DX: array[1..8] of Integer = [1, 2, 2, 1, -1, -2, -2, -1];
  DY: array[1..8] of Integer = [2, 1, -1, -2, -2, -1, 1, 2];
  IM = 139968;
  IA = 3877;
  IC = 29573;

type
  TBoard = array[0..N * N - 1] of Integer;

var
  firstTour: TBoard;
  haveFirst: Boolean;

procedure Tour(var board: TBoard; x, y, move: Integer; var count, nodes: Integer);
var
  k, nx, ny: Integer;
begin
  board[y * N + x] := move;
  nodes := nodes + 1;
  if move = N * N then
  begin
    count := count + 1;
    if not haveFirst then
    begin
      firstTour := board;
      haveFirst := True;
    end;
  end
  else
    for k := 1 to 8 do
    begin
      nx := x + DX[k];
      ny := y + DY[k];
      if (nx >= 0) and (nx < N) and (ny >= 0) and (ny < N) and (board[ny * N + nx] = 0) then
        Tour(board, nx, ny, move + 1, count, nodes);
    end;
  board[y * N + x] := 0;
end;

var
  seed: Integer;
  items: array[1..M] of Integer;
  rest: array[1..M + 1] of Integer;
  chosen: array[1..M] of Integer;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed * n div IM;
end;

procedure Subsets(i, remaining, picked: Integer; var count, nodes: Integer; var example: string);
var
  j: Integer;
begin
  nodes := nodes + 1;
  if remaining = 0 then
  begin
    count := count + 1;
    if example = '' then
      for j := 1 to picked do
      begin
        if j > 1 then
          example := example + '+';
        example := example + IntToStr(chosen[j]);
      end;
    Exit;
  end;
  if (i > M) or (rest[i] < remaining) then
    Exit;
  if items[i] <= remaining then
  begin
    chosen[picked + 1] := items[i];
    Subsets(i + 1, remaining - items[i], picked + 1, count, nodes, example);
  end;
  Subsets(i + 1, remaining, picked, count, nodes, example);
end;

var
  board: TBoard;
  i, j, x, y, t, count, nodes, target: Integer;
  line, numbers, example: string;
begin
  for i := 0 to N * N - 1 do
    board[i] := 0;
  count := 0;
  nodes := 0;
  haveFirst := False;
  Tour(board, 0, 0, 1, count, nodes);
  WriteLn(Format('from %d,%d: %d tours, %d positions tried', [0, 0, count, nodes]));
  if haveFirst then
    for y := 0 to N - 1 do
    begin
      line := ' ';
      for x := 0 to N - 1 do
        line := line + Format(' %2d', [firstTour[y * N + x]]);
      WriteLn(line);
    end;

  seed := 5;
  for i := 1 to M do
    items[i] := 1 + Pick(90);
  { the larger numbers firstTour, so that the search fails early }
  for i := 2 to M do
  begin
    t := items[i];
    j := i - 1;
    while (j >= 1) and (items[j] < t) do
    begin
      items[j + 1] := items[j];
      j := j - 1;
    end;
    items[j + 1] := t;
  end;
  rest[M + 1] := 0;
  for i := M downto 1 do
    rest[i] := rest[i + 1] + items[i];
  numbers := '';
  for i := 1 to M do
  begin
    if i > 1 then
      numbers := numbers + ' ';
    numbers := numbers + IntToStr(items[i]);
  end;
  WriteLn('numbers: ', numbers);
  target := 100;
  while target <= 400 do
  begin
    count := 0;
    nodes := 0;
    example := '';
    Subsets(1, target, 0, count, nodes, example);
    WriteLn(Format('sum %d: %d subsets, %d calls, first %s', [target, count, nodes, example]));
    target := target + 150;
  end;
end.
