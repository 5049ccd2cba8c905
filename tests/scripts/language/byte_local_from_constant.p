program byte_local_from_constant;
{ Character and byte locals set from literals, typed constants and globals:
  every value of the byte, the old contents of the local overwritten, the
  bytes around it untouched. }
const
  Last: Byte = 255;
  Letter: Char = 'z';
var
  gc: Char;
  gb: Byte;
  i: Integer;

procedure Show(const Tag: string; c: Char; b: Byte);
begin
  WriteLn(Tag, ' ', Ord(c), ' ', b);
end;

procedure Fill(Round: Integer);
var
  before: Integer;
  c: Char;
  b: Byte;
  after: Integer;
begin
  before := -1; after := -1;
  c := #255; b := 255;
  Show('start', c, b);
  c := #0; b := 0;
  Show('zero', c, b);
  c := 'A'; b := 128;
  Show('literal', c, b);
  c := Letter; b := Last;
  Show('typed', c, b);
  c := gc; b := gb;
  Show('global', c, b);
  WriteLn('around ', before, ' ', after, ' round ', Round);
end;

begin
  gc := #1; gb := 127;
  for i := 1 to 2 do
  begin
    Fill(i);
    gc := #254; gb := 1;
  end;
end.
