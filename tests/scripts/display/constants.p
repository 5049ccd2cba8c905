uses crt;
var s: KeySetType;
begin
  WriteLn(Yellow, ' ', Blink, ' ', LightGrayBG, ' ', DTopSSideHang, ' ', Ord(Ctrl_Z), ' ', Ord(Ctrl_A));
  WriteLn(Black, ' ', Navy, ' ', Teal, ' ', DarkGray, ' ', Silver, ' ', Lime, ' ', Maroon, ' ', White);
  WriteLn(BlackBG, ' ', BlueBG, ' ', MagentaBG, ' ', NoBorder, ' ', DoubleBorder);
  WriteLn(Blink + White);
  WriteLn(Key_F11 = #0#133, ' ', Key_Alt_F12 = #0#140, ' ', Key_Home = #0#71, ' ', Key_Alt_A = #0#30);
  WriteLn(Key_Alt_M = #0#50, ' ', Key_Shift_Alt_Q = 'Q'#27, ' ', Key_Alt_Z = #0#44, ' ', Key_F1 = #0#59);
  WriteLn(Key_Alt_F1 = #0#104, ' ', Key_Alt_F10 = #0#113, ' ', Key_PgDn = #0#81, ' ', Length(Key_Up));
  WriteLn(Ord(NullKey), ' ', Ord(F10), ' ', Ord(Return), ' ', Ord(Escape), ' ', Ord(PgUp), ' ', Ord(TextKey));
  WriteLn(SizeOf(KeySetType), ' ', SizeOf(KeyType));
  s := [Return, Escape];
  WriteLn(Return in s, ' ', F1 in s);
end.
