program events;
{ Change notifications and custom sorts: script routines called by the
  list, update levels, handlers that raise or free the list. }
uses strings;

var
  L: TStringList;
  calls: Integer;
  failAt: Integer;

procedure Changed(Sender: TObject);
begin
  WriteLn('  changed ', Sender.ClassName, ' ', TStringList(Sender).getCount);
end;

procedure Changing(Sender: TObject);
begin
  WriteLn('  changing ', TStringList(Sender).getCount);
end;

procedure Raising(Sender: TObject);
begin
  if Sender <> nil then raise 'handler failed';
end;

procedure Growing(Sender: TObject);
begin
  TStringList(Sender).Add('more');
end;

procedure Freeing(Sender: TObject);
begin
  WriteLn('  freeing the list');
  Sender.Free;
end;

function ByLength(List: TStringList; Index1, Index2: Integer): Integer;
begin
  if (Index1 < 0) or (Index1 >= List.getCount) or (Index2 < 0) or (Index2 >= List.getCount) then
    WriteLn('  index outside the list');
  Result := Length(List.getStrings(Index1)) - Length(List.getStrings(Index2));
end;

function FailingCompare(List: TStringList; Index1, Index2: Integer): Integer;
begin
  calls := calls + 1;
  if calls = failAt then raise 'compare failed';
  if List.getStrings(Index1) < List.getStrings(Index2) then Result := -1
  else if List.getStrings(Index1) > List.getStrings(Index2) then Result := 1
  else Result := 0;
end;

function SortingCompare(List: TStringList; Index1, Index2: Integer): Integer;
begin
  List.setSorted(True);
  Result := Index2 - Index1;
end;

function FreeingCompare(List: TStringList; Index1, Index2: Integer): Integer;
begin
  List.Free;
  Result := Index1 - Index2;
end;

procedure Show;
var i: Integer;
begin
  Write('  ', L.getCount, ':');
  for i := 0 to L.getCount - 1 do Write(' ', L.getStrings(i));
  WriteLn;
end;

begin
  L.Init;
  WriteLn('no handlers: ', L.getOnChange = nil, ' ', L.getOnChanging = nil);
  L.setOnChange(@Changed);
  WriteLn('stored: ', L.getOnChange = @Changed);
  L.setOnChanging(@Changing);
  WriteLn('Add'); L.Add('x');
  WriteLn('Delete'); L.Delete(0);
  WriteLn('Text'); L.setText('b'#10'a');
  WriteLn('Sort'); L.Sort;
  WriteLn('update');
  L.BeginUpdate; L.Add('1'); L.Add('2');
  L.BeginUpdate; L.Add('3'); L.EndUpdate;
  WriteLn('  inner end');
  L.EndUpdate;
  L.EndUpdate;
  WriteLn('  extra end');
  L.Add('4');
  L.setOnChange(nil); L.setOnChanging(nil);
  WriteLn('removed: ', L.getOnChange = nil);
  L.Add('quiet');

  WriteLn('custom sort');
  L.Clear; L.Add('ccc'); L.Add('a'); L.Add('bb'); L.Add('dddd'); L.Add('');
  L.CustomSort(@ByLength); Show;

  WriteLn('raising compare');
  L.Clear; L.Add('e'); L.Add('d'); L.Add('c'); L.Add('b'); L.Add('a');
  calls := 0; failAt := 3;
  try
    L.CustomSort(@FailingCompare);
  except
    { the position is the raise inside the compare routine }
    WriteLn('  ', Exception.Message, ' at ', Exception.Line, ':', Exception.Column);
  end;
  Show;

  WriteLn('custom sort of a sorted list');
  L.Clear; L.Add('ccc'); L.Add('a'); L.Add('bb');
  L.setSorted(True);
  L.CustomSort(@ByLength); Show;
  WriteLn('  ', L.IndexOf('bb'), ' ', L.Add('a'), ' ', L.getCount);
  L.setSorted(False);
  WriteLn('compare that sorts the list');
  L.Clear; L.Add('ccc'); L.Add('a'); L.Add('bb');
  L.CustomSort(@SortingCompare); Show;
  WriteLn('  ', L.getSorted, ' ', L.IndexOf('ccc'));
  L.setSorted(False);
  L.Clear; L.Add('e'); L.Add('d'); L.Add('c'); L.Add('b'); L.Add('a');

  WriteLn('raising handler');
  L.setOnChange(@Raising);
  try
    L.Add('f');
  except
    WriteLn('  ', Exception.Message);
  end;
  L.setOnChange(nil);
  Show;

  WriteLn('handler changing its own list');
  L.setOnChange(@Growing);
  try
    L.Add('start');
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;
  L.setOnChange(nil);
  WriteLn('  ', L.getCount);

  WriteLn('handler frees the list');
  L.setOnChanging(@Freeing);
  L.Add('g');
  try
    L.getCount;
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;

  L.Init; L.setOnChange(@Freeing);
  L.Add('h');
  try
    L.Add('i');
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;

  { Sorting, and the object of an added line, after a handler freed it. }
  L.Init; L.Add('b'); L.Add('a'); L.setOnChange(@Freeing);
  L.setSorted(True);
  WriteLn('  sorted');
  L.Init; L.setOnChanging(@Freeing);
  L.AddObject('o', nil);
  WriteLn('  object added');

  WriteLn('compare frees the list');
  L.Init; L.Add('b'); L.Add('a'); L.Add('c');
  L.CustomSort(@FreeingCompare);
  try
    L.getCount;
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn('done');
end.
