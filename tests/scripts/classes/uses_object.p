program o;
uses object, streams;
var X: TObject;
begin
  X.Init; WriteLn(X.ClassName); X.Free;
end.
