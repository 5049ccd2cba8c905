// The question routine with keys from standard input (byte-exact output).
uses crt;
procedure Show(const s: String);
begin
  WriteLn('[', s, ']');
end;
begin
  Show(Ask('Go', 'YN', False, 30));
  Show(Ask('Go', 'NY', False, 30));
  Show(Ask('Go', 'yn', False, 30));
  Show(Ask('Go', 'YN', False, 30));
  Show(Ask('', '##/##', False, 30));
  Show(Ask('Pin', '****', False, 30));
  Show(Ask('Q', 'XXX', True, 0));
  Show(Ask('', 'XX', False, 30));
  Show(Ask('', 'XX', False, 30));
  Show(Ask('', 'XX', False, 30));
  Show(Ask('', '(###)', False, 30));
  Show(Ask('', '_|1E__', False, 30));
  Prompt('Press', 30);
  Show(AskUTF8(#130'?', 'YN', False, 30));
  Show(Ask('Go', 'YNC', False, 30));
  Show(Ask('', '__', False, 1));
end.
