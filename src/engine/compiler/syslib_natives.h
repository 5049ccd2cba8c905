// The natives behind the system library rows: program and process, ordinals
// and bytes, conversions, untyped and text files and the buffered reader,
// byte order, Inc and Dec, Odd/Min/Max, integer texts per width, case and
// search, the global lock, whole-file routines, StrTo*, the console line
// editor, string slices, run-time errors and Halt, grouping, shared
// libraries, Unix time, the dynamic-array routines, random values and UTF-8.
//
// Every routine has the native shape: Params[i] is the address of argument
// i (a by-value argument may be the caller's own variable, so it is never
// written), a function writes its result once at Result with the width of
// its declared type.  Families of one routine per type are templates over
// the C++ storage type; the registration table (syslib_table.h) names the
// instances.  "string" is AnsiString, "Char" AnsiChar, "Boolean" one byte
// (1/0), "EvalBool" four bytes (-1/0), "Extended" ten bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace vantrel {

// ---- Program arguments -------------------------------------------------------
// The arguments Paramcount and Paramstr report (element 0 the program).  A
// host sets them from main; until then they are read from /proc/self/cmdline.
void SetProgramArguments(std::vector<std::string> Args);
std::vector<std::string> ProgramArguments();

// CleanStr maps through the utility library's clean-character tables, which
// the engine does not link: the host hands the routine over.  Without one the
// text is returned unchanged.
using TCleanStrRoutine = std::string (*)(const std::string&);
void SetCleanStrRoutine(TCleanStrRoutine Routine);

// ---- Program, ordinals and bytes ---------------------------------------------------
void _ZaroParamcount(PParamArray Params, void* Result);  // Longint
void _ZaroParamstr(PParamArray Params, void* Result);    // (W:Longint):String; '' out of range
void _ZaroYield(PParamArray Params);                      // (x:UInt16)
void _ZaroChr(PParamArray Params, void* Result);          // (x:UInt8):AnsiChar
void _ZaroOrdChar(PParamArray Params, void* Result);      // (Ch:AnsiChar):UInt8
void _ZaroOrdBool(PParamArray Params, void* Result);      // (Ch:Boolean):UInt8
void _ZaroOrdWideChar(PParamArray Params, void* Result);  // (Ch:WideChar):Word
template <typename T>
void _ZaroOrdIndicator(PParamArray Params, void* Result);  // uint8/16/32/64_t
void _ZaroHiByte(PParamArray Params, void* Result);   // hi(Byte): the high nibble
void _ZaroLoByte(PParamArray Params, void* Result);   // lo(Byte): the low nibble
template <typename T>
void _ZaroHi(PParamArray Params, void* Result);  // int16/uint16/int32/uint32/int64/uint64_t: upper half
template <typename T>
void _ZaroLo(PParamArray Params, void* Result);  // lower half

// ---- Text and number conversion ----------------------------------------------------
void _ZaroStr(PParamArray Params);                       // (const N:Longint;Out S:String)
void _ZaroStrToHex(PParamArray Params, void* Result);
void _ZaroHexToStr(PParamArray Params, void* Result);
void _ZaroHexToInt(PParamArray Params, void* Result);
void _ZaroCleanStr(PParamArray Params, void* Result);
// One routine behind the two Val headers; the entry points write Code with
// 2 and 4 bytes.
void _ZaroValWord(PParamArray Params);
void _ZaroValLongint(PParamArray Params);
// Val's conversion: the value, and Code 0 or the 1-based position of the
// first character that stopped it.
int32_t ValInt32(std::string_view S, int32_t& Code) noexcept;

// ---- Process and current directory -------------------------------------------------
void _ZaroGetProcessID(PParamArray Params, void* Result);
void _ZaroGetThreadID(PParamArray Params, void* Result);
void _ZaroFlushFiles(PParamArray Params);
void _ZaroApplicationName(PParamArray Params, void* Result);
void _ZaroGetCurrentDir(PParamArray Params, void* Result);  // also GetCurrentPath
void _ZaroSetCurrentDir(PParamArray Params, void* Result);  // also SetCurrentPath
void _ZaroLastOSError(PParamArray Params, void* Result);

