{ Formulas through the three Calculator overloads; every failure gives 0. }
uses expressions, math;
var
  L, Fn, Never: TStringList; V, One, None: TExtendedArray; s, o, c: String; i: Integer; third: Extended;

procedure Show(const F: String);
begin
  WriteLn('''', F, ''' = ', Calculator(F));
end;

begin
  Show('1+2*3'); Show('(1+2)*3'); Show('2^3^2'); Show('1 + 2'); Show('10-4-3'); Show('8/4/2');
  Show('-2^2'); Show('-(2)^2');
  Show('2*-3'); Show('2*(-3)'); Show('1+-2'); Show('+5');
  Show('SQRT(16)'); Show('sqrt 16'); Show('sqrt(0-1)');
  Show('2^(1+1)'); Show('2^(2)'); Show('2^(-1)'); Show('2^-1');
  Show('1.5e2'); Show('1.5E-1'); third := 1; third := third / 3; WriteLn('1/3 to Extended precision ', Calculator('1/3') = third);
  Show('heaviside(0)'); Show('heaviside(-1)'); Show('sign(-3)'); Show('sign(0)');
  WriteLn('arcctg(0) = PiOn2 ', Calculator('arcctg(0)') = PiOn2);
  Show('cosh(0)'); Show('tanh(0)'); Show('sinh(0)'); Show('abs(-2.5)'); Show('ln(exp(2))'); Show('cos(0)');
  Show('1/0'); Show('(1+2'); Show('1+2)'); Show('1.e2'); Show('.5'); Show(''); Show('1'#9'+2');
  Show('exp(20000)'); Show('ln(0)'); Show('ceil(1.5)'); Show('5%2'); Show('1,5'); Show('arcsin(2)');
  L.Init; L.Add('X'); L.Add('y');
  V := [2, 5];
  WriteLn('x*y = ', Calculator('x*y', V, L), ' -x^2 = ', Calculator('-x^2', V, L), ' X+Y = ', Calculator('X+Y', V, L));
  One := [1];
  WriteLn('x+z = ', Calculator('x+z', One, L), ' y with one value = ', Calculator('y', One, L));
  WriteLn('x without values = ', Calculator('x', L), ' one-argument x = ', Calculator('x'));
  Fn.Init; Fn.Add('ln');
  WriteLn('ln*2 with ln a variable = ', Calculator('ln*2', One, Fn));
  WriteLn('nil list: ', Calculator('2+2', None, Never), ' ', Calculator('2+3', Never));
  { 100000 brackets each way, made by doubling (wrapping one pair at a time
    would copy the whole text 100000 times). }
  o := '('; c := ')';
  for i := 1 to 17 do begin o := o + o; c := c + c; end;
  s := Copy(o, 1, 100000) + '1' + Copy(c, 1, 100000);
  WriteLn('100000 brackets = ', Calculator(s));
  s := '1';
  for i := 1 to 3000 do s := s + '+1';
  WriteLn('3001 terms = ', Calculator(s));
  for i := 1 to 2000 do s := s + '+1';
  WriteLn('5001 terms (too long a chain) = ', Calculator(s));
  s := '1';
  for i := 1 to 999 do s := '(' + s + ')';
  WriteLn('999 brackets = ', Calculator(s));
  s := 'sqrt(' + s + '*4)';
  WriteLn('1000 levels = ', Calculator(s));
  s := '(' + s + ')';
  WriteLn('1001 levels = ', Calculator(s));
  L.Free; Fn.Free;
end.
