var
  i: Int32;
begin
  for i := 0 to 8 do
    case i of
      1: WriteLn(i, ' one');
      3..5: WriteLn(i, ' three to five');
      7: WriteLn(i, ' seven');
    else
      WriteLn(i, ' other');
    end;
  i := 1;
  case i of
    1: begin WriteLn('arm 1'); Continue; end;
    2: WriteLn('arm 2');
    3: WriteLn('arm 3');
  end;
end.
