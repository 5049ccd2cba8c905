// The system library's rows in registration order (see syslib_table.h).
#include "engine/compiler/syslib_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <type_traits>

#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/compiler/to_string_natives.h"
#include "engine/eval/to_string.h"
#include "rtl/currency.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

using K = EZaroSysConstKind;
using F = EZaroSysTypeForm;

// A row as the table below writes it, with its texts and native as
// pointers.  Only constant expressions read these rows: the program holds
// them in the pointer-free form of TSysRow, made from them at compile time.
struct TSysRowText {
  // Kind decides which other fields carry meaning. A Type row uses Form with Base, the integer
  // fields or Decl; a Constant row uses ConstKind with IntValue; a Routine row uses Decl, its
  // native, InterpreterOnly and Family. Fields outside that selection keep the defaults given
  // here.
  EZaroSysRowKind Kind = EZaroSysRowKind::Routine;
  // Has meaning for Type rows. With Text the type is described by the source text in Decl; with
  // the other forms Decl stays null and Base or the integer fields describe it, except that Label
  // and ConstPointer need neither.
  EZaroSysTypeForm Form = EZaroSysTypeForm::Text;
  // Width in bytes for an IntBySize type, such as 8 for SizeInt and 4 for Cardinal. It stays 0 in
  // rows of other forms.
  uint8_t IntSize = 0;
  bool IntSigned = false;
  // The base type that a BaseCopy, PointerTo or Distinct row builds on, so PByte is PointerTo with
  // ltUInt8. Rows whose form needs no base keep ltUnknown.
  EZaroBaseType Base = ltUnknown;
  // Null in Routine rows: a routine's name is read out of its header by PlainRoutineName, so it is
  // written once and cannot disagree with Decl.
  const char* Name = nullptr;
  // The type's definition without its name for a Text type, or the complete header for a routine.
  // Null for constants and for types described by Form alone.
  const char* Decl = nullptr;
  // The constant's value, whatever its ConstKind: a character code for Char, -1 or 0 for LongBool.
  // For an Extended constant it is instead the position of the value in kExtendedValues.
  int64_t IntValue = 0;
  // Proc and Func have different signatures, hence two fields. A routine row sets one of them and
  // leaves the other null, and Native names the one that is set.
  TZaroImportedProc Proc = nullptr;
  TZaroImportedFunc Func = nullptr;
  // Which of Proc and Func the row holds.  Said by the row itself: a
  // function's address compared with null is no constant expression in
  // the sanitizer builds.
  EZaroSysNative Native = EZaroSysNative::None;
  EZaroSysConstKind ConstKind = EZaroSysConstKind::LongInt;
  // Set through ZR_PROC_IO, which the rows of family 17 use. Abstract in family 22 shares a native
  // template with them but is written with ZR_PROC, so it does not carry the flag.
  bool InterpreterOnly = false;
  // The routine's group number, counted from 1 as SysFamilyName expects. 0 marks a row that
  // belongs to no family, which is the case for types and constants.
  uint8_t Family = 0;
};

// Common start of the row builders below: it fills the three shared fields and leaves the rest at
// their defaults, so each builder only has to set what its own kind of row needs.
constexpr TSysRowText Row(EZaroSysRowKind Kind, const char* Name, const char* Decl) {
  TSysRowText r;
  r.Kind = Kind;
  r.Name = Name;
  r.Decl = Decl;
  return r;
}
// Builds a type that needs no source text. Base may be left out for forms that have none, as the
// Label and ConstPointer rows do; for BaseCopy, PointerTo and Distinct it has to be given, or the
// row would say ltUnknown.
constexpr TSysRowText TypeRow(const char* Name, F Form, EZaroBaseType Base = ltUnknown) {
  TSysRowText r = Row(EZaroSysRowKind::Type, Name, nullptr);
  r.Form = Form;
  r.Base = Base;
  return r;
}
// Builds a type from its source text. These are the rows TypeMayWait considers for the type index;
// types made by TypeRow or IntType are turned down there because of their form.
constexpr TSysRowText TextType(const char* Name, const char* Decl) {
  TSysRowText r = Row(EZaroSysRowKind::Type, Name, Decl);
  r.Form = F::Text;
  return r;
}
// Builds an integer type from its size and signedness instead of a base type, so Base stays
// ltUnknown. SizeInt is 8 bytes signed and SizeUInt 8 bytes unsigned.
constexpr TSysRowText IntType(const char* Name, uint8_t Size, bool Signed) {
  TSysRowText r = Row(EZaroSysRowKind::Type, Name, nullptr);
  r.Form = F::IntBySize;
  r.IntSize = Size;
  r.IntSigned = Signed;
  return r;
}
// Builds a constant whose value fits in 64 bits. Extended constants must go through FloatConst,
// because a plain number stored here with K::Extended would later be taken as an index into
// kExtendedValues.
constexpr TSysRowText Const(const char* Name, K Kind, int64_t Value) {
  TSysRowText r = Row(EZaroSysRowKind::Constant, Name, nullptr);
  r.ConstKind = Kind;
  r.IntValue = Value;
  return r;
}

// The Extended constants' values, kept out of the rows (see TSysRow::IntValue).
constexpr long double kExtendedValues[] = {
    1.5E-45L,  3.4E38L,  5.0E-324L, 1.7E308L, 1.9E-4932L, 1.1E4932L, 922337203685477.5807L, -922337203685477.5808L,
    3.4E-4932L, 1.0L,
};

// Builds an Extended constant by storing where its value sits in kExtendedValues. MaxSingle,
// 3.4E38L, is the second entry and gets IntValue 1; RTLVersion, 1.0L, is the last and gets 9. To
// add a constant with a new value, add the value to the array as well.
constexpr TSysRowText FloatConst(const char* Name, long double Value) {
  TSysRowText r = Row(EZaroSysRowKind::Constant, Name, nullptr);
  r.ConstKind = K::Extended;
  // -1 means not found yet. It is no valid index, so the test after the loop can tell a missing
  // value from a match at position 0.
  r.IntValue = -1;
  // The comparison is exact, so the literal in a row and the one in the array must have the same
  // long double value; dropping the L suffix on one side can make them differ. Rows may share an
  // entry: MaxExtended and MaxFloat both find 1.1E4932L at index 5.
  for (std::size_t i = 0; i < std::size(kExtendedValues); ++i)
    if (kExtendedValues[i] == Value) r.IntValue = static_cast<int64_t>(i);
  // A value missing from kExtendedValues stops the build here.
  if (r.IntValue < 0) throw "an Extended constant's value is missing from kExtendedValues";
  // Reached only with a valid index. As kRows is constexpr, its builders run during compilation,
  // where evaluating a throw is an error rather than an exception, so no row with IntValue -1 can
  // get into the table.
  return r;
}
// Builds a routine row. Native must agree with the pointer that is not null, since kRowData
// numbers the natives and NativeList collects them by Native without looking at the pointers; the
// macros below keep the two in step.
constexpr TSysRowText Routine(int Family, const char* Decl, TZaroImportedProc Proc, TZaroImportedFunc Func,
                              EZaroSysNative Native, bool InterpreterOnly) {
  // The name is passed as null because the header already contains it.
  TSysRowText r = Row(EZaroSysRowKind::Routine, nullptr, Decl);
  r.Proc = Proc;
  r.Func = Func;
  r.Native = Native;
  r.InterpreterOnly = InterpreterOnly;
  // The field has 8 bits, enough for the family numbers in use, 1 to 22. A larger number is cut
  // down silently by this cast.
  r.Family = static_cast<uint8_t>(Family);
  return r;
}
// The macros take the native's address and pair it with the matching Native value. A template
// native with more than one argument needs its own parentheses in the table, as in
// (_ZaroIncDec<uint64_t, -1>), since the preprocessor would otherwise split it at the comma.
#define ZR_PROC(FAM, DECL, NATIVE) Routine(FAM, DECL, &NATIVE, nullptr, EZaroSysNative::Proc, false)
// For natives that return a value. The address goes into Func, so using this macro with a native
// of the procedure signature fails to compile instead of producing a wrong call.
#define ZR_FUNC(FAM, DECL, NATIVE) Routine(FAM, DECL, nullptr, &NATIVE, EZaroSysNative::Func, false)
// Same as ZR_PROC but with InterpreterOnly set.
#define ZR_PROC_IO(FAM, DECL, NATIVE) Routine(FAM, DECL, &NATIVE, nullptr, EZaroSysNative::Proc, true)

