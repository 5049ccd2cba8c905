var
  e: EvalBool; l: Longint;
  s: String; v: Longint; code: Longint; wcode: Word;
begin
  Str(-5, s); WriteLn(s);
  WriteLn(StrToHex('AB'));
  WriteLn(StrToHex(HexToStr('4142')));
  WriteLn(StrToHex(HexToStr('414')));
  WriteLn(StrToHex(HexToStr('zz41')));
  WriteLn(HexToInt('1F'), ' ', HexToInt('ff'), ' ', HexToInt('G1'));
  Val('123', v, code); WriteLn(v, ' ', code);
  Val('12x', v, code); WriteLn(code);
  Val('77', v, wcode); WriteLn(v, ' ', wcode);
  Val('7y', v, wcode); WriteLn(wcode);
  WriteLn(StrToInt('42'), ' ', StrToInt('$FF'), ' ', StrToIntDef('x', 7));
  WriteLn(StrToInt64('9223372036854775807'));
  WriteLn(StrToUInt64('18446744073709551615'));
  WriteLn(StrToUInt64Def('-1', 7));
  WriteLn(StrToFloat('1.5'));
  WriteLn(StrToFloat('-1.5e-3'));
  WriteLn(StrToFloatDef('x', 2.5));
  WriteLn(StrToCurr('2.25'));
  WriteLn(StrToCurrDef('x', 1.25));
  WriteLn(CurrToStr(StrToCurr('1.23456')));
  { blanks before a number are skipped, as Val does; a real may have them after it too }
  WriteLn(StrToInt(' 42'), ' ', StrToInt(#9'-7'), ' ', StrToIntDef('  $10', 0), ' ', StrToIntDef('42 ', 0));
  WriteLn(StrToInt64('  -9'), ' ', StrToUInt64(' 9'), ' ', StrToUInt64Def(' ', 3));
  WriteLn(StrToFloat(' 1.5 '), ' ', StrToFloatDef(#9'2.5'#9, 0), ' ', CurrToStr(StrToCurr(' 3.25 ')));
  try
    StrToInt(' 4 2');
  except
    WriteLn(Exception.Message);
  end;
  WriteLn(StrToBool('1'), ' ', StrToBool('y'), ' ', StrToBool('YES'), ' ', StrToBool('t'), ' ', StrToBool('True'));
  WriteLn(StrToBool('true '), ' ', StrToBool('0'), ' ', StrToBool(''), ' ', StrToBool('no'), ' ', StrToBool('x'));
  e := StrToBool('Y'); l := Longint(e); WriteLn(l);
  e := StrToBool('true '); l := Longint(e); WriteLn(l);
  WriteLn(BoolToStr(StrToBool('yes')));
  WriteLn(BoolAsStr(StrToBool('no'), 'on', 'off'));
  WriteLn(BoolToStr(StrToBoolDef('maybe', StrToBool('y'))));
  WriteLn(CleanStr('abc'));
end.