// ---- Untyped and text files ---------------------------------------------------------
void _ZaroAssignFile(PParamArray Params);
void _ZaroAssignText(PParamArray Params);
void _ZaroRewriteFile(PParamArray Params);
void _ZaroResetFile(PParamArray Params);
void _ZaroCloseFile(PParamArray Params);
void _ZaroEraseFile(PParamArray Params);
void _ZaroEndOfFile(PParamArray Params, void* Result);
template <typename C>
void _ZaroBlockRead(PParamArray Params);  // int32_t (Longint) or int64_t (Largeint) count
template <typename C>
void _ZaroBlockReadStr(PParamArray Params);
template <typename C>
void _ZaroBlockWrite(PParamArray Params);
template <typename C>
void _ZaroBlockWriteStr(PParamArray Params);
void _ZaroFileSize(PParamArray Params, void* Result);
void _ZaroFilePos(PParamArray Params, void* Result);
void _ZaroRenameFile(PParamArray Params);
void _ZaroSeekFile(PParamArray Params);
void _ZaroTruncate(PParamArray Params);
void _ZaroRewriteText(PParamArray Params);
void _ZaroResetText(PParamArray Params);
void _ZaroAppendText(PParamArray Params);
void _ZaroCloseText(PParamArray Params);
void _ZaroEndOfText(PParamArray Params, void* Result);
void _ZaroWriteText(PParamArray Params);
void _ZaroWriteLnText(PParamArray Params);
void _ZaroReadLnText(PParamArray Params, void* Result);
void _ZaroEraseText(PParamArray Params);
void _ZaroFlushText(PParamArray Params);
void _ZaroRenameText(PParamArray Params);
void _ZaroSeekEOF(PParamArray Params, void* Result);  // Largeint 1 or 0
void _ZaroIOResult(PParamArray Params, void* Result);  // Word

// ---- Buffered reader -------------------------------------------------------------
void _ZaroAssignBFile(PParamArray Params);
void _ZaroResetBFile(PParamArray Params);
void _ZaroEndOfBFile(PParamArray Params, void* Result);
void _ZaroCloseBFile(PParamArray Params);
void _ZaroReadBFile(PParamArray Params);
void _ZaroReadBFileChar(PParamArray Params, void* Result);
void _ZaroPeekBFileChar(PParamArray Params, void* Result);
void _ZaroReadBFileText(PParamArray Params, void* Result);
void _ZaroReadBFileToChar(PParamArray Params, void* Result);
void _ZaroGetBFileSize(PParamArray Params, void* Result);
void _ZaroGetBFilePos(PParamArray Params, void* Result);
void _ZaroBFileIOResult(PParamArray Params, void* Result);

// ---- Small routines and whole files ----------------------------------------------
void _ZaroMinNotZero(PParamArray Params, void* Result);
void _ZaroAppendToFile(PParamArray Params);
void _ZaroDeleteFile(PParamArray Params, void* Result);
void _ZaroSetFileDate(PParamArray Params, void* Result);
void _ZaroParseInt(PParamArray Params, void* Result);

// ---- Byte order, Inc/Dec, Odd/Min/Max, integer texts (templates) --------------------
template <typename T>
void _ZaroSwapEndian(PParamArray Params, void* Result);
// Inc/Dec over the storage: uint8/16/32/64_t wrap (Pointer is uint64_t
// bytes), float/double/Extended (long double, 10 bytes), Currency.
template <typename T, int Sign>
void _ZaroIncDec(PParamArray Params);
template <typename T>
void _ZaroOdd(PParamArray Params, void* Result);
template <typename T>
void _ZaroMin(PParamArray Params, void* Result);
template <typename T>
void _ZaroMax(PParamArray Params, void* Result);
template <typename T>
void _ZaroMinAndMax(PParamArray Params, void* Result);  // uint8_t, uint16_t elements
template <typename T>
void _ZaroIntToStrW(PParamArray Params, void* Result);
template <typename T>
void _ZaroIntToHexW(PParamArray Params, void* Result);  // 2 digits
template <typename T>
void _ZaroIntToOctW(PParamArray Params, void* Result);  // 3 digits
template <typename T>
void _ZaroIntToBinW(PParamArray Params, void* Result);  // 8 digits
template <typename T>
void _ZaroIntToHexDigits(PParamArray Params, void* Result);  // (Value:Int64/UInt64;Digits:Int32=1)

// ---- Case, search, replace, lock ---------------------------------------------------------
void _ZaroUpperCase(PParamArray Params, void* Result);
void _ZaroLowerCase(PParamArray Params, void* Result);
void _ZaroUpCaseChar(PParamArray Params, void* Result);
void _ZaroLoCaseChar(PParamArray Params, void* Result);
void _ZaroUpCaseWideChar(PParamArray Params, void* Result);
void _ZaroStringReplace(PParamArray Params, void* Result);
void _ZaroPos(PParamArray Params, void* Result);
void _ZaroLastPos(PParamArray Params, void* Result);
void _ZaroCharCount(PParamArray Params, void* Result);
void _ZaroGLock(PParamArray Params);
void _ZaroGUnlock(PParamArray Params);
// The utility operations these routines stand on (texts as bytes).
std::string HexDumpNoSpacing(std::string_view S);
std::string HexOut(std::string_view S);
int32_t HexToInteger(std::string_view S) noexcept;
std::string StringReplace(std::string_view S, std::string_view Old, std::string_view New, bool All,
                              bool IgnoreCase);
std::string FetchDelimited(std::string& S, std::string_view Delim);

