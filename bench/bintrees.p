program bintrees;
{ binary-trees: many short-lived binary trees of every depth up to MAX_DEPTH
  beside one long-lived tree; each is walked to count its nodes, and freed. }
uses strings;

const
  MAX_DEPTH = 14;
  MIN_DEPTH = 4;

type
  PNode = ^TNode;
  TNode = record
    left, right: PNode;
  end;

function BottomUp(depth: Integer): PNode;
begin
  New(Result);
  if depth > 0 then
  begin
    Result^.left := BottomUp(depth - 1);
    Result^.right := BottomUp(depth - 1);
  end
  else
  begin
    Result^.left := nil;
    Result^.right := nil;
  end;
end;

function Check(node: PNode): Integer;
begin
  if node^.left = nil then
    Result := 1
  else
    Result := 1 + Check(node^.left) + Check(node^.right);
end;

procedure FreeTree(node: PNode);
begin
  if node^.left <> nil then
  begin
    FreeTree(node^.left);
    FreeTree(node^.right);
  end;
  Dispose(node);
end;

var
  tree, longLived: PNode;
  stretch, depth, iterations, total, i: Integer;
begin
  stretch := MAX_DEPTH + 1;
  tree := BottomUp(stretch);
  WriteLn(Format('stretch tree of depth %d check: %d', [stretch, Check(tree)]));
  FreeTree(tree);

  longLived := BottomUp(MAX_DEPTH);
  depth := MIN_DEPTH;
  while depth <= MAX_DEPTH do
  begin
    iterations := 1 shl (MAX_DEPTH - depth + MIN_DEPTH);
    total := 0;
    for i := 1 to iterations do
    begin
      tree := BottomUp(depth);
      total := total + Check(tree);
      FreeTree(tree);
    end;
    WriteLn(Format('%d trees of depth %d check: %d', [iterations, depth, total]));
    depth := depth + 2;
  end;
  WriteLn(Format('long lived tree of depth %d check: %d', [MAX_DEPTH, Check(longLived)]));
  FreeTree(longLived);
end.
