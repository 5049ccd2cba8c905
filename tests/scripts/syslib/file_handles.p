var t: TextFile; f: File; p: Pointer; n: Int64;
begin
  { File and TextFile are both pointers to a script: a handle of the wrong
    kind, or any other pointer value, is a file that was never assigned. }
  AssignText(t, 'never_made.txt');
  Rewrite(t, 1);
  WriteLn(IOResult);
  try n := FileSize(t); except WriteLn('FileSize of a text file refused'); end;
  try CloseFile(t); except WriteLn('CloseFile of a text file refused'); end;
  p := Pointer(12345);
  f := p;
  Reset(f, 1);
  WriteLn(IOResult);
  WriteText(f, 'x');
  WriteLn(IOResult);
  CloseFile(f);
end.
