begin
  RuntimeErrorRangeError;
end.
