{ A binary file whose last flush fails (a full disk) and that is freed in
  another way than its own Free: through a TObject variable, by a string
  list that owns it (Free, Clear, Delete, a new Text), or left alive when
  the run ends.  Each way reports the error; none reports success. }
uses environment, classes, strings;
var
  B: TBinaryFileClass;
  L: TStringList;
  O: TObject;
  S: String;

function FullFile: TBinaryFileClass;
var F: TBinaryFileClass; T: String;
begin
  F.Init;
  F.OpenBinaryFile('/dev/full', 2);
  T := 'abc';
  F.BlockWrite(T, 3);
  Result := F;
end;

procedure Report(const Way: String);
begin
  WriteLn(Way, ': ', Exception.ClassName, ': ', Exception.Message);
end;

function OwningList: TStringList;
begin
  Result.Init;
  Result.setOwnsObjects(True);
  Result.AddObject('full', TObject(FullFile));
  Result.Add('plain');
end;

begin
  O := TObject(FullFile);
  try
    O.Free;
    WriteLn('TObject.Free: no error');
  except
    Report('TObject.Free');
  end;

  L := OwningList;
  try
    L.Free;
    WriteLn('list Free: no error');
  except
    Report('list Free');
  end;

  L := OwningList;
  try
    L.Clear;
    WriteLn('list Clear: no error');
  except
    Report('list Clear');
  end;
  WriteLn('  cleared, count ', L.getCount);

  try
    L.AddObject('full', TObject(FullFile));
    L.Delete(0);
    WriteLn('list Delete: no error');
  except
    Report('list Delete');
  end;
  WriteLn('  deleted, count ', L.getCount);

  try
    L.AddObject('full', TObject(FullFile));
    L.setText('a' + #10 + 'b');
    WriteLn('list Text: no error');
  except
    Report('list Text');
  end;
  WriteLn('  new text, count ', L.getCount);

  // Freed well: no error is left over for a later Free.
  L.AddObject('none', TObject(nil));
  L.Free;
  WriteLn('a list without failures: freed');

  // Left alive: the run ends with the error.
  B := FullFile;
  S := 'def';
  B.BlockWrite(S, 3);
  WriteLn('left open');
end.
