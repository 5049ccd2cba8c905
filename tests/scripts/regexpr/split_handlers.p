{ Split adds its pieces one by one, and each Add runs the list's change
  handler: script code that may search with the same expression object,
  change its pattern, free it, or free the list.  The pieces are those of
  the text Split was given, whatever the handler does; a list freed on the
  way stops Split with a list error. }
uses strings, expressions;
var
  R: TRegExpr;
  L: TStringList;
  Mode: Integer;

procedure Changed(Sender: TObject);
var S: TStringList;
begin
  S := TStringList(Sender);
  case Mode of
    1: R.Exec('x;y;z');                          { a search of its own }
    2: if R.Exec('p,q') then R.ExecNext;         { and one further on }
    3: R.setExpression('e');                     { another pattern }
    4: if S.getCount = 1 then R.Free;            { done with the expression }
    5: if S.getCount = 2 then
       begin
         WriteLn('  handler frees the list at: ', S.getStrings(0), ' ', S.getStrings(1));
         S.Free;
       end;
  end;
end;

procedure Run(AMode: Integer; const Title, Text: String);
var k: Integer;
begin
  Mode := AMode;
  L.Init;
  L.setOnChange(@Changed);
  WriteLn(Title);
  try
    R.Split(Text, L);
    L.setOnChange(nil);
    Write('  ', L.getCount, ':');
    for k := 0 to L.getCount - 1 do Write(' [', L.getStrings(k), ']');
    WriteLn;
    L.Free;
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;
  if AMode = 4 then R.Init;
  R.setExpression('[,;]');
end;

begin
  R.Init;
  R.setExpression('[,;]');
  Run(0, 'no handler work', 'alpha,beta;gamma,delta');
  Run(1, 'handler searches other text', 'alpha,beta;gamma,delta');
  Run(2, 'handler searches on with ExecNext', 'alpha,,beta');
  Run(3, 'handler changes the pattern', 'one,two,three');
  Run(4, 'handler frees the expression', 'a,b,c');
  Run(5, 'handler frees the list', 'a,b,c,d,e');
  R.Free;
end.
