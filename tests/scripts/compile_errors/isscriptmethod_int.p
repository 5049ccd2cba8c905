begin
  IsScriptMethod(5);
end.
