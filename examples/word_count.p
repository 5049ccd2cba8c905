program word_count;
{ Counts the words of a text with a sorted string list of name=value
  pairs, then lists them in alphabetical order with their counts. }
uses strings;

const
  Sample = 'the cat sat on the mat and the dog sat on the cat';

var
  words, counts: TStringList;
  i, n: Integer;
  w: string;
begin
  words.Init;
  counts.Init;
  try
    words.setDelimiter(' ');
    words.setDelimitedText(Sample);
    for i := 0 to words.getCount - 1 do
    begin
      w := words.getStrings(i);
      n := StrToIntDef(counts.getValues(w), 0);
      counts.setValues(w, IntToStr(n + 1));
    end;
    counts.Sort;
    WriteLn(words.getCount, ' words, ', counts.getCount, ' different');
    for i := 0 to counts.getCount - 1 do
      WriteLn(counts.getNames(i), ' ', counts.getValueFromIndex(i));
  finally
    words.Free;
    counts.Free;
  end;
end.
