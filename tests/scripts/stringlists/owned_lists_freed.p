program owned_lists_freed;
{ Two lists that own each other's objects: freeing the line that holds
  the other list frees this one too.  Each way a list frees an owned
  object stops without touching the freed list (and frees the objects
  after that line all the same); a routine that fills the list stops with
  a list error. }
uses strings, inifiles;

var
  A, B, X, Y: TStringList;
  I: TIniFile;
  Way: Integer;

function WayName(W: Integer): String;
begin
  case W of
    1: Result := 'Delete';
    2: Result := 'Values := ''''';
    3: Result := 'Assign';
    4: Result := 'Clear';
    5: Result := 'Text';
    6: Result := 'TIniFile.ReadSections';
  end;
end;

procedure Alive(const Name: String; var L: TStringList);
var n: Integer;
begin
  try
    n := L.getCount;
    WriteLn('  ', Name, ' still there, ', n, ' lines');
  except
    WriteLn('  ', Name, ': ', Exception.ClassName);
  end;
end;

begin
  X.Init;
  X.Add('copied');
  I.Init('sections.ini');
  for Way := 1 to 6 do
  begin
    A.Init; B.Init;
    A.setOwnsObjects(True); B.setOwnsObjects(True);
    A.Add('x=0');
    A.AddObject('child=1', B);
    B.AddObject('parent', A);
    { an owned object after the one that frees the list }
    Y.Init;
    A.AddObject('after=2', Y);
    try
      case Way of
        1: A.Delete(1);
        2: A.setValues('child', '');
        3: A.Assign(X);
        4: A.Clear;
        5: A.setText('new');
        6: I.ReadSections(A);
      end;
      WriteLn(WayName(Way), ': done');
    except
      WriteLn(WayName(Way), ': ', Exception.ClassName, ': ', Exception.Message);
    end;
    Alive('first list', A);
    Alive('second list', B);
  end;

  { An owned list that owns nothing goes alone. }
  A.Init; B.Init;
  A.setOwnsObjects(True);
  A.AddObject('child', B);
  A.Add('kept');
  A.Delete(0);
  WriteLn('plain owned object:');
  Alive('first list', A);
  Alive('second list', B);
  A.Free;
  I.Free;
  X.Free;
end.
