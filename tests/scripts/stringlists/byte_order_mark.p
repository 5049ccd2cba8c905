program byte_order_mark;
{ A UTF-8 byte order mark at the start of a file or stream is not part of
  the first line: LoadFromFile and LoadFromStream leave it out.  A mark
  anywhere else is text, and SaveToFile writes the lines alone. }
uses strings, streams;

var
  L: TStringList;
  F: TFileStream;
  S: TStringStream;

procedure Show(const Title: string);
var i: Integer;
begin
  Write('  ', Title, ': ', L.getCount, ' lines');
  for i := 0 to L.getCount - 1 do Write(' [', L.getStrings(i), '] (', Length(L.getStrings(i)), ')');
  WriteLn;
end;

begin
  L.Init;
  WriteLn('LoadFromFile');
  L.LoadFromFile('marked.txt'); Show('marked');
  WriteLn('  IndexOf first: ', L.IndexOf('first'));
  L.LoadFromFile('only_mark.txt'); Show('only the mark');
  L.LoadFromFile('inner_mark.txt'); Show('mark on line 2');

  WriteLn('LoadFromStream');
  F.Init('marked.txt', fmOpenRead);
  L.LoadFromStream(F); Show('file stream');
  F.Free;
  S.Init(#$EF#$BB#$BF'k=v'#10'x');
  L.LoadFromStream(S); Show('string stream');
  WriteLn('  Values k: [', L.getValues('k'), ']');
  { read from the stream's position: the mark is where that text starts }
  S.Init('ab'#$EF#$BB#$BF'c');
  S.Seek(2, 0);
  L.LoadFromStream(S); Show('from position 2');
  S.Free;

  WriteLn('saved again');
  L.LoadFromFile('marked.txt');
  L.SaveToFile('copy.txt');
  F.Init('copy.txt', fmOpenRead);
  WriteLn('  ', F.getSize, ' bytes');
  F.Free;
  L.Free;
end.
