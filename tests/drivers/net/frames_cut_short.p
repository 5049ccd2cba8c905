program frames_cut_short;
{ Size-prefixed frames against a peer that closes, one connection a case:
  a frame the close cuts short is never returned, whole or in part, and no
  part of it is read as frames of its own; the read gives empty and the
  connection ends, so a loop on Connected ends.  Whole frames before the
  close come as they are, on both sides of the 250-byte mark, and a frame
  whose time limit passes before its rest comes is not lost. }
uses sockets;
const
  Cases: array[1..11] of String = [
    'size 32, 12 bytes of it', 'size 1000, 12 bytes of it',
    'size 250, 249 bytes of it', 'size 251, 250 bytes of it',
    'size 250, whole', 'size 251, whole',
    'frame, then 3 bytes of a size', '1 byte of a size',
    'frame, then one cut short',
    'time limit passes, then the rest', 'time limit passes, then the close'];
var
  i: Integer;

function Shown(const F: String): String;
var
  j: Integer;
begin
  if Length(F) <= 16 then
  begin
    Result := '[' + F + ']';
    Exit;
  end;
  Result := '[' + IntToStr(Length(F)) + ' x ' + F[1] + ']';
  for j := 2 to Length(F) do
    if F[j] <> F[1] then Result := '[' + IntToStr(Length(F)) + ' bytes, mixed]';
end;

procedure RunCase(const Name: String);
var
  S: TQJSock;
  f, got: String;
  k: Integer;
begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  got := '';
  k := 0;
  // Bounded: a loop on Connected that would not end shows as connected.
  while S.Connected and (k < 12) do
  begin
    f := S.ReadWithSize(5000);
    if f <> '' then got := got + Shown(f);
    Inc(k);
  end;
  WriteLn(Name, ': frames ', got, ', connected ', S.Connected);
  S.Free;
end;

begin
  for i := 1 to 11 do RunCase(Cases[i]);
end.
