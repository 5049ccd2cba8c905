// The unit's enumerations keep their ordinals; its three names load it.
uses databases, db, database;
var
  a: TField; b: TBlobField; c: TCheckConstraints; d: TCheckConstraint; e: TCustomConnection; f: TDatabase;
  g: TDataLink; h: TOwnedCollection; i: TDefCollection; j: TDataset; k: TDataSource; l: TDetailDataLink;
  m: TNamedItem; n: TFieldDef; o: TFieldDefs; p: TFields; q: TIndexDef; r: TIndexDefs; s: TLookupList;
  t: TMasterDataLink; u: TMasterParamsDataLink; v: TParam; w: TParams; x: TFixedFormatDataset;
  y: TSDFDataset; z: TCSVDataset; a2: TMemDataset; b2: TBufDataset; e2: TruqSQL;
  f2: TODBCQuery; g2: TSQL3Query; h2: TZivazadDataSet;
  opts: TLocateOptions;
begin
  writeln((a = nil) and (b = nil) and (c = nil) and (d = nil) and (e = nil) and (f = nil) and (g = nil) and (h = nil)
    and (i = nil) and (j = nil) and (k = nil) and (l = nil) and (m = nil) and (n = nil) and (o = nil) and (p = nil)
    and (q = nil) and (r = nil) and (s = nil) and (t = nil) and (u = nil) and (v = nil) and (w = nil) and (x = nil)
    and (y = nil) and (z = nil) and (a2 = nil) and (b2 = nil) and (e2 = nil) and (f2 = nil) and (g2 = nil) and (h2 = nil));
  writeln(Ord(ftWideMemo), ' ', Ord(ftLargeint), ' ', Ord(Low(TBlobType)));
  writeln(Ord(dsOpening), ' ', Ord(DescendingGeneral), ' ', Ord(FoxPro), ' ', Ord(ixNonMaintained), ' ',
          Ord(usDeleted), ' ', Ord(daRetry));
  opts := [loCaseInsensitive, loPartialKey];
  writeln(loPartialKey in opts);
end.
