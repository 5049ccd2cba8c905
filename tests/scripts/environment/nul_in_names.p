{ A name with a NUL byte inside names no file: the system would read it
  only up to the NUL ('sec'#0'.txt' as 'sec', 'dsec'#0'.d' as 'dsec').
  Every family answers for it as it answers for a name that does not exist
  (or, where it would create one, for a name in a missing folder): each line
  shows the answer for the NUL name, then for such a name (SaveToFile gives
  the path-not-found code 3 of the text-file routines, a missing folder the
  system's 2). Names in messages read NAME. The .check makes sure 'sec' and
  'dsec' are untouched and nothing else was made. }
uses environment, streams, strings, inifiles, logging, databases;

const
  kCases = 22;
  kNul = 'sec'#0'.txt';
  kNulDir = 'dsec'#0'.d';

var
  Here: String;

function YesNo(V: Boolean): String;
begin
  if V then Result := 'True' else Result := 'False';
end;

function Shown(const S, N: String): String;
begin
  Result := StringReplace(StringReplace(S, Here, '', [rfReplaceAll]), N, 'NAME', [rfReplaceAll]);
end;

// The name case K tries in place of a NUL name: one that does not exist.
function Missing(K: Longint): String;
begin
  case K of
    3, 5, 8, 21: Result := 'nodir';
    10, 13, 16, 17, 22: Result := 'nodir/x.txt';
  else
    Result := 'nosuch.txt';
  end;
end;

function NulName(K: Longint): String;
begin
  case K of
    3, 5, 8, 21: Result := kNulDir;
  else
    Result := kNul;
  end;
end;

function Answer(K: Longint; const N: String): String;
var
  S: String; H: SearchRec; L: TStringList; M: TMemoryStream; F: TFileStream; I: TIniFile;
  B: TBinaryFileClass; G: TLogging; P: TProcess; C: TCSVDataset; Z: TZivazadDataset;
begin
  Result := '';
  try
    case K of
      // Queries answer False, sizes -1, result codes their not-found code.
      1: Result := 'FileExists ' + YesNo(FileExists(N));
      2: Result := 'FileIsFile ' + YesNo(FileIsFile(N));
      3: Result := 'DirectoryExists ' + YesNo(DirectoryExists(N));
      4: Result := 'FileSize ' + IntToStr(FileSize(N));
      5: begin
           Result := 'FindFirst ' + IntToStr(FindFirst(N + '/*', faAnyFile, H));
           FindClose(H);
         end;
      6: Result := 'LoadFromFile ' + IntToStr(LoadFromFile(N, S)) + ' [' + S + ']';
      7: Result := 'FileOpen ' + IntToStr(FileOpen(N, 0));
      // Changes to files and folders are refused.
      8: Result := 'RemoveDir ' + YesNo(RemoveDir(N));
      9: Result := 'RenameFile ' + YesNo(RenameFile(N, 'moved'));
      10: Result := 'SaveToFile ' + IntToStr(SaveToFile(N, 'x'));
      11: Result := 'DeleteFile ' + YesNo(DeleteFile(N));
      // Routines and objects raise what they raise for a missing file.
      12: begin F.Init(N, fmOpenRead); F.Free; end;
      13: begin L.Init; L.Add('x'); try L.SaveToFile(N); finally L.Free; end; end;
      14: begin M.Init; try M.LoadFromFile(N); finally M.Free; end; end;
      15: Result := 'CopyFile ' + YesNo(CopyFile(N, 'copy'));
      16: begin B.Init; try B.OpenBinaryFile(N, 0); finally B.Free; end; end;
      17: begin
            I.Init(N);
            try
              Result := 'TIniFile read [' + I.ReadString('s', 'k', 'none') + '] ';
              I.WriteString('s', 'k', 'x');
            finally
              I.Free;
            end;
          end;
      18: begin
            C.Init(nil);
            try C.setFileName(N); C.setFileMustExist(True); C.setActive(True); finally C.Free; end;
          end;
      19: begin
            Z.Init(nil);
            try Z.setFilename(N); Z.setActive(True); finally Z.Free; end;
          end;
      20: begin
            ExecuteRun(N, [], S);
          end;
      // A working folder that names no folder: the child cannot start there.
      21: begin
            P.Init;
            P.SetCommandLine('/bin/pwd');
            P.setOptions([poWaitOnExit, poNoConsole]);
            P.setCurrentDirectory(N);
            P.Execute;
            Result := 'TProcess exit ' + IntToStr(P.GetExitStatus);
            P.Free;
          end;
      // A log that names no file keeps its lines.
      22: begin
            G.Init; G.setLogFilename(N); G.Writeln('line'); G.Flush; G.Free;
            Result := 'TLogging written';
          end;
    end;
  except
    Result := Result + Exception.ClassName + ': ' + Exception.Message;
  end;
  Result := Shown(Result, N);
end;

var
  K, R: Longint; S: String; H: SearchRec;
begin
  Here := GetCurrentDir;
  for K := 1 to kCases do
    WriteLn(K, ' ', Answer(K, NulName(K)), ' | ', Answer(K, Missing(K)));
  // What the folder holds afterwards: 'sec' with its own text, 'dsec' empty.
  LoadFromFile('sec', S);
  Write('sec [', StringReplace(S, #10, '|', [rfReplaceAll]), '] entries:');
  R := FindFirst('*', faAnyFile, H);
  while R = 0 do
  begin
    Write(' ', SearchRecName(H));
    R := FindNext(H);
  end;
  FindClose(H);
  R := FindFirst('dsec/*', faAnyFile, H);
  FindClose(H);
  WriteLn('; dsec/* ', R);
end.