// A row's position is its row number throughout the indexes below, which are recomputed on each
// build, so inserting a row needs no renumbering. Order still matters for the texts: BFile names
// File and bfBufSize, and TReplaceFlags names TReplaceFlagsItems, each declared in an earlier row.
// Keep a new row after the ones its text refers to.
constexpr TSysRowText kRows[] = {
    // 1. The first types and constants.
    TypeRow("!label", F::Label),
    TypeRow("ConstPointer", F::ConstPointer),
    TypeRow("Char", F::BaseCopy, ltAnsiChar),
    TypeRow("EvalBool", F::BaseCopy, ltLongBool),
    TextType("TMethod", "packed record Method, Self: Pointer; end;"),
    Const("True", K::LongBool, -1),
    Const("False", K::LongBool, 0),
    Const("nil", K::Pointer, 0),
    // 3. Types "Bool" to "TBoxArray".
    TypeRow("Bool", F::BaseCopy, ltLongBool),
    IntType("SizeInt", 8, true),
    IntType("SizeUInt", 8, false),
    IntType("NativeInt", 8, true),
    IntType("NativeUInt", 8, false),
    TypeRow("LargeInt", F::BaseCopy, ltInt64),
    TypeRow("LargeWord", F::BaseCopy, ltUInt64),
    TypeRow("QWord", F::BaseCopy, ltUInt64),
    IntType("PtrInt", 8, true),
    IntType("PtrUInt", 8, false),
    TypeRow("PByte", F::PointerTo, ltUInt8),
    TypeRow("Byte", F::BaseCopy, ltUInt8),
    TypeRow("ShortInt", F::BaseCopy, ltInt8),
    TypeRow("Short", F::BaseCopy, ltInt8),
    TypeRow("Word", F::BaseCopy, ltUInt16),
    TypeRow("SmallWord", F::BaseCopy, ltUInt16),
    TypeRow("SmallInt", F::BaseCopy, ltInt16),
    TypeRow("LongWord", F::BaseCopy, ltUInt32),
    TypeRow("LongInt", F::BaseCopy, ltInt32),
    TypeRow("Long", F::BaseCopy, ltInt32),
    IntType("Cardinal", 4, false),
    TypeRow("Integer", F::BaseCopy, ltInt32),
    TypeRow("PChar", F::PointerTo, ltAnsiChar),
    TextType("TStringArray", "array of string"),
    TextType("TCharArray", "array of Char"),
    TextType("TByteArray", "array of byte"),
    TextType("TWordArray", "array of Word"),
    TextType("TLongWordArray", "array of LongWord"),
    TextType("TQWordArray", "array of QWord"),
    TextType("TLargeWordArray", "array of QWord"),
    TextType("TShortIntArray", "array of Shortint"),
    TextType("TSmallIntArray", "array of Smallint"),
    TextType("TIntegerArray", "array of Integer"),
    TextType("TLongIntArray", "array of Longint"),
    TextType("TLargeIntArray", "array of Int64"),
    TextType("TCardinalArray", "array of Cardinal"),
    TextType("TInt64Array", "array of Int64"),
    TextType("TSingleArray", "array of Single"),
    TextType("TDoubleArray", "array of Double"),
    TextType("TExtendedArray", "array of extended"),
    TextType("TCurrencyArray", "array of Currency"),
    TextType("TBoolArray", "array of boolean"),
    TextType("TBooleanArray", "array of boolean"),
    TextType("TVariantArray", "array of variant"),
    TextType("File", "Pointer"),
    TextType("BinaryFile", "Pointer"),
    TextType("TextFile", "Pointer"),
    TextType("Text", "Pointer"),
    TextType("SearchRec", "Pointer"),
    TextType("PAnsiChar", "PChar"),
    TextType("PLargeInt", "^Int64"),
    TextType("PLargeWord", "^UInt64"),
    // A whole 64-bit shared-library handle.
    TextType("HModule", "UInt64"),
    TextType("PModule", "^LongWord"),
    TextType("NamedIndexCollection", "record names:TStringArray; ids:pointer; end"),
    TextType("Point2D", "record x,y:single; end"),
    TextType("TPoint2DArray", "array of Point2D"),
    TextType("Rectangle", "record x,y:single; width,height:longint; end"),
    TextType("Resolution", "record format:word; refreshRate,width,height:longint; end"),
    TextType("TResolutionArray", "array of Resolution"),
    TextType("Circle", "record center:Point2D; radius:longint; end"),
    TextType("LineSegment", "record startPoint,endPoint:Point2D; end"),
    TextType("Triangle", "record points:Array [0..2] of Point2D; end"),
    TextType("MusicData", "record music:pointer;filename,name:string; end"),
    TextType("BitmapData",
             "record filename,name:string; surface:pointer; width,height:longint; "
             "TextureWidthRatio,TextureHeightRatio:Single;cellWidth,cellHeight,cellColumns,cellRows,cellCount:"
             "Longint; nonTransparentPixels:Array of TBooleanArray; clipStack: Array of Rectangle; end"),
    TextType("TBox", "record X1, Y1, X2, Y2: integer; end"),
    TextType("TBoxArray", "array of TBox"),
    // 4. Constants "null" to "No".
    Const("null", K::Pointer, 0),
    Const("LineEnding", K::Char, 10),
    Const("NilHandle", K::Int64, 0),
    Const("fmOpenRead", K::LongInt, 0),
    Const("fmOpenReadWrite", K::LongInt, 2),
    Const("fmOpenWrite", K::LongInt, 1),
    Const("MaxInt", K::LongInt, 2147483647),
    Const("MinInt", K::LongInt, -2147483647 - 1),
    Const("MaxLongint", K::LongInt, 2147483647),
    Const("MinLongint", K::LongInt, -2147483647 - 1),
    Const("MaxSmallInt", K::LongInt, 32767),
    Const("MinSmallInt", K::LongInt, -32768),
    Const("MaxShortInt", K::LongInt, 127),
    Const("MinShortInt", K::LongInt, -128),
    Const("MaxLargeInt", K::Int64, 9223372036854775807),
    Const("MinLargeInt", K::Int64, -9223372036854775807 - 1),
    FloatConst("MinSingle", 1.5E-45L),
    FloatConst("MaxSingle", 3.4E38L),
    FloatConst("MinDouble", 5.0E-324L),
    FloatConst("MaxDouble", 1.7E308L),
    FloatConst("MinExtended", 1.9E-4932L),
    FloatConst("MaxExtended", 1.1E4932L),
    FloatConst("MaxCurrency", 922337203685477.5807L),
    FloatConst("MinCurrency", -922337203685477.5808L),
    FloatConst("MaxFloat", 1.1E4932L),
    FloatConst("MinFloat", 3.4E-4932L),
    Const("AllFilesMask", K::Char, '*'),
    Const("DirectorySeparator", K::Char, '/'),
    Const("DriveSeparator", K::Char, ':'),
    Const("PathSeparator", K::Char, '/'),
    Const("IsFilenameCaseSensitive", K::LongBool, -1),
    Const("ControlZMarksEOF", K::LongBool, 0),
    Const("fmAppend", K::LongWord, 0xD7B4),
    Const("fmClosed", K::LongWord, 0xD7B0),
    Const("fmInOut", K::LongWord, 0xD7B3),
    Const("fmInput", K::LongWord, 0xD7B1),
    Const("fmOutput", K::LongWord, 0xD7B2),
    Const("MaxPathLength", K::LongInt, 4096),
    Const("On", K::LongBool, -1),
    Const("Yes", K::LongBool, -1),
    Const("Off", K::LongBool, 0),
    Const("No", K::LongBool, 0),
    // 5. The replace flags.
    TextType("TReplaceFlagsItems", "(rfReplaceAll, rfIgnoreCase)"),
    TextType("TReplaceFlags", "set of TReplaceFlagsItems"),
    // 6. Constants "RTLVersion" to "DateDelta".
    FloatConst("RTLVersion", 1.0L),
    Const("HoursPerDay", K::LongInt, 24),
    Const("MinsPerHour", K::LongInt, 60),
    Const("SecsPerMin", K::LongInt, 60),
    Const("MSecsPerSec", K::LongInt, 1000),
    Const("MinsPerDay", K::LongInt, 1440),
    Const("SecsPerDay", K::LongInt, 86400),
    Const("MSecsPerDay", K::LongInt, 86400000),
    Const("DateDelta", K::LongInt, 693594),
    // 7.-9. "TTime", "bfBufSize", "BFile".
    TypeRow("TTime", F::Distinct, ltDouble),
    Const("bfBufSize", K::LongWord, 32768),
    TextType("BFile", "record f:File; bufSiz:Longint; bufPtr:Longint; buf:Packed Array[0..bfBufSize-1] of Char; end"),
    // 10. Routines "_Write" to "GetProcedureAddress".
    // Compiler support routines and memory
    ZR_PROC(1, "_Write(s: string);", _ZaroWrite),
    ZR_PROC(1, "_Print(s: string);", _ZaroPrint),
    ZR_PROC(1, "_WriteLn();", _ZaroWriteLn),
    ZR_PROC(1, "_Assert(Expr: EvalBool); overload;", _ZaroAssert),
    ZR_PROC(1, "_Assert(Expr: EvalBool; Msg: string); overload;", _ZaroAssertMsg),
    ZR_PROC(1, "_RangeCheck(Idx, Lo, Hi: SizeInt);", _ZaroRangeCheck),
    ZR_PROC(1, "_RangeCheckU(Idx: UInt64; Lo, Hi: SizeInt);", _ZaroRangeCheckU),
    ZR_PROC(1, "_SStr_SetLen(var s; l: SizeInt; m: UInt8);", _ZaroSStr_SetLen),
    ZR_PROC(1, "_AStr_SetLen(var s: AnsiString; l: SizeInt);", _ZaroAStr_SetLen),
    ZR_PROC(1, "_WStr_SetLen(var s: WideString; l: SizeInt);", _ZaroWStr_SetLen),
    ZR_PROC(1, "_UStr_SetLen(var s: UnicodeString; l: SizeInt);", _ZaroUStr_SetLen),
    ZR_PROC(1, "_SStr_Copy(s: ShortString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);", _ZaroSStr_Copy),
    ZR_PROC(1, "_AStr_Copy(s: AnsiString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);", _ZaroAStr_Copy),
    ZR_PROC(1, "_WStr_Copy(s: WideString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: WideString);", _ZaroWStr_Copy),
    ZR_PROC(1, "_UStr_Copy(s: UnicodeString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: UnicodeString);", _ZaroUStr_Copy),
    ZR_PROC(1, "_SStr_Delete(var s; Start: SizeInt; Count: SizeInt = High(SizeInt); m: UInt8 = 255);", _ZaroSStr_Delete),
    ZR_PROC(1, "_AStr_Delete(var s: AnsiString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroAStr_Delete),
    ZR_PROC(1, "_WStr_Delete(var s: WideString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroWStr_Delete),
    ZR_PROC(1, "_UStr_Delete(var s: UnicodeString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroUStr_Delete),
    ZR_PROC(1, "_AStr_Insert(Src: AnsiString; var Dst: AnsiString; Pos: SizeInt = 1; Count: SizeInt = 0);", _ZaroAStr_Insert),
    ZR_PROC(1, "_WStr_Insert(Src: WideString; var Dst: WideString; Pos: SizeInt = 1; Count: SizeInt = 0);", _ZaroWStr_Insert),
    ZR_PROC(1, "_UStr_Insert(Src: UnicodeString; var Dst: UnicodeString; Pos: SizeInt = 1; Count: SizeInt = 0);", _ZaroUStr_Insert),
    ZR_FUNC(1, "GetMem(i: SizeInt): Pointer;overload", _ZaroGetMem),
    ZR_FUNC(1, "AllocMem(i: SizeInt): Pointer;overload", _ZaroAllocMem),
    ZR_PROC(1, "FreeMem(p: Pointer);", _ZaroFreeMem),
    ZR_PROC(1, "ReallocMem(var p: Pointer; s: SizeInt);", _ZaroReallocMem),
    ZR_PROC(1, "FillMem(var p; s: SizeInt; b: UInt8 = 0);", _ZaroFillMem),
    ZR_PROC(1, "Move(constref Src; var Dst; s: SizeInt);", _ZaroMove),
    ZR_FUNC(1, "CompareMem(constref p1, p2; Length: SizeInt): EvalBool;", _ZaroCompareMem),
    ZR_FUNC(1, "Compare(X,Y:Int64):Longint;", _ZaroCompare),
    ZR_FUNC(1, "Assigned(constref p): EvalBool;", _ZaroAssigned),
    ZR_PROC(1, "RaiseException(Ex: string); overload;", _ZaroRaiseString),
    ZR_PROC(1, "UniqueString(var Str: AnsiString); overload;", _ZaroAStr_Unique),
    ZR_PROC(1, "UniqueString(var Str: WideString); overload;", _ZaroWStr_Unique),
    ZR_PROC(1, "UniqueString(var Str: UnicodeString); overload;", _ZaroUStr_Unique),
    ZR_PROC(1, "GetMem(p:pointer;S:Int32);overload", _ZaroGetMem2),
    ZR_PROC(1, "FreeMem(p:Pointer;S:Int32);overload", _ZaroFreeMem2),
    ZR_PROC(1, "FillByte(var p;S:Int32;b:UInt8=0)", _ZaroFillByte),
    ZR_PROC(1, "FillChar(var p;S:Int32;C:Char=#0)", _ZaroFillMem2),
    // Character case, search and replace
    ZR_FUNC(2, "UpperCase(s:string):string", _ZaroUpperCase),
    ZR_FUNC(2, "LowerCase(s:string):string", _ZaroLowerCase),
    ZR_FUNC(2, "UpCase(c:AnsiChar):AnsiChar;overload", _ZaroUpCaseChar),
    ZR_FUNC(2, "LoCase(c:AnsiChar):AnsiChar;overload", _ZaroLoCaseChar),
    ZR_FUNC(2, "UpCase(c:WideChar):WideChar;overload", _ZaroUpCaseWideChar),
    ZR_FUNC(2, "StringReplace(S,OldPattern,NewPattern:string;Flags:TReplaceFlags):string", _ZaroStringReplace),
    ZR_FUNC(2, "Pos(Substr:string;Source:string):LongInt", _ZaroPos),
    ZR_FUNC(2, "LastPos(Ch:Char;Source:string):LongInt", _ZaroLastPos),
    ZR_FUNC(2, "CharCount(S:String;C:Char;IgnoreCase:Boolean=False):Longint", _ZaroCharCount),
    // Global lock
    ZR_PROC(3, "GLock", _ZaroGLock),
    ZR_PROC(3, "GUnlock", _ZaroGUnlock),
    // Program, ordinals and bytes
    ZR_FUNC(4, "Paramcount:Longint", _ZaroParamcount),
    ZR_FUNC(4, "Paramstr(W:Longint):String", _ZaroParamstr),
    ZR_PROC(4, "Yield(x:UInt16)", _ZaroYield),
    ZR_FUNC(4, "Chr(x:UInt8):AnsiChar", _ZaroChr),
    ZR_FUNC(4, "Ord(Ch:AnsiChar):UInt8;overload", _ZaroOrdChar),
    ZR_FUNC(4, "Ord(Ch:Boolean):UInt8;overload", _ZaroOrdBool),
    // A wide character's whole code (the AnsiChar form kept its low byte).
    ZR_FUNC(4, "Ord(Ch:WideChar):Word;overload", _ZaroOrdWideChar),
    ZR_FUNC(4, "OrdIndicator(b:byte):String;overload", _ZaroOrdIndicator<uint8_t>),
    ZR_FUNC(4, "OrdIndicator(b:Word):String;overload", _ZaroOrdIndicator<uint16_t>),
    ZR_FUNC(4, "OrdIndicator(b:LongWord):String;overload", _ZaroOrdIndicator<uint32_t>),
    ZR_FUNC(4, "OrdIndicator(b:QWord):String;overload", _ZaroOrdIndicator<uint64_t>),
    ZR_FUNC(4, "hi(b:Byte):Byte;overload", _ZaroHiByte),
    ZR_FUNC(4, "hi(i:Smallint):Byte;overload", _ZaroHi<int16_t>),
    ZR_FUNC(4, "hi(w:Word):Byte;overload", _ZaroHi<uint16_t>),
    ZR_FUNC(4, "hi(l:LongInt):Word;overload", _ZaroHi<int32_t>),
    ZR_FUNC(4, "hi(l:LongWord):Word;overload", _ZaroHi<uint32_t>),
    ZR_FUNC(4, "hi(i:Int64):LongWord;overload", _ZaroHi<int64_t>),
    ZR_FUNC(4, "hi(Q:QWord):LongWord;overload", _ZaroHi<uint64_t>),
    ZR_FUNC(4, "lo(b:Byte):Byte;overload", _ZaroLoByte),
    ZR_FUNC(4, "lo(i:Smallint):Byte;overload", _ZaroLo<int16_t>),
    ZR_FUNC(4, "lo(w:Word):Byte;overload", _ZaroLo<uint16_t>),
    ZR_FUNC(4, "lo(l:LongInt):Word;overload", _ZaroLo<int32_t>),
    ZR_FUNC(4, "lo(l:LongWord):Word;overload", _ZaroLo<uint32_t>),
    ZR_FUNC(4, "lo(i:Int64):LongWord;overload", _ZaroLo<int64_t>),
    ZR_FUNC(4, "lo(Q:QWord):LongWord;overload", _ZaroLo<uint64_t>),
    // Text and number conversion
    ZR_PROC(5, "Str(const N:Longint;Out S:String)", _ZaroStr),
    ZR_FUNC(5, "StrToHex(S:String):String", _ZaroStrToHex),
    ZR_FUNC(5, "HexToStr(S:String):String", _ZaroHexToStr),
    ZR_FUNC(5, "HexToInt(S:String):Longint", _ZaroHexToInt),
    ZR_FUNC(5, "CleanStr(S:String):String", _ZaroCleanStr),
    ZR_PROC(5, "Val(S:String;var V:Longint;out Code:Word);overload", _ZaroValWord),
    ZR_PROC(5, "Val(S:String;var V:Longint;out Code:Longint);overload", _ZaroValLongint),
    // Process and current directory
    ZR_FUNC(6, "GetProcessID:LongWord", _ZaroGetProcessID),
    ZR_FUNC(6, "GetThreadID:LongWord", _ZaroGetThreadID),
    ZR_PROC(6, "FlushFiles", _ZaroFlushFiles),
    ZR_FUNC(6, "ApplicationName:String", _ZaroApplicationName),
    ZR_FUNC(6, "GetCurrentDir:String", _ZaroGetCurrentDir),
    ZR_FUNC(6, "GetCurrentPath:String", _ZaroGetCurrentDir),
    ZR_FUNC(6, "SetCurrentDir(S:String):Boolean;", _ZaroSetCurrentDir),
    ZR_FUNC(6, "SetCurrentPath(S:String):Boolean;", _ZaroSetCurrentDir),
    ZR_FUNC(6, "LastOSError:Longint", _ZaroLastOSError),
    // Untyped files
    ZR_PROC(7, "AssignFile(var F:File;Filename:String)", _ZaroAssignFile),
    ZR_PROC(7, "AssignText(var T:TextFile;Filename:String)", _ZaroAssignText),
    ZR_PROC(7, "Rewrite(var F:File;BlockSize:Longint);overload", _ZaroRewriteFile),
    ZR_PROC(7, "Reset(var F:File;BlockSize:Longint);overload", _ZaroResetFile),
    ZR_PROC(7, "CloseFile(var F:File)", _ZaroCloseFile),
    ZR_PROC(7, "EraseFile(var F:File)", _ZaroEraseFile),
    ZR_FUNC(7, "EndOfFile(var F:File):Boolean;overload", _ZaroEndOfFile),
    ZR_PROC(7, "BlockRead(var F:File;var Buf;count:longint;var NumRead:Longint);overload", _ZaroBlockRead<int32_t>),
    ZR_PROC(7, "BlockRead(var F:File;var Buf;count:largeint;var NumRead:Largeint);overload", _ZaroBlockRead<int64_t>),
    ZR_PROC(7, "BlockRead(var F:File;var Buf:String;count:longint;var NumRead:Longint);overload", _ZaroBlockReadStr<int32_t>),
    ZR_PROC(7, "BlockRead(var F:File;var Buf:String;count:largeint;var NumRead:Largeint);overload", _ZaroBlockReadStr<int64_t>),
    ZR_PROC(7, "BlockWrite(var F:File;var Buf;count:longint;var NumWrite:Longint);overload", _ZaroBlockWrite<int32_t>),
    ZR_PROC(7, "BlockWrite(var F:File;var Buf;count:largeint;var NumWrite:Largeint);overload", _ZaroBlockWrite<int64_t>),
    ZR_PROC(7, "BlockWrite(var F:File;var Buf:String;count:longint;var NumWrite:Longint);overload", _ZaroBlockWriteStr<int32_t>),
    ZR_PROC(7, "BlockWrite(var F:File;var Buf:String;count:largeint;var NumWrite:Largeint);overload", _ZaroBlockWriteStr<int64_t>),
    ZR_FUNC(7, "FileSize(var F:File):Largeint;overload", _ZaroFileSize),
    ZR_FUNC(7, "FilePos(var F:File):Largeint", _ZaroFilePos),
    ZR_PROC(7, "RenameFile(var F:File;NewName:String);overload", _ZaroRenameFile),
    ZR_PROC(7, "SeekFile(var F:File;Pos:Longint)", _ZaroSeekFile),
    ZR_PROC(7, "Truncate(var F:File)", _ZaroTruncate),
    // Text files
    ZR_PROC(8, "Rewrite(var T:TextFile);overload", _ZaroRewriteText),
    ZR_PROC(8, "Reset(var T:TextFile);overload", _ZaroResetText),
    ZR_PROC(8, "Append(var T:TextFile)", _ZaroAppendText),
    ZR_PROC(8, "CloseText(var T:TextFile)", _ZaroCloseText),
    ZR_FUNC(8, "EndOfText(var T:TextFile):Boolean", _ZaroEndOfText),
    ZR_PROC(8, "WriteText(var T:TextFile;S:String)", _ZaroWriteText),
    ZR_PROC(8, "WriteLnText(var T:TextFile;S:String)", _ZaroWriteLnText),
    ZR_FUNC(8, "ReadLnText(var T:TextFile):String;overload", _ZaroReadLnText),
    ZR_PROC(8, "EraseText(var T:TextFile)", _ZaroEraseText),
    ZR_PROC(8, "FlushText(var T:TextFile)", _ZaroFlushText),
    ZR_PROC(8, "RenameText(var T:TextFile;NewName:String)", _ZaroRenameText),
    ZR_FUNC(8, "SeekEOF(var T:TextFile):Largeint", _ZaroSeekEOF),
    // Buffered file reading and I/O results
    ZR_PROC(9, "AssignBFile(var bf:BFile;fn:String)", _ZaroAssignBFile),
    ZR_PROC(9, "ResetBFile(var bf:BFile)", _ZaroResetBFile),
    ZR_FUNC(9, "EndOfBFile(var bf:BFile):Boolean", _ZaroEndOfBFile),
    ZR_PROC(9, "CloseBFile(var bf:BFile)", _ZaroCloseBFile),
    ZR_PROC(9, "ReadBFile(var bf:BFile;var bfr;count:Word;var actCount:Word)", _ZaroReadBFile),
    ZR_FUNC(9, "ReadBFileChar(var bf:BFile):Char", _ZaroReadBFileChar),
    ZR_FUNC(9, "PeekBFileChar(var bf:BFile):Char", _ZaroPeekBFileChar),
    ZR_FUNC(9, "ReadBFileText(var bf:BFile;var bfr;count:Word;var actCount:Word):Boolean", _ZaroReadBFileText),
    ZR_FUNC(9, "ReadBFileToChar(var bf:BFile;var bfr;count:Word;Del:Char;var actCount:Word):Boolean", _ZaroReadBFileToChar),
    ZR_FUNC(9, "GetBFileSize(var bf:BFile):Int64", _ZaroGetBFileSize),
    ZR_FUNC(9, "GetBFilePos(var bf:BFile):Int64", _ZaroGetBFilePos),
    ZR_FUNC(9, "BFileIOResult:Word", _ZaroBFileIOResult),
    ZR_FUNC(9, "IOResult:Word", _ZaroIOResult),
    // Small routines and whole-file operations
    ZR_FUNC(10, "MinNotZero(L1,L2:Longint):Longint;", _ZaroMinNotZero),
    ZR_PROC(10, "AppendToFile(Filename:String;Buf:String);", _ZaroAppendToFile),
    ZR_FUNC(10, "DeleteFile(S:String):Boolean", _ZaroDeleteFile),
    ZR_FUNC(10, "SetFileDate(S:String;Ts:Int64):Boolean", _ZaroSetFileDate),
    ZR_FUNC(10, "ParseInt(S:String):Longint", _ZaroParseInt),
    // Byte order
    ZR_FUNC(11, "SwapEndian(N:Int16):Int16;overload", _ZaroSwapEndian<int16_t>),
    ZR_FUNC(11, "SwapEndian(N:Int32):Int32;overload", _ZaroSwapEndian<int32_t>),
    ZR_FUNC(11, "SwapEndian(N:Int64):Int64;overload", _ZaroSwapEndian<int64_t>),
    ZR_FUNC(11, "SwapEndian(N:UInt16):UInt16;overload", _ZaroSwapEndian<uint16_t>),
    ZR_FUNC(11, "SwapEndian(N:UInt32):UInt32;overload", _ZaroSwapEndian<uint32_t>),
    ZR_FUNC(11, "SwapEndian(N:UInt64):UInt64;overload", _ZaroSwapEndian<uint64_t>),
    // Decrement and increment
    ZR_PROC(12, "Dec(Var N:Pointer;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Boolean;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Bytebool;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Wordbool;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Longbool;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Char;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Int8;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Int16;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Int32;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Int64;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, -1>)),
    ZR_PROC(12, "Dec(Var N:UInt8;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, -1>)),
    ZR_PROC(12, "Dec(Var N:UInt16;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, -1>)),
    ZR_PROC(12, "Dec(Var N:UInt32;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, -1>)),
    ZR_PROC(12, "Dec(Var N:UInt64;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, -1>)),
    ZR_PROC(12, "Dec(Var N:Single;Const B:Int64=1);overload", (_ZaroIncDec<float, -1>)),
    ZR_PROC(12, "Dec(Var N:Double;Const B:Int64=1);overload", (_ZaroIncDec<double, -1>)),
    ZR_PROC(12, "Dec(Var N:Extended;Const B:Int64=1);overload", (_ZaroIncDec<long double, -1>)),
    ZR_PROC(12, "Dec(Var N:Currency;Const B:Int64=1);overload", (_ZaroIncDec<Currency, -1>)),
    ZR_PROC(12, "Inc(Var N:Pointer;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Boolean;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Bytebool;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Wordbool;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Longbool;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Char;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Int8;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Int16;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Int32;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Int64;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, 1>)),
    ZR_PROC(12, "Inc(Var N:UInt8;Const B:Int64=1);overload", (_ZaroIncDec<uint8_t, 1>)),
    ZR_PROC(12, "Inc(Var N:UInt16;Const B:Int64=1);overload", (_ZaroIncDec<uint16_t, 1>)),
    ZR_PROC(12, "Inc(Var N:UInt32;Const B:Int64=1);overload", (_ZaroIncDec<uint32_t, 1>)),
    ZR_PROC(12, "Inc(Var N:UInt64;Const B:Int64=1);overload", (_ZaroIncDec<uint64_t, 1>)),
    ZR_PROC(12, "Inc(Var N:Single;Const B:Int64=1);overload", (_ZaroIncDec<float, 1>)),
    ZR_PROC(12, "Inc(Var N:Double;Const B:Int64=1);overload", (_ZaroIncDec<double, 1>)),
    ZR_PROC(12, "Inc(Var N:Extended;Const B:Int64=1);overload", (_ZaroIncDec<long double, 1>)),
    ZR_PROC(12, "Inc(Var N:Currency;Const B:Int64=1);overload", (_ZaroIncDec<Currency, 1>)),
    // Odd, Min, Max
    ZR_FUNC(13, "Odd(N:Int8):Boolean;overload", _ZaroOdd<int8_t>),
    ZR_FUNC(13, "Odd(N:Int16):Boolean;overload", _ZaroOdd<int16_t>),
    ZR_FUNC(13, "Odd(N:Int32):Boolean;overload", _ZaroOdd<int32_t>),
    ZR_FUNC(13, "Odd(N:Int64):Boolean;overload", _ZaroOdd<int64_t>),
    ZR_FUNC(13, "Odd(N:UInt8):Boolean;overload", _ZaroOdd<uint8_t>),
    ZR_FUNC(13, "Odd(N:UInt16):Boolean;overload", _ZaroOdd<uint16_t>),
    ZR_FUNC(13, "Odd(N:UInt32):Boolean;overload", _ZaroOdd<uint32_t>),
    ZR_FUNC(13, "Odd(N:UInt64):Boolean;overload", _ZaroOdd<uint64_t>),
    ZR_FUNC(13, "Min(N1,N2:Int8):Int8;overload", _ZaroMin<int8_t>),
    ZR_FUNC(13, "Min(N1,N2:Int16):Int16;overload", _ZaroMin<int16_t>),
    ZR_FUNC(13, "Min(N1,N2:Int32):Int32;overload", _ZaroMin<int32_t>),
    ZR_FUNC(13, "Min(N1,N2:Int64):Int64;overload", _ZaroMin<int64_t>),
    ZR_FUNC(13, "Min(N1,N2:UInt8):UInt8;overload", _ZaroMin<uint8_t>),
    ZR_FUNC(13, "Min(N1,N2:UInt16):UInt16;overload", _ZaroMin<uint16_t>),
    ZR_FUNC(13, "Min(N1,N2:UInt32):UInt32;overload", _ZaroMin<uint32_t>),
    ZR_FUNC(13, "Min(N1,N2:UInt64):UInt64;overload", _ZaroMin<uint64_t>),
    ZR_FUNC(13, "Max(N1,N2:Int8):Int8;overload", _ZaroMax<int8_t>),
    ZR_FUNC(13, "Max(N1,N2:Int16):Int16;overload", _ZaroMax<int16_t>),
    ZR_FUNC(13, "Max(N1,N2:Int32):Int32;overload", _ZaroMax<int32_t>),
    ZR_FUNC(13, "Max(N1,N2:Int64):Int64;overload", _ZaroMax<int64_t>),
    ZR_FUNC(13, "Max(N1,N2:UInt8):UInt8;overload", _ZaroMax<uint8_t>),
    ZR_FUNC(13, "Max(N1,N2:UInt16):UInt16;overload", _ZaroMax<uint16_t>),
    ZR_FUNC(13, "Max(N1,N2:UInt32):UInt32;overload", _ZaroMax<uint32_t>),
    ZR_FUNC(13, "Max(N1,N2:UInt64):UInt64;overload", _ZaroMax<uint64_t>),
    ZR_FUNC(13, "MinAndMax(N:TByteArray):TByteArray;overload", _ZaroMinAndMax<uint8_t>),
    ZR_FUNC(13, "MinAndMax(N:TWordArray):TWordArray;overload", _ZaroMinAndMax<uint16_t>),
    // Integer to text
    ZR_FUNC(14, "IntToStr(B:Int8):String;overload", _ZaroIntToStrW<int8_t>),
    ZR_FUNC(14, "IntToHex(B:Int8):String;overload", _ZaroIntToHexW<int8_t>),
    ZR_FUNC(14, "IntToOct(B:Int8):String;overload", _ZaroIntToOctW<int8_t>),
    ZR_FUNC(14, "IntToBin(B:Int8):String;overload", _ZaroIntToBinW<int8_t>),
    ZR_FUNC(14, "IntToStr(B:UInt8):String;overload", _ZaroIntToStrW<uint8_t>),
    ZR_FUNC(14, "IntToHex(B:UInt8):String;overload", _ZaroIntToHexW<uint8_t>),
    ZR_FUNC(14, "IntToOct(B:UInt8):String;overload", _ZaroIntToOctW<uint8_t>),
    ZR_FUNC(14, "IntToBin(B:UInt8):String;overload", _ZaroIntToBinW<uint8_t>),
    ZR_FUNC(14, "IntToStr(B:Int16):String;overload", _ZaroIntToStrW<int16_t>),
    ZR_FUNC(14, "IntToHex(B:Int16):String;overload", _ZaroIntToHexW<int16_t>),
    ZR_FUNC(14, "IntToOct(B:Int16):String;overload", _ZaroIntToOctW<int16_t>),
    ZR_FUNC(14, "IntToBin(B:Int16):String;overload", _ZaroIntToBinW<int16_t>),
    ZR_FUNC(14, "IntToStr(B:UInt16):String;overload", _ZaroIntToStrW<uint16_t>),
    ZR_FUNC(14, "IntToHex(B:UInt16):String;overload", _ZaroIntToHexW<uint16_t>),
    ZR_FUNC(14, "IntToOct(B:UInt16):String;overload", _ZaroIntToOctW<uint16_t>),
    ZR_FUNC(14, "IntToBin(B:UInt16):String;overload", _ZaroIntToBinW<uint16_t>),
    ZR_FUNC(14, "IntToStr(B:Int32):String;overload", _ZaroIntToStrW<int32_t>),
    ZR_FUNC(14, "IntToHex(B:Int32):String;overload", _ZaroIntToHexW<int32_t>),
    ZR_FUNC(14, "IntToOct(B:Int32):String;overload", _ZaroIntToOctW<int32_t>),
    ZR_FUNC(14, "IntToBin(B:Int32):String;overload", _ZaroIntToBinW<int32_t>),
    ZR_FUNC(14, "IntToStr(B:UInt32):String;overload", _ZaroIntToStrW<uint32_t>),
    ZR_FUNC(14, "IntToHex(B:UInt32):String;overload", _ZaroIntToHexW<uint32_t>),
    ZR_FUNC(14, "IntToOct(B:UInt32):String;overload", _ZaroIntToOctW<uint32_t>),
    ZR_FUNC(14, "IntToBin(B:UInt32):String;overload", _ZaroIntToBinW<uint32_t>),
    ZR_FUNC(14, "IntToOct(B:Int64):String;overload", _ZaroIntToOctW<int64_t>),
    ZR_FUNC(14, "IntToBin(B:Int64):String;overload", _ZaroIntToBinW<int64_t>),
    ZR_FUNC(14, "IntToOct(B:UInt64):String;overload", _ZaroIntToOctW<uint64_t>),
    ZR_FUNC(14, "IntToBin(B:UInt64):String;overload", _ZaroIntToBinW<uint64_t>),
    ZR_FUNC(14, "IntToHex(Value:Int64;Digits:Int32=1):string;overload", _ZaroIntToHexDigits<int64_t>),
    ZR_FUNC(14, "IntToHex(Value:UInt64;Digits:Int32=1):string;overload", _ZaroIntToHexDigits<uint64_t>),
    ZR_FUNC(14, "IntToStr(i:Int64):string;overload", _ZaroToString_Int64),
    ZR_FUNC(14, "IntToStr(i:UInt64):string;overload", _ZaroToString_UInt64),
    // Text to number and back
    ZR_FUNC(15, "StrToInt(s:string):Int32", _ZaroStrToInt),
    ZR_FUNC(15, "StrToIntDef(s:string;Def:Int32):Int32", _ZaroStrToIntDef),
    ZR_FUNC(15, "StrToInt64(s:string):Int64", _ZaroStrToInt64),
    ZR_FUNC(15, "StrToInt64Def(s:string;Def:Int64):Int64", _ZaroStrToInt64Def),
    ZR_FUNC(15, "StrToUInt64(s:string):UInt64", _ZaroStrToUInt64),
    ZR_FUNC(15, "StrToUInt64Def(s:string;Def:UInt64):UInt64", _ZaroStrToUInt64Def),
    ZR_FUNC(15, "FloatToStr(f:Extended):string;overload", _ZaroToString_Extended),
    ZR_FUNC(15, "FloatToStr(f:Extended;L,R:Longint=0):string;overload", _ZaroToString_Extended2),
    ZR_FUNC(15, "FloatToCommaStr(f:Extended;L,R:Longint=0):string;overload", _ZaroToString_Extended3),
    ZR_FUNC(15, "StrToFloat(s:string):Extended", _ZaroStrToFloat),
    ZR_FUNC(15, "StrToFloatDef(s:string;Def:Extended):Extended", _ZaroStrToFloatDef),
    ZR_FUNC(15, "CurrToStr(Value:Currency):string", _ZaroToString_Currency),
    ZR_FUNC(15, "StrToCurr(s:string):Currency", _ZaroStrToCurr),
    ZR_FUNC(15, "StrToCurrDef(s:string;Def:Currency):Currency", _ZaroStrToCurrDef),
    ZR_FUNC(15, "StrToBool(s:string):EvalBool", _ZaroStrToBool),
    ZR_FUNC(15, "BoolToStr(B:EvalBool):string", _ZaroBoolToStr),
    ZR_FUNC(15, "BoolAsStr(B:EvalBool;TrueS:string='True';FalseS:string='False'):string", _ZaroBoolAsStr),
    ZR_FUNC(15, "StrToBoolDef(s:string;Default:EvalBool):EvalBool", _ZaroStrToBoolDef),
    // Console line input and string slices
    ZR_FUNC(16, "ReadLn(maxch:longint=80;escexit:boolean=false;tabadvance:boolean=false):string", _ZaroReadLn),
    ZR_FUNC(16, "Left(s:string;Bytes:Longint):String", _ZaroLeft),
    ZR_FUNC(16, "Mid(s:string;StartAt,Bytes:Longint):String", _ZaroMid),
    ZR_FUNC(16, "Right(s:string;Bytes:Longint):String", _ZaroRight),
    ZR_FUNC(16, "Space(B:Longint):String", _ZaroSpace),
    // Run-time errors and Halt, interpreter build only
    ZR_PROC_IO(17, "RuntimeErrorOutOfMemory", _ZaroRuntimeErrorCode<203>),
    ZR_PROC_IO(17, "RuntimeErrorInvalidPointer", _ZaroRuntimeErrorCode<204>),
    ZR_PROC_IO(17, "RuntimeErrorDivideByZero", _ZaroRuntimeErrorCode<200>),
    ZR_PROC_IO(17, "RuntimeErrorRangeError", _ZaroRuntimeErrorCode<201>),
    ZR_PROC_IO(17, "RuntimeErrorOverflowError", _ZaroRuntimeErrorCode<205>),
    ZR_PROC_IO(17, "RuntimeErrorUnderflowError", _ZaroRuntimeErrorCode<206>),
    ZR_PROC_IO(17, "RuntimeErrorAccessViolation", _ZaroRuntimeErrorCode<216>),
    ZR_PROC_IO(17, "RuntimeErrorStackOverflow", _ZaroRuntimeErrorCode<202>),
    ZR_PROC_IO(17, "RuntimeErrorAssertionError", _ZaroRuntimeErrorCode<227>),
    ZR_PROC_IO(17, "RuntimeError;overload", _ZaroRuntimeErrorCode<0>),
    ZR_PROC_IO(17, "RuntimeError(W:Word);overload", _ZaroRuntimeError),
    ZR_PROC_IO(17, "Halt(W:Word=0);overload", _ZaroHalt),
    // Number grouping, range test, debug text
    ZR_FUNC(18, "IntToCommaStr(L:Int64):String", _ZaroIntToCommaStr),
    ZR_FUNC(18, "StrToCommaStr(S:String):String", _ZaroStrToCommaStr),
    ZR_FUNC(18, "Between(C,L,H:Longint):Boolean", _ZaroBetween),
    ZR_FUNC(18, "DebugStr(S:String):String", _ZaroDebugStr),
    // Shared libraries
    ZR_FUNC(19, "LoadLibrary(ModuleName:String):HModule", _ZaroLoadLibrary),
    ZR_FUNC(19, "UnloadLibrary(Handle:HModule):Boolean", _ZaroUnloadLibrary),
    ZR_FUNC(19, "GetProcedureAddress(Handle:HModule;ProcedureName:String):Pointer", _ZaroGetProcedureAddress),
    // 11. "TDateTime" and "TTimeStamp".
    TypeRow("TDateTime", F::Distinct, ltDouble),
    TypeRow("TTimeStamp", F::Distinct, ltUInt64),
    // 12. Routines "DateTimeToUnix" to "UTF8Decode".
    // Dates
    ZR_FUNC(20, "DateTimeToUnix(const AValue:TDateTime):TTimestamp", _ZaroDateTimeToUnix),
    ZR_FUNC(20, "UnixToDateTime(const AValue:TTimestamp):TDateTime", _ZaroUnixToDateTime),
    ZR_FUNC(20, "TimeStamp:TTimestamp", _ZaroTimeStamp),
    // Dynamic arrays
    ZR_FUNC(21, "ArrayAll(Choices:TCharArray):Boolean;Overload", _ZaroArrayAll<char>),
    ZR_FUNC(21, "ArrayAll(Choices:TBooleanArray):Boolean;Overload", _ZaroArrayAll<uint8_t>),
    ZR_FUNC(21, "ArrayAll(Choices:TStringArray):Boolean;Overload", _ZaroArrayAll<AnsiString>),
    ZR_FUNC(21, "ArrayAll(Choices:TLongintArray):Boolean;Overload", _ZaroArrayAll<int32_t>),
    ZR_FUNC(21, "ArrayAny(Choices:TCharArray):Boolean;Overload", _ZaroArrayAny<char>),
    ZR_FUNC(21, "ArrayAny(Choices:TBooleanArray):Boolean;Overload", _ZaroArrayAny<uint8_t>),
    ZR_FUNC(21, "ArrayAny(Choices:TStringArray):Boolean;Overload", _ZaroArrayAny<AnsiString>),
    ZR_FUNC(21, "ArrayAny(Choices:TLongintArray):Boolean;Overload", _ZaroArrayAny<int32_t>),
    ZR_FUNC(21, "ArrayConcat(Arr1,Arr2:TStringArray):TStringArray;Overload", _ZaroArrayConcat<AnsiString>),
    ZR_FUNC(21, "ArrayConcat(Arr1,Arr2:TLongintArray):TLongintArray;Overload", _ZaroArrayConcat<int32_t>),
    ZR_FUNC(21, "ArrayIndexOf(Ch:Char;Choices:TCharArray):Longint;Overload", _ZaroArrayIndexOf<char>),
    ZR_FUNC(21, "ArrayIndexOf(Src:String;Choices:TStringArray):Longint;Overload", _ZaroArrayIndexOf<AnsiString>),
    ZR_FUNC(21, "ArrayIndexOf(Src:Longint;Choices:TLongintArray):Longint;Overload", _ZaroArrayIndexOf<int32_t>),
    ZR_FUNC(21, "ArrayJoin(Arr:TStringArray):String;Overload", _ZaroArrayJoin<AnsiString>),
    ZR_FUNC(21, "ArrayJoin(Arr:TLongintArray):String;Overload", _ZaroArrayJoin<int32_t>),
    ZR_PROC(21, "ArrayPop(Var Arr:TStringArray);Overload", _ZaroArrayPop<AnsiString>),
    ZR_PROC(21, "ArrayPop(Var Arr:TLongintArray);Overload", _ZaroArrayPop<int32_t>),
    ZR_PROC(21, "ArrayPush(S:String;Var Arr:TStringArray);Overload", _ZaroArrayPush<AnsiString>),
    ZR_PROC(21, "ArrayPush(N:Longint;Var Arr:TLongintArray);Overload", _ZaroArrayPush<int32_t>),
    ZR_FUNC(21, "ArrayShift(Var Arr:TStringArray):String;Overload", _ZaroArrayShift<AnsiString>),
    ZR_FUNC(21, "ArrayShift(Var Arr:TLongintArray):Longint;Overload", _ZaroArrayShift<int32_t>),
    ZR_FUNC(21, "ArrayMin(Arr:TLongintArray):Longint", _ZaroArrayMin),
    ZR_FUNC(21, "ArrayMax(Arr:TLongintArray):Longint", _ZaroArrayMax),
    ZR_FUNC(21, "ArrayAvg(Arr:TLongintArray):Longint", _ZaroArrayAvg),
    ZR_FUNC(21, "ArrayGeoAvg(Arr:TExtendedArray):Extended", _ZaroArrayGeoAvg),
    ZR_FUNC(21, "ArraySum(Arr:TLongintArray):Longint", _ZaroArraySum),
    ZR_FUNC(21, "PosStringArray(Src:String;Choices:TStringArray):Longint;", _ZaroPosStringArray),
    ZR_PROC(21, "StrToArray(S:String;var Arr:TStringArray);Overload", _ZaroStrToArray<AnsiString>),
    ZR_PROC(21, "StrToArray(S:String;var Arr:TCharArray);Overload", _ZaroStrToArray<char>),
    ZR_PROC(21, "StrToArray(S:String;var Arr:TDoubleArray);Overload", _ZaroStrToArray<double>),
    // Miscellaneous
    ZR_FUNC(22, "LengthAsStr(Str:String):String", _ZaroLengthAsStr),
    ZR_PROC(22, "Abstract", _ZaroRuntimeErrorCode<210>),
    ZR_FUNC(22, "Random(Min,Max:Int64):Int64;overload", _ZaroRandomRange),
    ZR_FUNC(22, "Random(l:Int64):Int64;overload", _ZaroRandomBelow),
    ZR_FUNC(22, "RandomChars(Chars:Int64):String", _ZaroRandomChars),
    ZR_FUNC(22, "Random:Extended;overload", _ZaroRandom),
    ZR_PROC(22, "Randomize", _ZaroRandomize),
    ZR_FUNC(22, "UTF8Encode(U:UnicodeString):AnsiString", _ZaroUTF8Encode),
    ZR_FUNC(22, "UTF8Decode(A:AnsiString):UnicodeString", _ZaroUTF8Decode),
};
#undef ZR_PROC
#undef ZR_FUNC
#undef ZR_PROC_IO
// The summands are the type, constant and routine rows, 458 together. Adding or removing a row
// stops the build until the matching summand is changed. Only the total is compared, so one row
// swapped for another of a different kind goes unnoticed.
static_assert(std::size(kRows) == 78 + 55 + 325);  // with the two BlockWrite forms from a String and Ord of a WideChar
// Pins the size of a stored row. Texts and natives are held as offsets and indexes rather than
// pointers to keep it this small, so a new or wider field that changes the size has to be a
// deliberate decision.
static_assert(sizeof(TSysRow) == 32);

// Entry n - 1 is the title of family n, in the order of the family numbers in kRows, so the two
// must be changed together. More titles than kZaroSysFamilyCount fail to compile, but fewer would
// leave null pointers at the end.
constexpr const char* kFamilyNames[kZaroSysFamilyCount] = {
    "Compiler support routines and memory",
    "Character case, search and replace",
    "Global lock",
    "Program, ordinals and bytes",
    "Text and number conversion",
    "Process and current directory",
    "Untyped files",
    "Text files",
    "Buffered file reading and I/O results",
    "Small routines and whole-file operations",
    "Byte order",
    "Decrement and increment",
    "Odd, Min, Max",
    "Integer to text",
    "Text to number and back",
    "Console line input and string slices",
    "Run-time errors and Halt",
    "Number grouping, range test, debug text",
    "Shared libraries",
    "Dates",
    "Dynamic arrays",
    "Miscellaneous",
};

}  // namespace

namespace {

// ---- The rows as the program holds them -----------------------------------

constexpr std::size_t TextLength(const char* Text) {
  // A length count that can run in a constant expression. Text must not be null; both uses below
  // test for that first.
  std::size_t n = 0;
  while (Text[n] != 0) ++n;
  return n;
}

// Every name and declaration text, each with its terminating zero.
constexpr std::size_t kTextChars = [] {
  // Adds up exactly what the text lambda of kRowData will write, since the result is the size of
  // its character array. Both have to follow the same rule: null texts take no room, other texts
  // take their length plus one, and equal texts are not shared. The row "Char" has no Decl and
  // counts 5.
  std::size_t n = 0;
  for (const TSysRowText& r : kRows) {
    if (r.Name != nullptr) n += TextLength(r.Name) + 1;
    if (r.Decl != nullptr) n += TextLength(r.Decl) + 1;
  }
  return n;
}();
// The pointer-free form of the table: fixed-size rows plus a single block of characters that the
// rows point into by offset. Without pointers in it, this data needs no address fix-ups when the
// program is loaded.
struct TRowData {
  std::array<TSysRow, std::size(kRows)> Rows{};
  std::array<char, kTextChars> Text{};
};

// Converts kRows into the stored form in one pass. Texts are appended to one block: "!label"
// starts at 0 and takes 7 characters with its zero, so "ConstPointer" starts at 7 and "Char" at
// 20. Natives are replaced by their number among the natives of the same kind.
constexpr TRowData kRowData = [] {
  TRowData d;
  // Three running positions: the next free character, and the number of procedures and of
  // functions met so far. The last two are separate because each kind of native has its own array.
  std::size_t at = 0, procs = 0, funcs = 0;
  // Appends a text with its terminating zero and returns its starting offset. The zero is what
  // lets Name and Decl hand out plain C strings from the middle of the block. A null text writes
  // nothing and gives kNoText, which keeps it distinct from an empty string.
  auto text = [&d, &at](const char* T) {
    if (T == nullptr) return TSysRow::kNoText;
    const auto start = static_cast<uint32_t>(at);
    for (std::size_t i = 0; T[i] != 0; ++i) d.Text[at++] = T[i];
    d.Text[at++] = 0;
    return start;
  };
  // Copies field by field, so a field added to both row types must also be added here; otherwise
  // it silently keeps its default in the stored rows.
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const TSysRowText& s = kRows[i];
    TSysRow& r = d.Rows[i];
    r.Kind = s.Kind;
    r.Form = s.Form;
    r.IntSize = s.IntSize;
    r.IntSigned = s.IntSigned;
    r.ConstKind = s.ConstKind;
    r.InterpreterOnly = s.InterpreterOnly;
    r.Family = s.Family;
    r.Base = s.Base;
    // Name is appended before Decl. Nothing depends on which comes first, as each has its own
    // offset, but both calls must stay matched by the count in kTextChars.
    r.NameAt = text(s.Name);
    r.DeclAt = text(s.Decl);
    r.IntValue = s.IntValue;
    r.Native = s.Native;
    // Numbers the natives per kind in row order. The first 22 natives, _Write to _UStr_Insert, are
    // procedures 0 to 21; GetMem and AllocMem are then functions 0 and 1, and FreeMem is procedure
    // 22. Rows without a native leave NativeAt untouched, and Proc and Func do not read it for
    // them.
    if (s.Native == EZaroSysNative::Func)
      r.NativeAt = static_cast<uint32_t>(funcs++);
    else if (s.Native == EZaroSysNative::Proc)
      r.NativeAt = static_cast<uint32_t>(procs++);
  }
  return d;
}();

// The natives of one kind (Field: TSysRowText::Proc or Func, Kind the
// matching EZaroSysNative) in row order: the one table of pointers left.
template <auto Field, EZaroSysNative Kind>
constexpr auto NativeList() {
  // The number of matching rows is needed as a constant, because it is the size of the returned
  // array; hence the separate counting pass before the copying one.
  constexpr std::size_t count = static_cast<std::size_t>(
      std::count_if(std::begin(kRows), std::end(kRows), [](const TSysRowText& r) { return r.Native == Kind; }));
  // The expression kRows[0].*Field has the type of a reference to a const pointer, which an array
  // cannot hold. Stripping both leaves the plain function pointer type.
  std::array<std::remove_cvref_t<decltype(kRows[0].*Field)>, count> a{};
  std::size_t n = 0;
  // Must visit the rows in the same order and with the same test as the numbering in kRowData,
  // because NativeAt is used directly as an index into this array. Sorting the array or dropping
  // duplicates here would make routines call the wrong native.
  for (const TSysRowText& r : kRows)
    if (r.Native == Kind) a[n++] = r.*Field;
  // The array is exactly full at this point, since the copying test is the same as the counting
  // one. A native used by several rows, such as _ZaroGetCurrentDir, appears once for each of them.
  return a;
}
// Indexed by NativeAt of rows whose Native is Proc. An index from a Func row refers to the other
// array and must not be used here.
constexpr auto kProcs = NativeList<&TSysRowText::Proc, EZaroSysNative::Proc>();
// The counterpart for functions, with its own numbering from 0.
constexpr auto kFuncs = NativeList<&TSysRowText::Func, EZaroSysNative::Func>();

}  // namespace

// The span refers to constant data that lives as long as the program, so callers may keep it. An
// element's position in it is the row number used by both indexes.
std::span<const TSysRow> SystemLibraryRows() { return kRowData.Rows; }

// Turns the stored offset back into a C string. Null means the row has no name of its own, as with
// routines, so callers have to test for it before using the result as text.
const char* TSysRow::Name() const { return NameAt == kNoText ? nullptr : kRowData.Text.data() + NameAt; }
// Null for constants and for types described by their form; for routines this is the header and
// for Text types the definition.
const char* TSysRow::Decl() const { return DeclAt == kNoText ? nullptr : kRowData.Text.data() + DeclAt; }
// Native is tested first because NativeAt alone does not say which array it belongs to. A function
// row gives null here even though its index might be valid for kProcs.
TZaroImportedProc TSysRow::Proc() const { return Native == EZaroSysNative::Proc ? kProcs[NativeAt] : nullptr; }
// The mirror image of Proc: for one row at most one of the two returns a pointer, and rows without
// a native get null from both.
TZaroImportedFunc TSysRow::Func() const { return Native == EZaroSysNative::Func ? kFuncs[NativeAt] : nullptr; }

long double TSysRow::FloatValue() const {
  // IntValue is an index only for Extended constants. For other rows it can be a real value, such
  // as 86400 for SecsPerDay, and would reach far outside kExtendedValues, so they get 0.
  if (Kind != EZaroSysRowKind::Constant || ConstKind != EZaroSysConstKind::Extended) return 0;
  // The index was found by FloatConst during compilation and is known to be in range: MaxCurrency
  // holds 6, which gives 922337203685477.5807.
  return kExtendedValues[static_cast<std::size_t>(IntValue)];
}

namespace {

// ASCII only and independent of the locale, and usable in constant expressions. The '!' of
// "!label" is not a name character.
constexpr bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The routine's name when its header begins with a plain name followed by
// its parameters, its result, a semicolon or nothing; else empty.
constexpr std::string_view PlainRoutineName(std::string_view Header) {
  // Measures the leading run of name characters. "Paramcount:Longint" stops at the colon after 10
  // characters, and "GLock" runs to the end of the header, which is also accepted.
  std::size_t n = 0;
  while (n < Header.size() && IsNameChar(Header[n])) ++n;
  // Rejects a header that starts with some other character, and one that starts with a digit. The
  // test of n comes first so that Header[0] is not read when the header is empty.
  if (n == 0 || (Header[0] >= '0' && Header[0] <= '9')) return {};
  // Anything else after the name, even a blank before the parenthesis, makes the result empty.
  // Such a routine would then stay out of the groups, so headers should be written with the name
  // directly followed by its punctuation.
  if (n < Header.size() && Header[n] != '(' && Header[n] != ':' && Header[n] != ';') return {};
  // A view into Header, not a copy, so it is valid as long as the header text is. Here the headers
  // are string literals.
  return Header.substr(0, n);
}

// ---- The routine index, computed with the program ------------------------
//
// Every process used to build it at its first compile (about 5% of a
// one-line script's instructions and 18 KB of heap); the rows are constant,
// so the groups, their folded names and row lists and the hash slots are
// constant data, in the same order as that build made them: groups by the
// first row of their name, rows in table order.

constexpr std::size_t kRowCount = std::size(kRows);

// Compares names through CaseChar, so spelling differences that it folds away do not count.
// Comparing the lengths first rejects most pairs cheaply and keeps the loop from reading past the
// end of B.
constexpr bool SameFolded(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (CaseChar(A[i]) != CaseChar(B[i])) return false;
  return true;
}

// ZaroHash of the folded name, in a constant expression.
constexpr uint32_t FoldedHash(std::string_view Name) {
  // The cast to unsigned char comes before the widening, because a negative char would otherwise
  // set the upper 24 bits and spoil the combined value.
  auto byte = [Name](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(CaseChar(Name[i]))); };
  // The first reader assembles four characters with the lowest index in the lowest byte, using
  // shifts instead of a memory read. That works in a constant expression and gives the same value
  // whatever the byte order of the machine.
  return Murmur2Hash(
      Name.size(), [byte](std::size_t i) { return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24; },
      byte);
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view of the same text from its first nonblank character on. For a text of blanks alone
// the view is empty, so callers test for that before looking at the first character.
constexpr std::string_view TrimmedStart(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && IsBlank(Text[i])) ++i;
  return Text.substr(i);
}

// Calls Fn with each name a type or constant row declares: its own, and
// for a type given as an enumeration "(a, b = 2, ...)" each member's.
template <typename F>
constexpr void ForEachDeclaredName(const TSysRowText& R, F&& Fn) {
  // Routines are skipped here because their names follow different rules; callers that care about
  // them use PlainRoutineName instead.
  if (R.Kind == EZaroSysRowKind::Routine || R.Name == nullptr) return;
  // The type's own name is reported before the members, an order the type index relies on to put
  // it first among the type's names.
  Fn(std::string_view(R.Name));
  // Only a type given as text can list members. The null test on Decl also has to precede the next
  // line, which builds a string view from it.
  if (R.Kind != EZaroSysRowKind::Type || R.Form != EZaroSysTypeForm::Text || R.Decl == nullptr) return;
  const std::string_view text = TrimmedStart(R.Decl);
  // An enumeration is recognised by its opening parenthesis. "set of TReplaceFlagsItems" ends here
  // after its own name, while "(rfReplaceAll, rfIgnoreCase)" goes on to report both members.
  if (text.empty() || text[0] != '(') return;
  std::size_t i = 1;
  // Each round handles one member: skip blanks, take the name, then move to the comma or closing
  // parenthesis that ends it. For TReplaceFlagsItems this runs twice, giving rfReplaceAll and then
  // rfIgnoreCase.
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    // An empty stretch, as before the parenthesis in "(a, )", is not reported as a name. The view
    // passed on points into the row's own text.
    if (i > start) Fn(text.substr(start, i - start));
    // On to the next member, past a value and the parentheses inside it.
    int depth = 0;
    // For "(a = (1, 2), b)" the inner comma is met at depth 1 and passed over, and the inner
    // parenthesis lowers the depth to 0 again. The comma after it then ends the member.
    for (; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      // This test has to come before the depth is lowered. The other way round, the parenthesis
      // that closes a value would already be seen at depth 0 and would end the whole list too
      // early.
      if (depth == 0 && (text[i] == ',' || text[i] == ')')) break;
      if (text[i] == ')') --depth;
    }
    // Ends at the list's closing parenthesis, or at the end of the text if there is none, so the
    // loop cannot run on forever.
    if (i >= text.size() || text[i] == ')') return;
    ++i;
  }
}

// True when a type or constant row declares Name (folded comparison).
constexpr bool DeclaredByTypeOrConstant(std::string_view Name) {
  // The callback cannot stop the walk, so found is combined with its old value; a plain assignment
  // would let a later name that does not match erase an earlier match.
  bool found = false;
  for (const TSysRowText& r : kRows)
    ForEachDeclaredName(r, [&found, Name](std::string_view N) { found = found || SameFolded(N, Name); });
  return found;
}

// The name row I's routine is grouped under, or empty: not a routine, no
// plain name, or a name a type or constant row declares (those routines are
// registered in order with the other rows).
constexpr std::string_view GroupedName(std::size_t I) {
  // Applies the grouping rule to one row. "UpCase(c:AnsiChar):AnsiChar;overload" gives UpCase,
  // while a header such as "Word(x:Byte):Word" would give nothing, because a type row already
  // declares Word.
  const TSysRowText& r = kRows[I];
  if (r.Kind != EZaroSysRowKind::Routine || r.Decl == nullptr) return {};
  const std::string_view name = PlainRoutineName(r.Decl);
  if (name.empty() || DeclaredByTypeOrConstant(name)) return {};
  return name;
}

// Adds the name length of each grouped row, counting overloads repeatedly. That is more than the
// index needs, as it stores a name once per group, but it is a sure upper limit for the first run
// of BuildIndexData.
constexpr std::size_t GroupedNameChars() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kRowCount; ++i) n += GroupedName(i).size();
  return n;
}

// Serves two purposes in BuildIndexData: while it runs, the fields are the next free positions in
// its arrays, and when it is done they are the sizes those arrays need.
struct TIndexCounts {
  std::size_t Groups = 0;
  std::size_t Chars = 0;
  std::size_t Listed = 0;
};

// G, C and L are the room for groups, name characters and listed rows. The same type serves the
// counting run with generous limits and the final run with exact ones.
template <std::size_t G, std::size_t C, std::size_t L>
struct TIndexData {
  std::array<char, C> Chars{};  // the groups' folded names, one after another
  // Parallel arrays, one entry per group. NameAt and NameLength cut the group's name out of Chars,
  // which has no separators; RowAt and RowCount cut its rows out of RowList.
  std::array<uint32_t, G> NameAt{}, NameLength{}, Hash{}, RowAt{}, RowCount{};
  std::array<uint16_t, L> RowList{};  // every group's rows, group after group
  // The way back from a row number to its group, with -1 for rows that are in none. It has one
  // entry for each row of the table, grouped or not.
  std::array<int16_t, kRowCount> GroupOfRow{};
  // How much of the arrays is in use. After the final run the counts equal G, C and L.
  TIndexCounts Counts;
};

// Run once with room for every row to count, then with the counts.
template <std::size_t G, std::size_t C, std::size_t L>
constexpr TIndexData<G, C, L> BuildIndexData() {
  // Works in three passes over fixed arrays: assign each row to a group, lay out the groups' row
  // lists, then fill them. The two UpCase rows have LoCase between them in the table but end up
  // next to each other in RowList, in their original order.
  TIndexData<G, C, L> d;
  for (std::size_t i = 0; i < kRowCount; ++i) {
    // Set before the name is tested, since 0 is a valid group and the default would make ungrouped
    // rows look like members of the first one.
    d.GroupOfRow[i] = -1;
    const std::string_view name = GroupedName(i);
    if (name.empty()) continue;
    const uint32_t hash = FoldedHash(name);
    std::size_t g = 0;
    // Looks for an existing group of this name. The hash comparison saves most text comparisons,
    // but equal hashes do not prove equal names, so the text has the final say.
    while (g < d.Counts.Groups &&
           !(d.Hash[g] == hash && SameFolded(std::string_view(d.Chars.data() + d.NameAt[g], d.NameLength[g]), name)))
      ++g;
    // The search ran through the existing groups without a match, so g is the first free entry.
    // Groups are therefore numbered by the first row that carries their name.
    if (g == d.Counts.Groups) {
      d.NameAt[g] = static_cast<uint32_t>(d.Counts.Chars);
      d.NameLength[g] = static_cast<uint32_t>(name.size());
      d.Hash[g] = hash;
      // The name is stored folded, matching the hash above, which is also taken from the folded
      // characters. NameAt was recorded before this loop moves Counts.Chars on.
      for (char c : name) d.Chars[d.Counts.Chars++] = CaseChar(c);
      ++d.Counts.Groups;
    }
    d.GroupOfRow[i] = static_cast<int16_t>(g);
    // Counts overloads. Two _Assert rows give one group with a count of 2.
    ++d.RowCount[g];
  }
  // Gives each group a consecutive stretch of RowList. Counts of 2, 1 and 3 give starting points
  // 0, 2 and 3 and a total of 6.
  for (std::size_t g = 0; g < d.Counts.Groups; ++g) {
    d.RowAt[g] = static_cast<uint32_t>(d.Counts.Listed);
    d.Counts.Listed += d.RowCount[g];
  }
  // A copy of the starting points serves as the write positions, because RowAt itself must still
  // point to the start of each stretch afterwards. Walking the rows upwards keeps each group's
  // overloads in table order.
  std::array<uint32_t, G> next = d.RowAt;
  for (std::size_t i = 0; i < kRowCount; ++i)
    if (d.GroupOfRow[i] >= 0) d.RowList[next[static_cast<std::size_t>(d.GroupOfRow[i])]++] = static_cast<uint16_t>(i);
  return d;
}

// The counting run: a group has at least one row, so kRowCount entries are enough for the groups
// as well as for the listed rows. Only the counts are kept from it.
constexpr TIndexCounts kIndexCounts = BuildIndexData<kRowCount, GroupedNameChars(), kRowCount>().Counts;
// Guards the narrow types in TIndexData: group numbers are stored as int16_t, where negative
// values are taken by -1, and row numbers as uint16_t. Growth beyond that fails here rather than
// wrapping around.
static_assert(kIndexCounts.Groups < 0x7FFF && kRowCount <= 0xFFFF);
// The final run, with arrays that have no spare entries. It repeats the same deterministic steps,
// so it needs just the room that was counted.
constexpr auto kIndexData = BuildIndexData<kIndexCounts.Groups, kIndexCounts.Chars, kIndexCounts.Listed>();

// At most half full, so that a search for an absent name ends soon.
constexpr std::size_t kSlotCount = std::bit_ceil(std::max<std::size_t>(16, 2 * kIndexCounts.Groups));

// Only the hashes and the number of groups go in, so the slots depend on the order of kIndexData
// and have to be made from that same object. The slot count is a power of two of at least 16: 200
// groups would ask for 400 and get 512.
constexpr auto kSlots = HashSlots<kSlotCount>(kIndexData.Hash, kIndexCounts.Groups);

// Mind the order of the arguments. RowAt and RowCount have the same type and size, and so do
// NameAt, NameLength and Hash, so exchanging two of them would go unnoticed by the compiler.
constexpr TSysRoutineIndex kRoutineIndex({kIndexData.Chars, kIndexData.NameAt, kIndexData.NameLength, kIndexData.Hash},
                                          kIndexData.RowAt, kIndexData.RowCount, kIndexData.RowList,
                                          kIndexData.GroupOfRow, kSlots);

}  // namespace

// The index is a compile-time constant, so the first call has nothing to build and threads need no
// lock to use it.
const TSysRoutineIndex& SysRoutineIndex() { return kRoutineIndex; }

namespace {

// ---- The index of the waiting types, computed with the program ----------
//
// The rule is in syslib_table.h.  Types by row, each one's names as the
// row declares them (its own first); slots as in the routine index.

// True when a row other than I declares Name: a type or constant row (an
// enumeration's members included) or a routine of that plain name.
constexpr bool DeclaredByAnotherRow(std::size_t I, std::string_view Name) {
  bool found = false;
  // The loop ends at the first match. This is why the routine case below may assign found directly
  // without losing an earlier result.
  for (std::size_t j = 0; j < kRowCount && !found; ++j) {
    if (j == I) continue;
    const TSysRowText& r = kRows[j];
    if (r.Kind == EZaroSysRowKind::Routine)
      found = r.Decl != nullptr && SameFolded(PlainRoutineName(r.Decl), Name);
    else
      ForEachDeclaredName(r, [&found, Name](std::string_view N) { found = found || SameFolded(N, Name); });
  }
  return found;
}

constexpr bool TypeMayWait(std::size_t I) {
  const TSysRowText& r = kRows[I];
  if (r.Kind != EZaroSysRowKind::Type || r.Form != EZaroSysTypeForm::Text || r.Name == nullptr || r.Decl == nullptr)
    return false;
  const std::string_view text = TrimmedStart(r.Decl);
  const bool enumeration = !text.empty() && text[0] == '(';
  // An enumeration is searched from position 1 so that its own opening parenthesis does not count.
  // Any further one, for instance in a member's value, disqualifies the type, as does a
  // parenthesis anywhere in another kind of type.
  if (text.find('(', enumeration ? 1 : 0) != std::string_view::npos) return false;
  // Takes the first word as a whole, so a type name that merely begins with those four letters is
  // not caught. For "^Int64" the word is empty and the comparison is simply false.
  std::size_t word = 0;
  while (word < text.size() && IsNameChar(text[word])) ++word;
  if (SameFolded(text.substr(0, word), "type")) return false;
  // Each name the row declares has to be its own alone. If some other row declared rfReplaceAll,
  // TReplaceFlagsItems would be turned down even though its type name is unique.
  bool alone = true;
  ForEachDeclaredName(r, [&alone, I](std::string_view N) { alone = alone && !DeclaredByAnotherRow(I, N); });
  return alone;
}

// Names can exceed Types because enumeration members count too. TReplaceFlagsItems adds 1 type, 3
// names and 18 + 12 + 12 = 42 characters.
struct TTypeIndexCounts {
  std::size_t Types = 0;
  std::size_t Names = 0;
  std::size_t Chars = 0;
};

// Walks the rows just as kTypeData does later, with the same test and the same names, so the
// totals are the exact sizes of its arrays. A change to one walk must be made in the other.
constexpr TTypeIndexCounts CountTypeIndex() {
  TTypeIndexCounts c;
  for (std::size_t i = 0; i < kRowCount; ++i) {
    if (!TypeMayWait(i)) continue;
    ++c.Types;
    ForEachDeclaredName(kRows[i], [&c](std::string_view N) {
      ++c.Names;
      c.Chars += N.size();
    });
  }
  return c;
}

constexpr TTypeIndexCounts kTypeCounts = CountTypeIndex();
// TypeOfRow stores type numbers in int8_t with -1 for none, so the number of types must stay below
// 127. More Text types than that need a wider element type there, not just a larger limit here.
static_assert(kTypeCounts.Types < 0x7F && kTypeCounts.Names < 0x7FFF);

// Holds two numberings: Rows is indexed by type, while NameAt, NameLength, Hash and TypeOf are
// indexed by name, with TypeOf leading from a name to its type.
struct TTypeIndexData {
  std::array<uint16_t, kTypeCounts.Types> Rows{};
  std::array<char, kTypeCounts.Chars> Chars{};  // the folded names, one after another
  std::array<uint32_t, kTypeCounts.Names> NameAt{}, NameLength{}, Hash{};
  std::array<uint16_t, kTypeCounts.Names> TypeOf{};
  // The inverse of Rows: for a type t in the index, TypeOfRow[Rows[t]] is t. Rows that are not in
  // the index hold -1.
  std::array<int8_t, kRowCount> TypeOfRow{};
};

// One pass is enough, as the sizes are known from kTypeCounts. Unlike the routine index, it does
// not search for a name already entered: TypeMayWait has excluded types that share a name with
// another row.
constexpr TTypeIndexData kTypeData = [] {
  TTypeIndexData d;
  // The counts serve as write positions here and reach the values of kTypeCounts at the end.
  TTypeIndexCounts at;
  for (std::size_t i = 0; i < kRowCount; ++i) {
    d.TypeOfRow[i] = -1;
    if (!TypeMayWait(i)) continue;
    const std::size_t t = at.Types++;
    d.Rows[t] = static_cast<uint16_t>(i);
    d.TypeOfRow[i] = static_cast<int8_t>(t);
    // Gives each name of the type an entry of its own with the same type number. For
    // TReplaceFlagsItems these are three consecutive entries, so its member rfIgnoreCase leads to
    // the same row as the type name.
    ForEachDeclaredName(kRows[i], [&d, &at, t](std::string_view N) {
      const std::size_t k = at.Names++;
      d.NameAt[k] = static_cast<uint32_t>(at.Chars);
      d.NameLength[k] = static_cast<uint32_t>(N.size());
      // The hash is taken from the folded name, and the characters are stored folded below, so
      // both agree with the way names are compared.
      d.Hash[k] = FoldedHash(N);
      d.TypeOf[k] = static_cast<uint16_t>(t);
      for (char c : N) d.Chars[at.Chars++] = CaseChar(c);
    });
  }
  return d;
}();

// Sized by names rather than types, because each name takes a slot, members of enumerations
// included. Doubling the count leaves at least half of the slots free.
constexpr std::size_t kTypeSlotCount = std::bit_ceil(std::max<std::size_t>(16, 2 * kTypeCounts.Names));

// The slots refer to name numbers; TypeOf is then needed to get from there to the type and its
// row.
constexpr auto kTypeSlots = HashSlots<kTypeSlotCount>(kTypeData.Hash, kTypeCounts.Names);

// TypeOf and TypeOfRow answer opposite questions: the first is indexed by name number, the second
// by row number.
constexpr TSysTypeIndex kTypeIndex(kTypeData.Rows,
                                   {kTypeData.Chars, kTypeData.NameAt, kTypeData.NameLength, kTypeData.Hash},
                                   kTypeData.TypeOf, kTypeData.TypeOfRow, kTypeSlots);

}  // namespace

// Constant data like the routine index, valid for the whole run of the program.
const TSysTypeIndex& SysTypeIndex() { return kTypeIndex; }

// Families count from 1, so family 17 reads entry 16, "Run-time errors and Halt". Numbers outside
// the range, including the 0 of types and constants, give an empty string rather than null, so the
// result can be printed without a test.
const char* SysFamilyName(int Family) {
  return Family >= 1 && Family <= kZaroSysFamilyCount ? kFamilyNames[Family - 1] : "";
}

}  // namespace vantrel
