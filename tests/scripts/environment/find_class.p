{ TFindClass over a fixture made under the temporary folder: states before
  and after a search, entries in byte order with their attributes, masks,
  and the lstat details of links. }
uses environment;
var
  D: String;
  F: TFindClass;

procedure State(const Title: String);
begin
  WriteLn(Title, ': active ', F.getActive, ' found ', F.getFound, ' [', F.getFilename, '] ', F.getTimestamp, ' ',
    F.getSize, ' ', F.getAttributes, ' ', F.getIsDirectory, ' ', F.getIsSymbolicLink, ' ', F.getUserID, ' ',
    F.getGroupID, ' ', F.getAtime, ' ', F.getMtime, ' ', F.getCtime, ' ', F.getFMode);
end;

procedure List(Mask: Longint);
begin
  F.Init(Mask);
  F.Find(D + 'fx/', '*');
  Write('mask ', Mask, ':');
  while F.getFound do
  begin
    Write(' ', F.getFilename, '/', F.getAttributes, '/', F.getIsDirectory, '/', F.getIsSymbolicLink);
    F.Next;
  end;
  WriteLn;
  F.Free;
end;

begin
  D := GetTempDir + 'kq2find_' + RawUUID + '/';
  CreateDirEx(D + 'fx/sub');
  SaveToFile(D + 'fx/a.txt', 'hello');
  SaveToFile(D + 'fx/b.dat', 'abc');
  SaveToFile(D + 'fx/.hid', 'h');
  ExecuteEx('/bin/chmod', ['640', D + 'fx/a.txt']);
  ExecuteEx('/usr/bin/touch', ['-d', '@1000000000', D + 'fx/a.txt']);
  ExecuteEx('/bin/ln', ['-s', 'a.txt', D + 'fx/ln']);
  ExecuteEx('/usr/bin/touch', ['-h', '-d', '@1100000000', D + 'fx/ln']);
  ExecuteEx('/bin/ln', ['-s', 'nothere', D + 'fx/dang']);

  F.Init(faAnyFile);
  State('after Init');
  F.Find(D + 'fx/', '*.none');
  State('nothing matched');
  F.Find(D + 'fx/', '*.txt');
  WriteLn('txt: ', F.getFound, ' ', F.getFilename, ' ', F.getSize, ' ', F.getTimestamp, ' ', F.getIsDirectory, ' ',
    F.getFMode and $1FF, ' ', F.getMtime);
  F.Next;
  State('after the last Next');
  F.Find(D + 'fx/', 'l*');
  WriteLn('ln: ', F.getFilename, ' ', F.getSize, ' ', F.getIsSymbolicLink, ' ', (F.getFMode and $F000) = $A000, ' ',
    F.getMtime);
  F.Find(D, 'fx');
  WriteLn('no separator: ', F.getFilename, ' ', F.getIsDirectory, ' ', F.getFMode <> 0);
  F.Find(D + 'f', 'x');
  WriteLn('joined without separator: ', F.getFound, ' ', F.getFilename, ' ', F.getIsSymbolicLink, ' ', F.getFMode, ' ',
    F.getUserID);
  F.Free;
  List(faAnyFile);
  List(0);
  List(faDirectory);

  F := nil;
  try F.Next; except WriteLn('nil: ', Exception.ClassName); end;
  ExecuteEx('/bin/rm', ['-rf', D]);
end.
