{ A routine variable's calls are not checked for a buffer that holds
  references, so a stream's Read is not taken as its value: f(t, 16) would
  read raw bytes over the string's reference. }
uses streams;
type
  TReadFn = function(var Buffer; Count: Longint): Longint of object;
var
  S: TStringStream;
  f: TReadFn;
  t: string;
begin
  S.Init('hello world, some text');
  f := @S.Read;
  t := 'abc';
  f(t, 16);
  WriteLn('[', t, ']');
end.
