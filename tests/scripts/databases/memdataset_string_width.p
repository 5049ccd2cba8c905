// String fields defined with size 0 take the default width; a saved file
// carries that width, so their values load back whole.  A file that says
// size 0 (as files saved by earlier versions do) still loads.
uses databases;

procedure Show(const Title: string; var D: TMemDataset);
var i: longint; f: TField;
begin
  WriteLn(Title);
  D.First;
  while not D.getEOF do begin
    for i := 0 to D.getFieldCount - 1 do begin
      f := D.getFields(i);
      if f.getIsNull then
        WriteLn('  ', f.getFieldName, ' size ', f.getSize, ' null')
      else
        WriteLn('  ', f.getFieldName, ' size ', f.getSize, ' [', f.getAsString, ']');
    end;
    D.Next;
  end;
end;

var m, m2, old: TMemDataset; fd: TFieldDefs; f: TField; i: longint;
begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('S0', ftString, 0);
  fd.Add('W0', ftWideString, 0);
  fd.Add('FC', ftFixedChar, 0);
  fd.Add('S5', ftString, 5);
  m.CreateTable; m.Open;
  m.Append;
  for i := 0 to 3 do begin f := m.getFields(i); f.setAsString('hello world'); end;
  m.Post;
  m.Append;
  for i := 0 to 2 do begin f := m.getFields(i); f.setAsString('twenty characters!!!'); end;
  m.Post;
  m.Append;
  f := m.getFields(0); f.setAsString('x');
  m.Post;
  Show('saved', m);
  m.SaveToFile('width.dat');
  m2.Init(nil);
  m2.LoadFromFile('width.dat');
  Show('loaded', m2);
  old.Init(nil);
  old.LoadFromFile('sizezero.dat');
  Show('size 0 in the file', old);
  m.Free; m2.Free; old.Free;
end.
