program static_array_managed_huge;
{ Global static arrays of strings, variants, records of both and arrays of
  them, with hundreds of millions of elements: the system gives their
  storage page by page, and releasing them visits only what the script
  wrote, so the program ends as soon as with Integer elements.  The values
  written far apart (first, middle, last element) are all released, which
  the leak checker of the sanitizer build sees. }
type
  TPair = record
    s: string;
    v: Variant;
  end;
  TRow = array[1..10000000] of string;
var
  h: array[1..150000000] of string;
  v: array[-10000000..10000000] of Variant;
  p: array[1..10000000] of TPair;
  g: array[1..3] of TRow;
  n: array[1..150000000] of Integer;
begin
  h[1] := 'first';
  h[75000000] := 'middle ' + h[1];
  h[150000000] := 'last';
  h[150000000] := h[150000000] + '!';
  v[-10000000] := 'low';
  v[10000000] := 2.5;
  v[0] := h[1] + ' ' + v[-10000000];
  p[10000000].s := 'pair';
  p[10000000].v := p[10000000].s + ' ' + h[150000000];
  g[1][1] := 'row one';
  g[2][10000000] := 'row two';
  g[3][5000000] := g[1][1] + ' and ' + g[2][10000000];
  n[150000000] := 7;
  WriteLn(h[1], ' | ', h[75000000], ' | ', h[150000000], ' | ', h[2] = '');
  WriteLn(v[-10000000], ' | ', v[10000000], ' | ', v[0]);
  WriteLn(p[10000000].s, ' | ', p[10000000].v);
  WriteLn(g[1][1], ' | ', g[2][10000000], ' | ', g[3][5000000]);
  WriteLn(n[150000000] + n[1]);
end.
