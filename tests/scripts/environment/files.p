{ Searches, file kinds, whole files, copies and folders over a fixture made
  in a folder of its own under the temporary folder (removed at the end). }
uses environment;
var
  D, S, T: String;
  H, H2: SearchRec;
  R, I: Longint;

procedure Run(const Prog: String; const Args: TStringArray);
begin
  ExecuteEx(Prog, Args);
end;

procedure Kinds(const Name: String);
begin
  WriteLn(Name, ': link ', FileIsSymLink(D + Name), ' dir ', FileIsDirectory(D + Name), ' file ', FileIsFile(D + Name),
    ' exists ', FileExists(D + Name), ' direxists ', DirExists(D + Name), ' ', DirectoryExists(D + Name), ' ',
    PathExists(D + Name));
end;

procedure List(const Mask: Longint);
begin
  Write('mask ', Mask, ':');
  R := FindFirst(D + 'fx/*', Mask, H);
  while R = 0 do
  begin
    Write(' ', SearchRecName(H), '/', SearchRecAttr(H), '/', SearchRecIsDirectory(H));
    R := FindNext(H);
  end;
  WriteLn(' end ', R);
  FindClose(H);
end;

begin
  D := GetTempDir + 'kq2env_' + RawUUID + '/';
  WriteLn('made ', CreateDirEx(D + 'fx/sub'), ' again ', CreateDir(D + 'fx'));
  WriteLn('save ', SaveToFile(D + 'fx/a.txt', 'hello'), ' ', SaveToFile(D + 'fx/b.dat', 'abc'), ' ',
    SaveToFile(D + 'fx/.hid', 'h'));
  Run('/bin/chmod', ['640', D + 'fx/a.txt']);
  Run('/usr/bin/touch', ['-d', '@1000000000', D + 'fx/a.txt']);
  Run('/bin/ln', ['-s', 'a.txt', D + 'fx/ln']);
  Run('/bin/ln', ['-s', 'nothere', D + 'fx/dang']);
  Run('/bin/ln', ['-s', 'fx/sub', D + 'dirlink']);

  // The handle family.
  WriteLn('first ', FindFirst(D + 'fx/*.txt', faAnyFile, H), ' ', SearchRecName(H), ' ', SearchRecSize(H), ' ',
    SearchRecTime(H), ' ', SearchRecAttr(H), ' ', SearchRecIsDirectory(H));
  WriteLn('next ', FindNext(H));
  FindClose(H);
  WriteLn('closed: next ', FindNext(H), ' name [', SearchRecName(H), '] time ', SearchRecTime(H), ' size ',
    SearchRecSize(H), ' attr ', SearchRecAttr(H), ' dir ', SearchRecIsDirectory(H));
  FindClose(H);
  WriteLn('never set: next ', FindNext(H2), ' size ', SearchRecSize(H2));
  WriteLn('none ', FindFirst(D + 'fx/*.none', 511, H));
  FindClose(H);
  WriteLn('missing folder ', FindFirst(D + 'nofolder/*', 511, H));
  FindClose(H);
  List(faAnyFile);
  List(0);
  List(faDirectory);

  // Kinds.
  Kinds('fx/a.txt');
  Kinds('fx/sub');
  Kinds('dirlink');
  Kinds('fx/ln');
  Kinds('fx/dang');
  Kinds('fx/missing');

  // By name.
  WriteLn('size ', FileSize(D + 'fx/*.dat'), ' ', FileSize(D + 'fx/none'), ' time ', FileTime(D + 'fx/a.txt'));
  WriteLn('readlink [', ReadLink(D + 'fx/ln'), '] [', ReadLink(D + 'fx/a.txt'), ']');

  // Whole files.
  S := '';
  for I := 0 to 255 do S := S + Chr(I);
  WriteLn('save all ', SaveToFile(D + 'all.bin', S));
  T := '';
  WriteLn('load all ', LoadFromFile(D + 'all.bin', T), ' ', T = S, ' ', Length(T));
  WriteLn('save nodir ', SaveToFile(D + 'nodir/f', 'x'), ' ', FileExists(D + 'nodir/f'));
  WriteLn('save full ', SaveToFile('/dev/full', 'abc'));
  T := 'keep';
  WriteLn('load missing ', LoadFromFile(D + 'missing', T), ' ', T);
  SaveToFile(D + 'empty', '');
  WriteLn('load empty ', LoadFromFile(D + 'empty', T), ' [', T, ']');
  WriteLn('load folder ', LoadFromFile(D + 'fx', T));

  // Copies.
  WriteLn('copy ', CopyFile(D + 'fx/a.txt', D + 'c.txt'), ' ', FileTime(D + 'c.txt'));
  LoadFromFile(D + 'c.txt', T);
  WriteLn('copied [', T, ']');
  CreateDir(D + 'd');
  WriteLn('into folder ', CopyFile(D + 'fx/a.txt', D + 'd'), ' ', FileTime(D + 'd/a.txt'));
  DeleteFile(D + 'd/a.txt');
  WriteLn('into folder/ ', CopyFile(D + 'fx/a.txt', D + 'd/'), ' ', FileSize(D + 'd/a.txt'));
  WriteLn('onto itself ', CopyFile(D + 'fx/a.txt', D + 'fx/a.txt'), ' ', CopyFile(D + 'fx/a.txt', D + 'fx'), ' ',
    FileSize(D + 'fx/a.txt'));
  try
    CopyFile(D + 'fx/none', D + 'x');
    WriteLn('no error');
  except
    WriteLn('missing source raises');
  end;
  try
    CopyFile(D + 'fx/a.txt', D + 'nodir/x');
    WriteLn('no error');
  except
    WriteLn('missing target folder raises');
  end;
  try
    CopyFile(D + 'fx/a.txt', '');
    WriteLn('no error');
  except
    WriteLn('empty target raises ', Exception.ClassName);
  end;

  // Folders.
  WriteLn('dirs ', CreateDirEx(D + 'n1/n2/n3'), ' ', CreateDir(D + 'n1'), ' ', RemoveDir(D + 'n1/n2/n3'), ' ',
    RenameFile(D + 'fx/b.dat', D + 'fx/c.dat'), ' ', FileExists(D + 'fx/c.dat'));
  // A thousand levels at once; a name longer than any path can be is
  // refused at once (it used to take memory by the square of its length).
  S := D + 'deep';
  for I := 1 to 1000 do S := S + '/x';
  WriteLn('deep ', CreateDirEx(S), ' ', DirectoryExists(S));
  for I := 1 to 30000 do S := S + '/x';
  WriteLn('too long ', CreateDirEx(S));
  CreateDirEx(D + 'd1');
  CreateDirEx(D + 'd2');
  SaveToFile(D + 'd2/f.txt', '1');
  WriteLn('search [', ExtractRelativePath(D, FileSearch('f.txt', D + 'd1:' + D + 'd2')), ']');
  WriteLn('search missing [', FileSearch('zz.txt', D + 'd1:' + D + 'd2'), ']');

  Run('/bin/rm', ['-rf', D]);
  WriteLn('removed ', not DirExists(D));
end.
