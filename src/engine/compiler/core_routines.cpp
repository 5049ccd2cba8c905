/*
 * Supplies the script source of the run-time helpers as string constants and joins them into one
 * text for the compiler to parse. The array editors share one block layout: the count sits 16
 * bytes before the first element and the highest index 8 bytes before it. _ArraySetLength does the
 * allocating, unsharing and shrinking for copy, delete and insert, so a change to its rules
 * reaches them too. The layout of the text matters as well: core_template.cpp finds each routine
 * by a header, a "begin" and an "end;" that start in the first column, and a template made from
 * the text stores their line numbers.
 */
#include "engine/compiler/core_routines.h"

namespace vantrel {

const std::string_view ZaroDelayedFlags =
    "{$ASSERTIONS ON}{$BOOLEVAL ON}{$CONSTADDRESS ON}{$RANGECHECKS ON}{$AUTOINVOKE OFF}{$AUTOPROPERTIES OFF}"
    "{$LOOSESEMICOLON OFF}{$EXTENDEDSYNTAX ON}{$HINTS OFF}\n";

// s points at the first of the enumeration's name strings.
const std::string_view _ZaroToString_Enum = R"(
function _EnumToString(s: ConstPointer; Index, Lo, Hi: SizeInt): AnsiString;
type
  PEnumName = ^AnsiString;
begin
  Result := '';
  if (Index >= Lo) and (Index <= Hi) then
    Result := PEnumName(PtrUInt(s) + PtrUInt((Index - Lo) * SizeOf(AnsiString)))^;
  if Result = '' then
    Result := 'InvalidEnum(' + ToString(Index) + ')';
end;
)";

// Tests each ordinal from Lo to Hi against the set, which is read through a made-up enumeration
// reaching from 0 to the "%d" value; Lo and Hi therefore have to stay inside that range. The
// element's own renderer receives the element by reference. With Lo = 0, Hi = 3 and a set of 1 and
// 3, the result is "[", the text of 1, ", ", the text of 3, and "]". An empty set gives "[]".
const std::string_view _ZaroToString_Set = R"(
function _%sSetToString(ASet: ConstPointer; AToString: ConstPointer; Lo, Hi: SizeInt): AnsiString;
type
  TSetElement = (sse0, sse1 = %d);
  TSetValue = set of TSetElement;
  PSetValue = ^TSetValue;
  TElementToString = private function(constref AElement: TSetElement): AnsiString;
var
  i: SizeInt;
  e: TSetElement;
  s: AnsiString;
begin
  s := '';
  i := Lo;
  while i <= Hi do
  begin
    e := TSetElement(i);
    if e in PSetValue(ASet)^ then
    begin
      if s <> '' then
        s := s + ', ';
      s := s + TElementToString(AToString)(e);
    end;
    i := i + 1;
  end;
  Result := '[' + s + ']';
end;
)";

// Steps through the elements by address, Size bytes apart, and hands each address to the element
// renderer. The separator depends on the index and not on the text so far, so an element with
// empty text keeps its place: 'a', '' and 'b' give "[a, , b]". With Len = 0 the loop never reads
// Arr, so a nil array gives "[]".
const std::string_view _ZaroToString_Array = R"(
function _ArrayToString(Arr: Pointer; AToString: ConstPointer; Len, Size: SizeInt): AnsiString;
type
  TElementToString = private function(AElement: ConstPointer): AnsiString;
var
  i: SizeInt;
  s: AnsiString;
begin
  s := '';
  i := 0;
  while i < Len do
  begin
    if i > 0 then
      s := s + ', ';
    s := s + TElementToString(AToString)(ConstPointer(PtrUInt(Arr) + PtrUInt(i * Size)));
    i := i + 1;
  end;
  Result := '[' + s + ']';
end;
)";

// The buffer comes from AllocMem, which raises "Out of memory" instead of
// giving nil, so nothing moves through a missing buffer.
const std::string_view _ZaroSwap = R"(
procedure _Swap(var a, b; Size: SizeInt);
var
  t: Pointer;
