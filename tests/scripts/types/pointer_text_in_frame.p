program pointer_text_in_frame;
{ The text of a pointer passed by value through routines whose frames
  start with 1, 2 and 4 bytes of other parameters: the pointer lies at an
  address that is not a multiple of 8 in some of them, nil and not nil. }
type
  TIntRef = ^Integer;

function Show(p: Pointer): string;
begin
  Result := ToString(p);
end;

function ShowTyped(p: TIntRef): string;
begin
  Result := ToString(p);
end;

function ViaByte(b: Byte; p: Pointer): string;
begin
  Result := Copy(Show(p), b, 255);
end;

function ViaWord(w: Word; p: Pointer): string;
begin
  Result := Copy(Show(p), w, 255);
end;

function ViaInteger(i: Integer; p: Pointer): string;
begin
  Result := Copy(Show(p), i, 255);
end;

function ViaByteTyped(b: Byte; p: TIntRef): string;
begin
  Result := Copy(ShowTyped(p), b, 255);
end;

var
  i: Integer;
  p: Pointer;
begin
  i := 7;
  p := @i;
  WriteLn(ViaByte(1, nil), ' ', ViaWord(1, nil), ' ', ViaInteger(1, nil), ' ', Show(nil) = Show(nil));
  WriteLn(ViaByte(1, p) = ToString(p), ' ', ViaWord(1, p) = ToString(p), ' ', ViaInteger(1, p) = ToString(p));
  WriteLn(ViaByteTyped(1, @i) = ShowTyped(@i), ' ', Pos('(7)', ViaByteTyped(1, @i)) > 0);
end.
