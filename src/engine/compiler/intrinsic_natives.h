// The native routines behind the engine's built-in operations: console
// output of Write, WriteLn and Print, assertions and index range checks,
// raising an exception from a text, the memory routines, the length queries
// of arrays and strings, and length, copy, delete, insert and make-unique on
// the four string kinds.
//
// Every routine has the native shape: Params[i] is the address of argument
// i's storage (the caller's own variable whenever the argument is a variable
// of the parameter's type, also for a by-value parameter, so a by-value
// argument is never written), and a function writes its result once, as a
// value of the declared result type, at Result.  Errors are C++ exceptions;
// the virtual machine turns them into script exceptions.  Declarations in
// the comments are the texts the system library registers; "!name" routines
// are the compiler's own functions.  SizeInt is Int64, EvalBool a 4-byte
// -1/0 truth value.
//
// WideString and UnicodeString are one string kind: their routines share one
// implementation and behave identically.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/types.h"

namespace vantrel {

// ---- Output ------------------------------------------------------------------
// Standard output through the C stdio stream `stdout` (the stream every other
// writer of the process shares, so lines stay in order; a terminal gets each
// line as it ends, a pipe or file gets the stream's buffer when it fills).  A
// failed write raises the run-time's I/O error (EInOutError, "Disk Full" for
// a full device); the stream's error state is cleared first, so the next
// write tries again.
void WriteOutput(std::string_view Text);
// Writes out what standard output still buffers, raising as WriteOutput.
void FlushOutput();
// For a program whose threads share standard output (the server's
// sessions): from the call on, WriteOutput keeps what a thread writes until
// a line end and hands the thread's complete lines to the stream with one
// write, so that lines of different threads never mix; a line that grows
// past 64 KB goes out in pieces of that size.  FlushOutput and
// FlushOutputLine write out the thread's unfinished line too.
void SetOutputByWholeLines();
// Writes out the unfinished line this thread's output keeps (see above),
// raising nothing: before a write that reaches descriptor 1 past the stream.
void FlushOutputLine() noexcept;
// The same with a line end after it, so that a line a run left unended
// never runs on into another thread's output: for the end of a run.
void EndOutputLine() noexcept;

void _ZaroWrite(PParamArray Params);    // "_Write(s: string);"
void _ZaroPrint(PParamArray Params);    // "_Print(s: string);" (escapes translated)
void _ZaroWriteLn(PParamArray Params);  // "_WriteLn();" (one line feed)

// The text "_Print" writes: backslash escapes translated (\\ \a \b \e \f \n
// \r \t \v, \x and two characters read as an integer, any other \c gives c).
// A backslash at the very end is kept.
std::string PrintText(std::string_view S);
// The integer the two characters after "\x" spell, or DEF: an optional sign,
// then decimal digits, or "$", "x", "X" and hexadecimal digits, "%" and
// binary digits, "&" and octal digits.  The whole text must be used.
int64_t StrToIntPrefixedDef(std::string_view S, int64_t Def) noexcept;

// ---- Checks and exceptions (zrException, without a position) ------------------
void _ZaroAssert(PParamArray Params);     // "_Assert(Expr: EvalBool); overload;"
void _ZaroAssertMsg(PParamArray Params);  // "_Assert(Expr: EvalBool; Msg: string); overload;"
void _ZaroRangeCheck(PParamArray Params);  // "_RangeCheck(Idx, Lo, Hi: SizeInt);"
// An unsigned 64-bit index: one past High(Int64) lies outside every bound.
void _ZaroRangeCheckU(PParamArray Params);  // "_RangeCheckU(Idx: UInt64; Lo, Hi: SizeInt);"
void _ZaroRaiseString(PParamArray Params);  // "RaiseException(Ex: string); overload;"
void _ZaroAssigned(PParamArray Params, void* Result);  // "Assigned(constref p): EvalBool;"

// ---- Memory ----------------------------------------------------------------------
// Blocks come from the same heap as string and dynamic-array blocks (the core
// routines build arrays with AllocMem and the run-time frees them).  A request
// above kMaxValueBlockBytes fails without trying.  GetMem gives nil when its
// own request fails; nothing else changes how later allocations fail.
void _ZaroGetMem(PParamArray Params, void* Result);  // "GetMem(i: SizeInt): Pointer;overload"
void _ZaroGetMem2(PParamArray Params);               // "GetMem(p:pointer;S:Int32);overload"
void _ZaroAllocMem(PParamArray Params, void* Result);  // "AllocMem(i: SizeInt): Pointer;overload"
void _ZaroFreeMem(PParamArray Params);               // "FreeMem(p: Pointer);"
void _ZaroFreeMem2(PParamArray Params);              // "FreeMem(p:Pointer;S:Int32);overload"
void _ZaroReallocMem(PParamArray Params);            // "ReallocMem(var p: Pointer; s: SizeInt);"
void _ZaroFillMem(PParamArray Params);   // "FillMem(var p; s: SizeInt; b: UInt8 = 0);"
// The core routine _ArraySetLength(var p: Pointer; NewLen, ElSize: SizeInt;
// Dispose, Copy: ConstPointer) on its argument block ARGS (five 8-byte
// values, p as the variable's address), in the cases that need no element
// routine and no copy: a new block, or the array's own block (reference
// count 1) grown, or shrunk or freed when its elements need no disposal
// (no Dispose, or one whose body does nothing: DISPOSEDOESNOTHING).  Does
// what the routine does there, through the same AllocMem, ReallocMem and
// FreeMem; gives false, with nothing changed, for any other case (a length
// too large, a shared block, elements to dispose of), which the routine
// itself makes.
bool ArraySetLengthNow(const uint8_t* Args, bool DisposeDoesNothing);
void _ZaroFillByte(PParamArray Params);  // "FillByte(var p;S:Int32;b:UInt8=0)"
void _ZaroFillMem2(PParamArray Params);  // "FillChar(var p;S:Int32;C:Char=#0)"
void _ZaroMove(PParamArray Params);      // "Move(constref Src; var Dst; s: SizeInt);" and "!move"
void _ZaroCompareMem(PParamArray Params, void* Result);  // "CompareMem(constref p1, p2; Length: SizeInt): EvalBool;" and "!cmp"

// ---- Lengths (Int64 results) ----------------------------------------------------
void _ZaroHigh(PParamArray Params, void* Result);         // "!high": highest index, -1 for nil
void _ZaroLength(PParamArray Params, void* Result);       // "!length": element count
void _ZaroAStr_GetLen(PParamArray Params, void* Result);  // "!astr_getlen"
void _ZaroWStr_GetLen(PParamArray Params, void* Result);  // "!wstr_getlen"
void _ZaroUStr_GetLen(PParamArray Params, void* Result);  // "!ustr_getlen"
// "!str_pin(var Str): Pointer": pins the block of the string variable Str
// (of any kind) for a call that was given one of its characters, and
// returns it; "!str_unpin(var Pin)" takes the pin off the block at Pin.
void _ZaroStrPin(PParamArray Params, void* Result);
void _ZaroStrUnpin(PParamArray Params);

// ---- Display texts of pointer targets ---------------------------------------------
// The guard of the generated ToString of a typed pointer (see OpenPointerText):
// "_PointerTextOpen" gives False for a target already being shown further out.
void _ZaroPointerTextOpen(PParamArray Params, void* Result);  // "_PointerTextOpen(p: Pointer): EvalBool"
void _ZaroPointerTextClose(PParamArray Params);               // "_PointerTextClose(p: Pointer)"

// ---- String operations ----------------------------------------------------------
void _ZaroSStr_SetLen(PParamArray Params);  // "_SStr_SetLen(var s; l: SizeInt; m: UInt8);"
void _ZaroAStr_SetLen(PParamArray Params);  // "_AStr_SetLen(var s: AnsiString; l: SizeInt);"
void _ZaroWStr_SetLen(PParamArray Params);  // "_WStr_SetLen(var s: WideString; l: SizeInt);"
void _ZaroUStr_SetLen(PParamArray Params);  // "_UStr_SetLen(var s: UnicodeString; l: SizeInt);"
// "_XStr_Copy(s; Start = 1; Count = High; out Result)"; the short-string form
// gives an AnsiString.
void _ZaroSStr_Copy(PParamArray Params);
void _ZaroAStr_Copy(PParamArray Params);
void _ZaroWStr_Copy(PParamArray Params);
void _ZaroUStr_Copy(PParamArray Params);
// "_XStr_Delete(var s; Start; Count = High)".
void _ZaroSStr_Delete(PParamArray Params);
void _ZaroAStr_Delete(PParamArray Params);
void _ZaroWStr_Delete(PParamArray Params);
void _ZaroUStr_Delete(PParamArray Params);
// "_XStr_Insert(Src; var Dst; Pos = 1; Count = 0)": Count characters of Dst
// at Pos are replaced by Src.  Src may be Dst itself.
void _ZaroAStr_Insert(PParamArray Params);
void _ZaroWStr_Insert(PParamArray Params);
void _ZaroUStr_Insert(PParamArray Params);
// "UniqueString(var Str: ...); overload;"
void _ZaroAStr_Unique(PParamArray Params);
void _ZaroWStr_Unique(PParamArray Params);
void _ZaroUStr_Unique(PParamArray Params);

// ---- Registration rows -------------------------------------------------------------
// The system library's rows of these routines ("Compiler support routines and
// memory" without Compare), in registration order: the declaration text and
// the routine (Proc for a procedure, Func for a function; the other is null).
struct TNativeRow {
  const char* Decl;
  TZaroImportedProc Proc;
  TZaroImportedFunc Func;
};
std::span<const TNativeRow> IntrinsicNativeRows();

}  // namespace vantrel