begin
  if Size <= 0 then
    Exit;
  t := AllocMem(Size);
  try
    Move(a, PByte(t)^, Size);
    Move(b, a, Size);
    Move(PByte(t)^, b, Size);
  finally
    FreeMem(t);
  end;
end;
)";

// The size check comes before anything changes: a length whose block size
// does not fit raises "Out of memory" and leaves p as it was.  A shared
// array keeps its count until the new array holds its copies.
const std::string_view _ZaroSetLength = R"(
procedure _ArraySetLength(var p: Pointer; NewLen, ElSize: SizeInt; Dispose, Copy: ConstPointer);
type
  TElementDispose = private procedure(AElement: Pointer);
  TElementCopy = private procedure(ASource: ConstPointer; ADest: Pointer);
var
  NewSize, OldLen, i, n: SizeInt;
  b, q: Pointer;
begin
  NewSize := 0;
  if (NewLen > 0) and (ElSize > 0) then
  begin
    if NewLen > (High(SizeInt) - 16) div ElSize then
      raise 'Out of memory';
    NewSize := NewLen * ElSize;
  end;
  if p = nil then
  begin
    if NewSize <= 0 then
      Exit;
    b := AllocMem(NewSize + 16);
    PLargeInt(b)^ := 1;
    PLargeInt(PtrUInt(b) + 8)^ := NewLen - 1;
    p := Pointer(PtrUInt(b) + 16);
    Exit;
  end;
  b := Pointer(PtrUInt(p) - 16);
  OldLen := PLargeInt(PtrUInt(b) + 8)^ + 1;
  if PLargeInt(b)^ <= 1 then
  begin
    if NewLen = OldLen then
      Exit;
    if (NewLen < OldLen) and (Dispose <> nil) then
    begin
      i := NewLen;
      if i < 0 then
        i := 0;
      while i < OldLen do
      begin
        TElementDispose(Dispose)(Pointer(PtrUInt(p) + PtrUInt(i * ElSize)));
        i := i + 1;
      end;
    end;
    if NewSize <= 0 then
    begin
      FreeMem(b);
      p := nil;
      Exit;
    end;
    ReallocMem(b, NewSize + 16);
    PLargeInt(b)^ := 1;
    PLargeInt(PtrUInt(b) + 8)^ := NewLen - 1;
    p := Pointer(PtrUInt(b) + 16);
    if NewLen > OldLen then
      FillMem(PByte(PtrUInt(p) + PtrUInt(OldLen * ElSize))^, (NewLen - OldLen) * ElSize, 0);
  end
  else
  begin
    q := nil;
    _ArraySetLength(q, NewLen, ElSize, nil, nil);
    n := OldLen;
    if NewLen < n then
      n := NewLen;
    if n > 0 then
    begin
      if Copy = nil then
        Move(PByte(p)^, PByte(q)^, n * ElSize)
      else
      begin
        i := n - 1;
        while i >= 0 do
        begin
          TElementCopy(Copy)(ConstPointer(PtrUInt(p) + PtrUInt(i * ElSize)), Pointer(PtrUInt(q) + PtrUInt(i * ElSize)));
          i := i - 1;
        end;
      end;
    end;
    PLargeInt(b)^ := PLargeInt(b)^ - 1;
    p := q;
  end;
end;
)";

// Len comes from the caller and is not read from a block header, so p may point into the middle of
// an array, as _ArrayInsert uses it. Count is compared with Len - s because s + Count could
// overflow with the default High(SizeInt): Len = 5 and Start = 3 give c = 2. A negative Start
// becomes 0 without shortening Count. The new block has a count of 1; elements without a Copy
// routine are moved as plain bytes.
const std::string_view _ZaroCopy = R"(
procedure _ArrayCopy(p: ConstPointer; Start: SizeInt = 0; Count: SizeInt = High(SizeInt); Len, ElSize: SizeInt; Copy: ConstPointer; out Result: Pointer);
type
  TElementCopy = private procedure(ASource: ConstPointer; ADest: Pointer);
var
  s, c, i: SizeInt;
