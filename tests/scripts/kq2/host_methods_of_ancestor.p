program host_methods_of_ancestor;
{ Routines the script declares for Pointer, and for the file types, which
  are Pointer, before Chain's own methods of those names are first used:
  Chain keeps its Store and Retrieve overloads as if they had been there
  from the start, the script's routines serve the script's own values, and
  a name Chain does not have is still reached through it. }
procedure TextFile.Store(Name: String; Val: Integer);
begin
  WriteLn('text file ', Name, ' ', Val);
end;

procedure File.Retrieve(Name: String; var Val: Integer);
begin
  Val := Length(Name);
end;

procedure Pointer.Tally(Name: String; A, B: Integer);
begin
  WriteLn('tally ', Name, ' ', A + B);
end;

var
  t: TextFile;
  f: File;
  p: Pointer;
  i: Integer;
begin
  Chain.Store('n', 42);
  Chain.Retrieve('n', i);
  WriteLn('chain ', i, ' ', Chain.ReadLongint('n'));
  t.Store('t', 1);
  p.Store('p', 2);
  f.Retrieve('four', i);
  WriteLn('file ', i);
  Chain.Tally('c', 1, 2);
end.
