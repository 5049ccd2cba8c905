program ansisockets_constants;
{ The colour and control constants of ansisockets (loaded alone, so the
  background names are its strings). }
uses ansisockets;

procedure Show(const Name, S: string);
var
  i: Integer;
begin
  Write(Name, ':');
  for i := 1 to Length(S) do
    if S[i] = #27 then Write(' ESC') else Write(S[i]);
  WriteLn;
end;

begin
  Show('BlackFG', BlackFG); Show('BlackBG', BlackBG);
  Show('BlueBG', BlueBG); Show('LightGrayBG', LightGrayBG);
  Show('DarkGrayFG', DarkGrayFG); Show('WhiteFG', WhiteFG); Show('YellowFG', YellowFG);
  WriteLn('lengths: ', Length(BlackFG), ' ', Length(WhiteFG), ' ', Length(BlueBG));
  WriteLn('chars: ', Ord(NUL), ' ', Ord(ETX), ' ', Ord(BRK), ' ', Ord(BEL), ' ', Ord(CR), ' ', Ord(SUB), ' ',
          Ord(EOF), ' ', Ord(ESC), ' ', Ord(US));
end.