begin
  Result := nil;
  if (p = nil) or (Start >= Len) or (Count <= 0) then
    Exit;
  s := Start;
  if s < 0 then
    s := 0;
  c := Count;
  if c > Len - s then
    c := Len - s;
  _ArraySetLength(Result, c, ElSize, nil, nil);
  if Copy = nil then
    Move(PByte(PtrUInt(p) + PtrUInt(s * ElSize))^, PByte(Result)^, c * ElSize)
  else
  begin
    i := 0;
    while i < c do
    begin
      TElementCopy(Copy)(ConstPointer(PtrUInt(p) + PtrUInt((s + i) * ElSize)), Pointer(PtrUInt(Result) + PtrUInt(i * ElSize)));
      i := i + 1;
    end;
  end;
end;
)";

// The first _ArraySetLength keeps the length and only unshares: a block with one holder returns at
// once, a shared one is replaced by a private copy, so other holders never see the deletion. The
// removed elements are then finalised and the tail moves down as raw bytes. The last call passes
// no Dispose because the slots it cuts off hold leftover bytes of elements already moved or
// finalised, which would otherwise be released twice. With Len = 5, Start = 1 and Count = 2,
// elements 1 and 2 are finalised, 3 and 4 move to 1 and 2, and the length becomes 3.
const std::string_view _ZaroDelete = R"(
procedure _ArrayDelete(var p: Pointer; Start: SizeInt; Count: SizeInt = High(SizeInt); ElSize: SizeInt; Dispose, Copy: ConstPointer);
type
  TElementDispose = private procedure(AElement: Pointer);
var
  Len, s, c, i: SizeInt;
begin
  if (p = nil) or (Count <= 0) then
    Exit;
  Len := PLargeInt(PtrUInt(p) - 8)^ + 1;
  s := Start;
  if s < 0 then
    s := 0;
  if s >= Len then
    Exit;
  c := Count;
  if c > Len - s then
    c := Len - s;
  _ArraySetLength(p, Len, ElSize, Dispose, Copy);
  if Dispose <> nil then
  begin
    i := s;
    while i < s + c do
    begin
      TElementDispose(Dispose)(Pointer(PtrUInt(p) + PtrUInt(i * ElSize)));
      i := i + 1;
    end;
  end;
  if s + c < Len then
    Move(PByte(PtrUInt(p) + PtrUInt((s + c) * ElSize))^, PByte(PtrUInt(p) + PtrUInt(s * ElSize))^, (Len - s - c) * ElSize);
  _ArraySetLength(p, Len - c, ElSize, nil, nil);
end;
)";

// A source inside the destination's own block (the array itself or one of
// its elements) is copied aside first: resizing and shifting the
// destination would otherwise move it before it is read.
const std::string_view _ZaroInsert = R"(
procedure _ArrayInsert(Src: ConstPointer; var Dst: Pointer; Start: SizeInt = 0; Count: SizeInt = 0; LenSrc, ElSize: SizeInt; Dispose, Copy: ConstPointer);
type
  TElementDispose = private procedure(AElement: Pointer);
  TElementCopy = private procedure(ASource: ConstPointer; ADest: Pointer);
var
  LenDst, s, c, i: SizeInt;
  d, tmp: Pointer;
  from: ConstPointer;
