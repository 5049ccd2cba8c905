program ini_settings;
{ Settings in an INI file: write a few, count the runs, read them back
  with defaults for what is missing, and list a section. }
uses inifiles;

var
  ini: TIniFile;
  keys: TStringList;
  i: Integer;
begin
  ini.Init('app.ini');
  ini.WriteString('window', 'title', 'My application');
  ini.WriteInteger('window', 'width', 640);
  ini.WriteBoolean('window', 'maximised', False);
  WriteLn('run number ', ini.IncrementInteger('stats', 'runs'));
  WriteLn('title: ', ini.ReadString('window', 'title', '?'));
  WriteLn('width: ', ini.ReadInteger('window', 'width', 800));
  WriteLn('height: ', ini.ReadInteger('window', 'height', 480), ' (default)');
  keys.Init;
  ini.ReadSection('window', keys);
  for i := 0 to keys.getCount - 1 do WriteLn('key ', keys.getStrings(i));
  keys.Free;
  ini.Free;
end.
