{ A routine called in a statement may resize the array, or replace the
  string, whose element the statement names: the element is found after
  the call (an assignment's target), or read before it (an operand left of
  the call), never through where it lay before the call. }
type
  TNode = record
    key: Integer;
    left, right: Integer;
  end;
  TRec = record
    name: string;
    n: Integer;
  end;

var
  a: array of Integer;
  sa: array of string;
  recs: array of TRec;
  nodes: array of TNode;
  s, t: string;
  i, root: Integer;

function Grow: Integer;
begin
  SetLength(a, 1000);
  Result := 42;
end;

function GrowS: string;
begin
  SetLength(sa, 1000);
  Result := 'grown';
end;

function ChangeS: Char;
begin
  s := 'completely different and longer';
  Result := 'Z';
end;

function AddRec(const nm: string): Integer;
begin
  SetLength(recs, Length(recs) + 1);
  recs[High(recs)].name := nm;
  Result := High(recs);
end;

{ A tree kept in an array that grows as nodes are added. }
function AddNode(k: Integer): Integer;
begin
  SetLength(nodes, Length(nodes) + 1);
  nodes[High(nodes)].key := k;
  nodes[High(nodes)].left := -1;
  nodes[High(nodes)].right := -1;
  Result := High(nodes);
end;

procedure Insert(at, k: Integer);
begin
  if k < nodes[at].key then
  begin
    if nodes[at].left < 0 then nodes[at].left := AddNode(k)
    else Insert(nodes[at].left, k);
  end
  else
  begin
    if nodes[at].right < 0 then nodes[at].right := AddNode(k)
    else Insert(nodes[at].right, k);
  end;
end;

procedure Walk(at: Integer);
begin
  if at < 0 then Exit;
  Walk(nodes[at].left);
  Write(nodes[at].key, ' ');
  Walk(nodes[at].right);
end;

begin
  SetLength(a, 2);
  a[0] := Grow;
  WriteLn(a[0], ' ', Length(a));
  SetLength(a, 2);
  a[0] := 1;
  a[1] := a[0] + Grow;
  WriteLn(a[1], ' ', Length(a));
  SetLength(a, 2);
  a[1] += Grow;
  WriteLn(a[1], ' ', Length(a));
  SetLength(sa, 2);
  sa[1] := GrowS;
  WriteLn(sa[1], ' ', Length(sa));
  s := 'abc';
  s[2] := ChangeS;
  WriteLn(s);
  s := 'abc';
  t := s[1] + ChangeS;
  WriteLn(t);
  AddRec('first');
  recs[0].name := recs[0].name + '/' + IntToStr(AddRec('second'));
  WriteLn(recs[0].name, ' ', recs[1].name);
  root := AddNode(50);
  for i := 1 to 20 do
    Insert(root, (i * 37) mod 101);
  Walk(root);
  WriteLn;
end.