begin
  if (LenSrc < 0) or (Count < 0) then
    Exit;
  if Dst = nil then
    LenDst := 0
  else
    LenDst := PLargeInt(PtrUInt(Dst) - 8)^ + 1;
  s := Start;
  if s < 0 then
    s := 0;
  if s > LenDst then
    s := LenDst;
  c := Count;
  if c > LenDst - s then
    c := LenDst - s;
  tmp := nil;
  from := Src;
  if (LenSrc > 0) and (Dst <> nil) and (PtrUInt(Src) >= PtrUInt(Dst)) and (PtrUInt(Src) < PtrUInt(Dst) + PtrUInt(LenDst * ElSize)) then
  begin
    _ArrayCopy(Src, 0, LenSrc, LenSrc, ElSize, Copy, tmp);
    from := tmp;
  end;
  try
    _ArraySetLength(Dst, LenDst + LenSrc, ElSize, Dispose, Copy);
    d := Pointer(PtrUInt(Dst) + PtrUInt(s * ElSize));
    if c <> LenSrc then
    begin
      if (c > LenSrc) and (Dispose <> nil) then
      begin
        i := LenSrc;
        while i < c do
        begin
          TElementDispose(Dispose)(Pointer(PtrUInt(d) + PtrUInt(i * ElSize)));
          i := i + 1;
        end;
      end;
      if LenDst - s - c > 0 then
        Move(PByte(PtrUInt(d) + PtrUInt(c * ElSize))^, PByte(PtrUInt(d) + PtrUInt(LenSrc * ElSize))^, (LenDst - s - c) * ElSize);
      if (LenSrc > c) and (Copy <> nil) then
        FillMem(PByte(PtrUInt(d) + PtrUInt(c * ElSize))^, (LenSrc - c) * ElSize, 0);
    end;
    if LenSrc > 0 then
    begin
      if Copy = nil then
        Move(PByte(from)^, PByte(d)^, LenSrc * ElSize)
      else
      begin
        i := 0;
        while i < LenSrc do
        begin
          TElementCopy(Copy)(ConstPointer(PtrUInt(from) + PtrUInt(i * ElSize)), Pointer(PtrUInt(d) + PtrUInt(i * ElSize)));
          i := i + 1;
        end;
      end;
    end;
    _ArraySetLength(Dst, LenDst + LenSrc - c, ElSize, nil, nil);
  finally
    if tmp <> nil then
      _ArraySetLength(tmp, 0, ElSize, Dispose, nil);
  end;
end;
)";

// Replaces the first "%s" and the first "%d" by plain search, not by a format call. "Small" and 31
// give a function _SmallSetToString whose enumeration ends at sse1 = 31. NamePart must not contain
// "%d" itself, since the second search would meet it first.
std::string SetToStringText(std::string_view NamePart, int HighElement) {
  std::string r(_ZaroToString_Set);
  std::size_t at = r.find("%s");
  // The test matters because std::string::replace throws std::out_of_range for a position of npos.
  if (at != std::string::npos) r.replace(at, 2, NamePart);
  // Searched afresh because the first replacement moved what follows: "%s" to "Small" shifts it by
  // three characters.
  at = r.find("%d");
  if (at != std::string::npos) r.replace(at, 2, std::to_string(HighElement));
  return r;
}

// The order of the pieces is part of the contract with core_template.cpp, which matches routines
// to template entries by position: the enumeration renderer is 0 and _ArraySetLength is 5.
// Swapping two pieces would keep the count of nine that the replay checks, yet pair nodes with the
// wrong code, so a template has to be made again after such a change.
std::string DelayedCoreText() {
  std::string r;
  // The set template counts twice as it is expanded twice. Filling in the marks adds 3 characters
  // for "Small" and 31 and 4 for "Large" and 255, which the spare 16 cover. A low estimate would
  // cost only a reallocation.
  r.reserve(ZaroDelayedFlags.size() + _ZaroToString_Enum.size() + 2 * _ZaroToString_Set.size() +
            _ZaroToString_Array.size() + _ZaroSwap.size() + _ZaroSetLength.size() + _ZaroCopy.size() +
            _ZaroDelete.size() + _ZaroInsert.size() + 16);
  // The switches have to come first to apply to the routines after them.
  r += ZaroDelayedFlags;
  r += _ZaroToString_Enum;
  // The name part keeps the two expansions apart as global routines; neither adds a line feed, so
  // both take the same number of lines.
  r += SetToStringText("Small", 31);
  r += SetToStringText("Large", 255);
  r += _ZaroToString_Array;
  r += _ZaroSwap;
  // Stands ahead of copy, delete and insert, which all call it; insert also calls _ArrayCopy.
  r += _ZaroSetLength;
  r += _ZaroCopy;
  r += _ZaroDelete;
  r += _ZaroInsert;
  return r;
}

}  // namespace vantrel
