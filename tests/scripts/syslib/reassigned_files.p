{ A file variable assigned again does not pile up file objects: the closed
  object it still holds goes then.  A copy that was used through keeps
  reaching its file; a copy of an object that went is refused as never
  assigned (code 102) and never reaches a file assigned after it.  A
  routine's local starts cleared on every call: its object of the call
  before stays (a copy of it still reads and writes), as does the object
  of a variable in an array that grew and moved while storage it left is
  assigned again. }
var
  T, Kept, Stale: TextFile;
  A, C: array of TextFile;
  B: File;
  I, N, Got: Integer;

procedure Log(const S: String; Copy: Boolean);
var F: TextFile;
begin
  AssignText(F, 'log.txt');
  Append(F);
  if IOResult <> 0 then Rewrite(F);
  WriteLnText(F, S);
  CloseText(F);
  if Copy then Stale := F;
end;

begin
  for I := 1 to 3 do Log('line ' + IntToStr(I), I = 2);
  Reset(Stale);
  WriteLn('copy of an earlier call''s local: ', IOResult, ' ', ReadLnText(Stale));
  CloseText(Stale);

  SetLength(A, 1);
  AssignText(A[0], 'moved.txt');
  Rewrite(A[0]);
  WriteLnText(A[0], 'moved');
  CloseText(A[0]);
  SetLength(A, 200);
  SetLength(C, 1);
  AssignText(C[0], 'other.txt');
  Reset(A[0]);
  WriteLn('grown array''s file: ', IOResult, ' ', ReadLnText(A[0]));
  CloseText(A[0]);

  AssignText(T, 'a.txt');
  Rewrite(T);
  WriteLnText(T, 'a');
  CloseText(T);
  Kept := T;
  Reset(Kept);
  CloseText(Kept);
  AssignText(T, 'b.txt');
  Rewrite(T);
  WriteLnText(T, 'b');
  CloseText(T);
  Stale := T;
  AssignText(T, 'c.txt');
  Reset(Kept);
  WriteLn('used copy reads ', ReadLnText(Kept));
  CloseText(Kept);
  Reset(Stale);
  WriteLn('copy of the reassigned variable''s object: ', IOResult);

  for I := 1 to 1000 do
  begin
    AssignFile(B, 'b.txt');
    Reset(B, 1);
    BlockRead(B, N, 1, Got);
    CloseFile(B);
  end;
  WriteLn('read ', Got, ' ', Chr(N and 255));

  AssignText(T, 'log.txt');
  Reset(T);
  while not EndOfText(T) do WriteLn(ReadLnText(T));
  CloseText(T);
end.
