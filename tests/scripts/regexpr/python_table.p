{ Simple patterns over a set of subjects: match positions, groups,
  Replace with a group reference and Split pieces, compared with the
  output of tests/tools/regexpr_table.py (Python's re on bytes). }
uses expressions;
var R: TRegExpr; L: TStringList; GroupCount: Longint;

function Show(const S: String): String;
var I: Longint;
begin
  Result := '';
  for I := 1 to Length(S) do
    if S[I] = #10 then Result := Result + '\n' else Result := Result + S[I];
end;

procedure Run(const Pattern, Template: String; const Subjects: TStringArray);
var I, G, K: Longint; S, Parts, Groups: String; Found: Boolean;
begin
  WriteLn('pattern ', Pattern);
  R.setExpression(Pattern);
  for I := 0 to Length(Subjects) - 1 do
  begin
    S := Subjects[I];
    Parts := '';
    Found := R.Exec(S);
    while Found do
    begin
      Groups := '';
      for G := 1 to R.getSubExprMatchCount do
      begin
        if G > 1 then Groups := Groups + ',';
        Groups := Groups + R.getMatch(G);
      end;
      K := R.getSubExprMatchCount;
      while K < GroupCount do begin if K >= 1 then Groups := Groups + ','; K := K + 1; end;
      if Parts <> '' then Parts := Parts + ' ';
      Parts := Parts + IntToStr(R.getMatchPos(0)) + '/' + IntToStr(R.getMatchLen(0)) + '(' + Show(Groups) + ')';
      Found := R.ExecNext;
    end;
    if Parts = '' then Parts := '-';
    Write(Show(S), ' ', Parts, ' | ', Show(R.Replace(S, Template, True)), ' | ');
    L.Clear;
    R.Split(S, L);
    for K := 0 to L.getCount - 1 do Write('[', Show(L.getStrings(K)), ']');
    WriteLn;
  end;
end;

begin
  R.Init;
  L.Init;
  GroupCount := 0;
  Run('a', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('abc', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('b+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('a*', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('x*', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('ab?c', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[abc]', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[^abc]', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[a-z]+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[0-9]+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\d', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\d+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\w+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\s', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\s+', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\W', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('^a', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('c$', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('^abc$', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('a|b', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('ab|cd', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(a)(b)', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 1;
  Run('(a|b)+', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 1;
  Run('(ab)+', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(a)|(b)', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('([a-z])([0-9])', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(\d+)-(\d+)', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('a.c', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('.', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('..', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('a{2}', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('a{1,2}', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 1;
  Run('(x)?y', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('(?:ab)c', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\bfoo\b', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('colou?r', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[A-Z][a-z]*', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(a+)(b*)', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\.', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(\w)(\w)?', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('z', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('^', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('$', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('b*c', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('[ ]', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 2;
  Run('(c|d)(e|f)?', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('\d{3}', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 1;
  Run('(o)+', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 0;
  Run('aa|a', '<$0>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  GroupCount := 1;
  Run('(q)?', '<$1>', ['', 'a', 'abc', 'aaa', 'bbb', 'abcabc', 'xab', '12-34', 'a1b2c3', 'foo bar', 'food foo', 'Colour color', '  spaced  out ', 'AbcDef', 'ab ab ab', 'x.y.z', 'cdef', 'q', 'zoo', 'a'+#10+'b']);
  L.Free;
  R.Free;
end.
