program pdf_invoice;
{ A one-page PDF invoice: a title, a table of lines with a ruled frame and
  a total, written to invoice.pdf. }
uses pdfdoc, strings;

type
  TLine = record
    Item: string;
    Qty: Integer;
    Price: Double;
  end;

var
  D: TPDFDoc;
  C: TPDFCanvas;
  S: TFileStream;
  Lines: array of TLine;
  i: Integer;
  y, total: Double;

procedure AddLine(const Item: string; Qty: Integer; Price: Double);
begin
  SetLength(Lines, Length(Lines) + 1);
  Lines[High(Lines)].Item := Item;
  Lines[High(Lines)].Qty := Qty;
  Lines[High(Lines)].Price := Price;
end;

begin
  AddLine('Widgets', 3, 2.50);
  AddLine('Gadgets', 1, 19.90);
  AddLine('Sprockets', 12, 0.75);

  D.Init;
  D.NewDoc('Invoice 1001', 'Vantrel', '', '', 0, 0, '', '');
  D.AddPage;
  C := D.getCanvas;
  C.SetFont('Arial-Bold', 18);
  C.TextOut(50, 780, 'Invoice 1001');
  C.SetFont('Arial', 11);
  C.TextOut(50, 760, 'Customer: Ann Example, 1 Main Street');

  y := 720;
  C.TextOut(55, y, 'Item');
  C.TextOut(300, y, 'Qty');
  C.TextOut(380, y, 'Price');
  C.TextOut(470, y, 'Amount');
  total := 0;
  for i := 0 to High(Lines) do
  begin
    y := y - 18;
    C.TextOut(55, y, Lines[i].Item);
    C.TextOut(300, y, IntToStr(Lines[i].Qty));
    C.TextOut(380, y, FormatFloat('0.00', Lines[i].Price));
    C.TextOut(470, y, FormatFloat('0.00', Lines[i].Qty * Lines[i].Price));
    total := total + Lines[i].Qty * Lines[i].Price;
  end;
  C.SetLineWidth(0.5);
  C.Rectangle(50, y - 6, 480, 740 - y);
  C.Stroke;
  C.SetFont('Arial-Bold', 11);
  C.TextOut(380, y - 24, 'Total');
  C.TextOut(470, y - 24, FormatFloat('0.00', total));

  S.Init('invoice.pdf', fmCreate);
  D.SaveToStream(S);
  S.Free;
  D.Free;
  WriteLn('invoice.pdf written, total ', FormatFloat('0.00', total));
end.
