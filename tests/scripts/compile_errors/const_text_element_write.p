program const_text_element_write;
{ A character of a constant text parameter stays read-only, also when
  another character of it picks the element written. }
var
  cnt: array[Char] of Integer;

procedure Mark(const w: string);
begin
  cnt[w[1]] := 1;
  w[cnt[w[1]]] := 'x';
end;

begin
  Mark('abc');
end.