// ---- Text to number and back -----------------------------------------------------------
void _ZaroStrToInt(PParamArray Params, void* Result);
void _ZaroStrToIntDef(PParamArray Params, void* Result);
void _ZaroStrToInt64(PParamArray Params, void* Result);
void _ZaroStrToInt64Def(PParamArray Params, void* Result);
void _ZaroStrToUInt64(PParamArray Params, void* Result);
void _ZaroStrToUInt64Def(PParamArray Params, void* Result);
void _ZaroStrToFloat(PParamArray Params, void* Result);
void _ZaroStrToFloatDef(PParamArray Params, void* Result);
void _ZaroStrToCurr(PParamArray Params, void* Result);
void _ZaroStrToCurrDef(PParamArray Params, void* Result);
void _ZaroStrToBool(PParamArray Params, void* Result);
void _ZaroBoolToStr(PParamArray Params, void* Result);
void _ZaroBoolAsStr(PParamArray Params, void* Result);
void _ZaroStrToBoolDef(PParamArray Params, void* Result);
bool StrToBool(std::string_view S) noexcept;

// ---- Console line input and slices -------------------------------------------------------
// The server build leaves the console to the stop-key loop: ReadLn raises
// the I/O error 104 there.
void _ZaroReadLn(PParamArray Params, void* Result);
void _ZaroLeft(PParamArray Params, void* Result);
void _ZaroMid(PParamArray Params, void* Result);
void _ZaroRight(PParamArray Params, void* Result);
void _ZaroSpace(PParamArray Params, void* Result);
void _ZaroLengthAsStr(PParamArray Params, void* Result);

// ---- Run-time errors and Halt --------------------------------------------------------
// Raises run-time error CODE as the run-time's exception of that code.
[[noreturn]] void RaiseRunError(int Code);
template <int Code>
void _ZaroRuntimeErrorCode(PParamArray Params);  // RuntimeErrorXxx, RuntimeError, Abstract
void _ZaroRuntimeError(PParamArray Params);      // (W:Word)
void _ZaroHalt(PParamArray Params);              // (W:Word=0)

// ---- Grouping, range, debug text, libraries, dates ---------------------------------------
void _ZaroIntToCommaStr(PParamArray Params, void* Result);
void _ZaroStrToCommaStr(PParamArray Params, void* Result);
void _ZaroBetween(PParamArray Params, void* Result);
void _ZaroDebugStr(PParamArray Params, void* Result);
std::string CommaGroup(std::string_view S);
void _ZaroLoadLibrary(PParamArray Params, void* Result);
void _ZaroUnloadLibrary(PParamArray Params, void* Result);
void _ZaroGetProcedureAddress(PParamArray Params, void* Result);
void _ZaroDateTimeToUnix(PParamArray Params, void* Result);
void _ZaroUnixToDateTime(PParamArray Params, void* Result);
void _ZaroTimeStamp(PParamArray Params, void* Result);

// ---- Dynamic arrays ----------------------------------------------------------------
// Element kinds: char (TCharArray), uint8_t (TBooleanArray: one byte),
// AnsiString (TStringArray), int32_t (TLongintArray).
template <typename T>
void _ZaroArrayAll(PParamArray Params, void* Result);
template <typename T>
void _ZaroArrayAny(PParamArray Params, void* Result);
template <typename T>
void _ZaroArrayConcat(PParamArray Params, void* Result);
template <typename T>
void _ZaroArrayIndexOf(PParamArray Params, void* Result);
template <typename T>
void _ZaroArrayJoin(PParamArray Params, void* Result);
template <typename T>
void _ZaroArrayPop(PParamArray Params);
template <typename T>
void _ZaroArrayPush(PParamArray Params);
template <typename T>
void _ZaroArrayShift(PParamArray Params, void* Result);
void _ZaroArrayMin(PParamArray Params, void* Result);
void _ZaroArrayMax(PParamArray Params, void* Result);
void _ZaroArrayAvg(PParamArray Params, void* Result);
void _ZaroArrayGeoAvg(PParamArray Params, void* Result);
void _ZaroArraySum(PParamArray Params, void* Result);
void _ZaroPosStringArray(PParamArray Params, void* Result);
template <typename T>
void _ZaroStrToArray(PParamArray Params);  // AnsiString, char, double elements

// ---- Miscellaneous ------------------------------------------------------------------
void _ZaroCompare(PParamArray Params, void* Result);
void _ZaroRandomRange(PParamArray Params, void* Result);
void _ZaroRandomBelow(PParamArray Params, void* Result);
void _ZaroRandomChars(PParamArray Params, void* Result);
void _ZaroRandom(PParamArray Params, void* Result);
void _ZaroRandomize(PParamArray Params);
void _ZaroUTF8Encode(PParamArray Params, void* Result);
void _ZaroUTF8Decode(PParamArray Params, void* Result);

}  // namespace vantrel
