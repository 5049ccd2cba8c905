// A delimited data set freed while open writes its records back as Close
// does: delimited, with its header line (not the fixed-width form).
uses databases;
var c: TCSVDataset;
begin
  c.Init(nil);
  c.setFileName('people.csv');
  c.setFirstlineIsSchema(True);
  c.Open;
  c.Append;
  c.SetFieldValues('Cy,Paris');
  c.Post;
  c.Free;
  WriteLn('freed');
end.
