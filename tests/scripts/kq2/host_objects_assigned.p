// Exception and Chain are the script's variables: assigning them changes
// what the script calls, never what the program frees when it ends.  A
// call on a cleared one is an access violation the script can catch.
var e: TException;
begin
  try raise 'x'; except WriteLn('caught ', Exception.Message); end;
  e := Exception;
  Exception := nil;
  try
    WriteLn(Exception.Message);
  except
    WriteLn('nil: ', e.ClassName, ' ', e.Message);
  end;
  Exception := e;
  try raise 'y'; except WriteLn('back ', Exception.Message); end;
  Chain := nil;
  try Chain.Store('a', 'b'); except WriteLn('chain: ', e.Message); end;
  Exception := TException(Pointer(1234));
  WriteLn('swapped');
end.
