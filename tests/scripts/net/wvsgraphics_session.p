program wvsgraphics_session;
{ The graphics session over a request's posted data. }
uses wvsgraphics;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Check(const Posted: string);
var
  q: TQuellinRequest;
  g: TGraphics;
begin
  q.Init;
  q.setPostData(Posted);
  g.Init(q);
  WriteLn(Posted, ' -> ', g.getMaxX, ' x ', g.getMaxY);
  g.Free;
  q.Free;
end;

var
  q: TQuellinRequest;
  r: TQuellinResponse;
  g: TGraphics;
begin
  Check('s1|0|0|800|600|c1');
  Check('s1|0|0');
  Check('s1|0|0|800|600|c1|more|fields');
  Check('s1|0|0|99999|abc|c1');
  q.Init; r.Init;
  g.Init(q);
  WriteLn('colour: ', g.getMaxColor, ' result: ', g.Result, ' grOk: ', grOk);
  WriteLn('messages: [', g.ErrorMsg(0), '] [', g.ErrorMsg(1), '] [', g.ErrorMsg(-1), ']');
  r.Write('kept');
  g.Close(r);
  WriteLn('after Close: ', r.getContentBuffer);
  g.Free;
  try g.Result; except Report; end;
  q.Free;
  try g.Init(q); except Report; end;
  r.Free;
end.
