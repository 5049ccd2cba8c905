program report;
{ A report: LINES order lines are formatted, kept in a string list that is
  sorted, then taken apart again with Pos and Copy; quantities and prices
  are totalled and a summary text is built up piece by piece. }
uses strings;

const
  LINES = 100000;
  IM = 139968;
  IA = 3877;
  IC = 29573;

var
  seed: Integer;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := Int64(seed) * n div IM;
end;

var
  words, list: TStringList;
  w, line, key, rest, price, summary, all: string;
  i, qty, cents, p, q, e, d: Integer;
  totalQty, totalCents: Int64;
begin
  seed := 42;
  words.Init;
  words.setDelimitedText('bolt,cork,dart,echo,fern,gust,hail,iris,jade,kelp,lime,mint,nova,opal,pine,quay');
  list.Init;
  for i := 1 to LINES do
  begin
    w := words.getStrings(Pick(16));
    qty := 1 + Pick(50);
    cents := 100 + Pick(99900);
    list.Add(Format('%s-%.5d;qty=%d;price=%.2f;note=%s', [w, i, qty, cents / 100.0, IntToStr(i * 7)]));
  end;
  list.Sort;

  totalQty := 0;
  totalCents := 0;
  summary := '';
  for i := 0 to list.getCount - 1 do
  begin
    line := list.getStrings(i);
    p := Pos(';', line);
    key := Copy(line, 1, p - 1);
    rest := Copy(line, p + 1, Length(line) - p);
    q := Pos('qty=', rest);
    e := Pos(';', rest);
    qty := StrToInt(Copy(rest, q + 4, e - q - 4));
    rest := Copy(rest, e + 1, Length(rest) - e);
    e := Pos(';', rest);
    price := Copy(rest, 7, e - 7);
    d := Pos('.', price);
    cents := StrToInt(Copy(price, 1, d - 1)) * 100 + StrToInt(Copy(price, d + 1, Length(price) - d));
    totalQty := totalQty + qty;
    totalCents := totalCents + cents;
    if qty > 45 then
      summary := summary + Copy(key, 1, 4) + Copy(key, Length(key) - 2, 3) + '=' + IntToStr(qty) + ' ';
  end;

  all := list.getText; { the lines with CR LF line ends }
  WriteLn(Format('%d lines, %d characters', [list.getCount, Length(all)]));
  WriteLn(Format('quantity %d, amount %d.%.2d', [totalQty, totalCents div 100, totalCents mod 100]));
  WriteLn(list.getStrings(0));
  WriteLn(list.getStrings(list.getCount - 1));
  WriteLn(Format('%d: %s', [Length(summary), Copy(summary, 1, 60)]));
  list.Free;
  words.Free;
end.
