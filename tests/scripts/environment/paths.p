{ Path names: folder, name, extension and relative paths. }
uses environment;
procedure Show(const Title, S: String);
begin
  WriteLn(Title, ' [', S, ']');
end;
begin
  Show('path /a/b.txt', ExtractFilePath('/a/b.txt'));
  Show('dir /a/b.txt', ExtractFileDir('/a/b.txt'));
  Show('dir /x', ExtractFileDir('/x'));
  Show('dir b.txt', ExtractFileDir('b.txt'));
  Show('name /a/b.txt', ExtractFileName('/a/b.txt'));
  Show('name /a/', ExtractFileName('/a/'));
  Show('drive /a/b', ExtractFileDrive('/a/b'));
  Show('ext a/b.txt', ExtractFileExtension('a/b.txt'));
  Show('ext a.b/c', ExtractFileExtension('a.b/c'));
  Show('ext a.tar.gz', ExtractFileExtension('a.tar.gz'));
  Show('change a.x', ChangeFileExtension('a.x', '.y'));
  Show('change a', ChangeFileExtension('a', '.y'));
  Show('change d.x/a', ChangeFileExtension('d.x/a', '.y'));
  Show('change a.x to none', ChangeFileExtension('a.x', ''));
  Show('rel sibling', ExtractRelativePath('/a/b/', '/a/c/d.txt'));
  Show('rel same', ExtractRelativePath('/a/b/x.txt', '/a/b/y.txt'));
  Show('rel below', ExtractRelativePath('/a/', '/a/b/c'));
  Show('rel up two', ExtractRelativePath('/a/b/c/', '/a/x'));
end.
