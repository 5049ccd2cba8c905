// A check that meets a compilation error reports it as a run would, and
// runs nothing before it.
uses environment;
begin
  SaveToFile('written.txt', 'x');
  WriteLn(Undeclared);
end.
