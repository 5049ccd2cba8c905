{ Overloads beside the system library's file routines, the host and
  identity routines (checked by pattern), temporary names that never
  repeat, the tick and the drive table. }
uses dos, expressions, datetime;
var
  f: File;
  h: Longint;
  n: Int64;
  D: String;
  R: TRegExpr;
  T1, T2: Int64;
  Name, Previous: String;
  Repeats, i: Integer;
  Drive: Byte;

procedure Check(const Title, Pattern, Value: String);
begin
  R.setExpression(Pattern);
  WriteLn(Title, ' ', R.Exec(Value));
end;

begin
  D := GetTempDir + 'kq2host_' + RawUUID + '/';
  CreateDir(D);
  SaveToFile(D + 'x', 'abcde');
  h := -1;
  n := FileSize(D + 'x');
  WriteLn('by name ', n, ' bad handle ', FileSize(h), ' ', EndOfFile(h), ' rename ', RenameFile(D + 'x', D + 'y'));
  AssignFile(f, D + 'y');
  Reset(f, 1);
  WriteLn('file variable ', FileSize(f), ' ', EndOfFile(f));
  CloseFile(f);
  RenameFile(f, D + 'z');
  WriteLn('renamed ', FileExists(D + 'z'), ' ', FileExists(D + 'y'));

  R.Init;
  Check('uuid', '^[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$', MakeUUID);
  Check('raw', '^[0-9A-F]{32}$', RawUUID);
  WriteLn('packed ', Length(PackedUUID));
  Check('temp name', '^abc[0-9]{8}_[0-9]{9}\.tmp$', GetTempFilename('abcdef'));
  { many names within a few milliseconds: never the same one twice }
  Repeats := 0;
  Previous := '';
  for i := 1 to 2000 do
  begin
    Name := GetTempFilename('abc');
    if Name <= Previous then Repeats := Repeats + 1;
    Previous := Name;
  end;
  WriteLn('temp names rising, repeats ', Repeats);
  Check('computer', '^[^.]+$', GetComputerName);
  WriteLn('vendor [', VendorName, '] unset [', GetEnv('KQ2_SURELY_UNSET_VARIABLE'), '] env ', EnvCount > 0, ' ',
    EnvStr(0) = '', ' ', EnvStr(EnvCount + 1) = '');
  // A name with '=' or #0 in it names no variable.
  WriteLn('env [', GetEnv('KQ2_TEST_A'), '] [', GetEnv('KQ2_TEST_A=B'), '] [', GetEnv('KQ2_TEST_A'#0'x'), ']');
  T1 := GetTick;
  Sleep(100);
  T2 := GetTick;
  WriteLn('tick ', (T1 >= 0) and (T1 <= 65535999), ' ', (T2 - T1 >= 90) or (T2 < T1));
  WriteLn('disks ', DiskSize(0) > 0, ' ', DiskFree(0) >= 0, ' ', DiskFree(200), ' ', DiskSize(254));
  // The table is the process's: a folder added again keeps its number, so
  // adding the same one over and over never fills it.
  for i := 1 to 300 do Drive := AddDisk(GetTempDir);
  WriteLn('same folder ', Drive = AddDisk(GetTempDir), ' ', Drive < 255, ' ', DiskFree(Drive) >= 0);
  R.Free;
  ExecuteEx('/bin/rm', ['-rf', D]);
end.
