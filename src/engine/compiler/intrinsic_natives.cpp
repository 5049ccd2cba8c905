// Output, checks, memory and length natives, and the registration rows of
// all intrinsic natives.
#include "engine/compiler/intrinsic_natives.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/base/native_args.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/opcodes.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/io_result.h"
#include "rtl/sanitizer_build.h"
#include "rtl/strings.h"
#include "rtl/console.h"

namespace vantrel {
namespace {

using native::Arg;
using native::Put;
using native::PutEvalBool;

// The run-time's I/O error of a failed write to standard output.
[[noreturn]] void RaiseWriteError(int err) { RaiseIoError(IoCodeFromErrno(err != 0 ? err : EIO)); }

// A block of SIZE bytes, or nil when SIZE <= 0 or the heap cannot serve it.
void* TryGetMem(int64_t Size) noexcept {
  if (Size <= 0 || Size > kMaxValueBlockBytes) return nullptr;
  return std::malloc(static_cast<std::size_t>(Size));
}

}  // namespace

// ---- Output ------------------------------------------------------------------

namespace {

// Set once, before the threads that write start.
std::atomic<bool> g_wholeLines{false};
// The line a thread has begun and not ended (whole-line mode only).
thread_local std::string tLine;
constexpr std::size_t kMaxHeldLine = 64 * 1024;

void WriteStream(std::string_view Text) {
  std::clearerr(stdout);
  errno = 0;
  if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size()) RaiseWriteError(errno);
  if (std::ferror(stdout)) RaiseWriteError(errno);
}

// The thread's unfinished line goes out (cleared also when the write fails).
void WriteHeldLine() {
  if (tLine.empty()) return;
  std::string line;
  line.swap(tLine);
  WriteStream(line);
}

}  // namespace

void SetOutputByWholeLines() {
  g_wholeLines.store(true);
  // A write to descriptor 1 past the stream puts the thread's line out first.
  SetHeldOutputFlusher(&FlushOutputLine);
  SetProgramOutputWriter(&WriteOutput);
}

void WriteOutput(std::string_view Text) {
  if (!g_wholeLines.load(std::memory_order_relaxed)) {
    WriteStream(Text);
    return;
  }
  // One fwrite per run of complete lines: the stream's own lock keeps it in
  // one piece against every other thread's writes.
  const std::size_t end = Text.rfind('\n');
  if (end == std::string_view::npos) {
    tLine.append(Text);
    if (tLine.size() >= kMaxHeldLine) WriteHeldLine();
    return;
  }
  if (tLine.empty()) {
    WriteStream(Text.substr(0, end + 1));
  } else {
    std::string lines;
    lines.swap(tLine);
    lines.append(Text.substr(0, end + 1));
    WriteStream(lines);
  }
  tLine.assign(Text.substr(end + 1));
}

void FlushOutput() {
  WriteHeldLine();
  std::clearerr(stdout);
  errno = 0;
  if (std::fflush(stdout) != 0) RaiseWriteError(errno);
}

void FlushOutputLine() noexcept {
  try {
    WriteHeldLine();
  } catch (...) {
  }
}

void EndOutputLine() noexcept {
  try {
    if (!tLine.empty()) tLine += '\n';
    WriteHeldLine();
  } catch (...) {
  }
}

void _ZaroWrite(PParamArray Params) { WriteOutput(AStrView(Params[0])); }

void _ZaroWriteLn(PParamArray) { WriteOutput("\n"); }

void _ZaroPrint(PParamArray Params) {
  const std::string_view s = AStrView(Params[0]);
  if (s.find('\\') == std::string_view::npos) {
    WriteOutput(s);
  } else {
    WriteOutput(PrintText(s));
  }
}

int64_t StrToIntPrefixedDef(std::string_view S, int64_t Def) noexcept {
  std::size_t i = 0;
  const std::size_t n = S.size();
  bool negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  unsigned base = 10;
  if (i < n) {
    switch (S[i]) {
      case '$': case 'x': case 'X': base = 16; ++i; break;
      case '%': base = 2; ++i; break;
      case '&': base = 8; ++i; break;
      case '0':
        if (i + 1 < n && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
          base = 16;
          i += 2;
        }
        break;
      default: break;
    }
  }
  if (i >= n) return Def;
  uint64_t v = 0;
  for (; i < n; ++i) {
    const char c = S[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return Def;
    if (d >= base || v > (UINT64_MAX - d) / base) return Def;
    v = v * base + d;
  }
  // Decimal text must fit Int64; other bases give the bit pattern.
  if (base == 10 && v > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return Def;
  return static_cast<int64_t>(negative ? uint64_t{0} - v : v);
}

std::string PrintText(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  const std::size_t n = S.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = S[i];
    if (c != '\\' || i + 1 >= n) {  // a final lone backslash is kept
      out += c;
      ++i;
      continue;
    }
    const char e = S[i + 1];
    i += 2;
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'e': out += '\x1B'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x':
        if (i + 1 < n) {
          out += static_cast<char>(static_cast<uint8_t>(StrToIntPrefixedDef(S.substr(i, 2), 0)));
          i += 2;
        }  // else the backslash and the x are dropped
        break;
      default: out += e; break;  // "\\" included
    }
  }
  return out;
}

// ---- Checks and exceptions -----------------------------------------------------

void _ZaroAssert(PParamArray Params) {
  if (Arg<EvalBool>(Params, 0) == 0) ZaroException("Assertion failure");
}

void _ZaroAssertMsg(PParamArray Params) {
  if (Arg<EvalBool>(Params, 0) == 0) ZaroException("Assertion failure: " + std::string(AStrView(Params[1])));
}

void _ZaroRangeCheck(PParamArray Params) {
  const int64_t idx = Arg<int64_t>(Params, 0), lo = Arg<int64_t>(Params, 1), hi = Arg<int64_t>(Params, 2);
  if (idx < lo || idx > hi) ZaroExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {idx, lo, hi});
}

void _ZaroRangeCheckU(PParamArray Params) {
  const uint64_t idx = Arg<uint64_t>(Params, 0);
  const int64_t lo = Arg<int64_t>(Params, 1), hi = Arg<int64_t>(Params, 2);
  if (idx > static_cast<uint64_t>(INT64_MAX) || static_cast<int64_t>(idx) < lo || static_cast<int64_t>(idx) > hi)
    ZaroExceptionFmt("Index out of range (index:%s, low:%d, high:%d)", {std::to_string(idx), lo, hi});
}

void _ZaroRaiseString(PParamArray Params) { ZaroException(std::string(AStrView(Params[0]))); }

void _ZaroAssigned(PParamArray Params, void* Result) {
  PutEvalBool(Result, Params[0] != nullptr && Arg<void*>(Params, 0) != nullptr);
}

// ---- Memory ----------------------------------------------------------------------

void _ZaroGetMem(PParamArray Params, void* Result) { Put<void*>(Result, TryGetMem(Arg<int64_t>(Params, 0))); }

void _ZaroGetMem2(PParamArray Params) { Put<void*>(Params[0], TryGetMem(Arg<int32_t>(Params, 1))); }

namespace {
constexpr std::size_t kSmallBlockBytes = 4096;
}  // namespace

void _ZaroAllocMem(PParamArray Params, void* Result) {
  const int64_t size = Arg<int64_t>(Params, 0);
  if (size < 0 || size > kMaxValueBlockBytes) throw EOutOfMemory();
  void* p = nullptr;
  if (size > 0) {
    // Small blocks (the arrays a call builds for its arguments) come from
    // the value blocks' per-thread cache, as ReallocMem's do and where
    // FreeMem puts them back: an argument array made, grown and freed in
    // every statement then never reaches malloc.  Large ones come from
    // calloc, which gets them zeroed by the system.
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes <= kSmallBlockBytes) {
      p = AllocValueBlock(bytes);
      std::memset(p, 0, bytes);
    } else {
      p = std::calloc(1, bytes);
    }
    if (!p) throw EOutOfMemory();
  }
  Put<void*>(Result, p);
}

// Every block the memory routines hand out is a plain malloc block; a small
// one waits in the per-thread cache for the next AllocMem or ReallocMem.
void _ZaroFreeMem(PParamArray Params) { FreeValueBlock(Arg<void*>(Params, 0)); }

void _ZaroFreeMem2(PParamArray Params) { FreeValueBlock(Arg<void*>(Params, 0)); }

void _ZaroReallocMem(PParamArray Params) {
  void* p = Arg<void*>(Params, 0);
  const int64_t size = Arg<int64_t>(Params, 1);
  if (size == 0) {
    std::free(p);
    Put<void*>(Params[0], nullptr);
    return;
  }
  if (size < 0 || size > kMaxValueBlockBytes) throw EOutOfMemory();
  // A block that already has room (and is not far too large) stays: an
  // array grown one element at a time reallocates far less often.
  const auto bytes = static_cast<std::size_t>(size);
  const std::size_t have = p ? malloc_usable_size(p) : 0;
  if (bytes <= have && have <= 2 * bytes + 64) return;
  void* q;
  if (bytes <= kSmallBlockBytes) {
    // Small blocks move through the value blocks' per-thread cache (plain
    // malloc blocks): cheaper than realloc's search for room next to the
    // block.  A growing one gets twice its old room when that is more, so
    // that the next steps of an array grown element by element stay in it.
    q = AllocValueBlock(bytes > have ? std::max(bytes, std::min(2 * have, kSmallBlockBytes)) : bytes);
    if (p) {
      std::memcpy(q, p, std::min(have, bytes));
      FreeValueBlock(p);
    }
  } else {
    q = std::realloc(p, bytes);
  }
  if (!q) throw EOutOfMemory();
  Put<void*>(Params[0], q);
}

bool ArraySetLengthNow(const uint8_t* Args, bool DisposeDoesNothing) {
  void* const var = VmLoad<void*>(Args);
  const int64_t newLen = VmLoad<int64_t>(Args + 8), elSize = VmLoad<int64_t>(Args + 16);
  const bool disposes = VmLoad<const void*>(Args + 24) != nullptr && !DisposeDoesNothing;
  if (elSize <= 0 || newLen > (std::numeric_limits<int64_t>::max() - kDynArrayHeaderSize) / elSize) return false;
  void* const p = DynArraySlotGet(var);
  // Only the array's own block is changed in place; a shared one is copied.
  if (p != nullptr && DynArrayRefCount(p) != 1) return false;
  const int64_t oldLen = DynArrayLength(p);
  if (newLen <= 0) {
    // No elements left: nothing to do for no array, the own block freed.
    if (p == nullptr) return true;
    if (disposes) return false;
    void* block = DynArrayHeaderOf(p);
    void* args[1] = {&block};
    _ZaroFreeMem(args);
    DynArraySlotPut(var, nullptr);
    return true;
  }
  if (newLen == oldLen) return true;
  if (newLen < oldLen && disposes) return false;
  int64_t size = newLen * elSize + kDynArrayHeaderSize;
  void* block;
  if (p == nullptr) {
    void* args[1] = {&size};
    _ZaroAllocMem(args, &block);
  } else {
    block = DynArrayHeaderOf(p);
    void* args[2] = {&block, &size};
    _ZaroReallocMem(args);
  }
  auto* h = static_cast<DynArrayHeader*>(block);
  h->ref_count = 1;
  h->high = newLen - 1;
  auto* first = static_cast<uint8_t*>(block) + kDynArrayHeaderSize;
  DynArraySlotPut(var, first);
  if (newLen > oldLen) std::memset(first + oldLen * elSize, 0, static_cast<std::size_t>((newLen - oldLen) * elSize));
  return true;
}

// The memory routines take a script's nil or wild address as it is: the
// access faults and the machine's fault guard raises "Access violation"
// (the undefined-behaviour checker is told not to report the null address
// first).
VANTREL_SCRIPT_ADDRESS void _ZaroFillMem(PParamArray Params) {
  const int64_t count = Arg<int64_t>(Params, 1);
  if (count > 0) std::memset(Params[0], Arg<uint8_t>(Params, 2), static_cast<std::size_t>(count));
}

VANTREL_SCRIPT_ADDRESS void _ZaroFillByte(PParamArray Params) {
  const int32_t count = Arg<int32_t>(Params, 1);
  if (count > 0) std::memset(Params[0], Arg<uint8_t>(Params, 2), static_cast<std::size_t>(count));
}

VANTREL_SCRIPT_ADDRESS void _ZaroFillMem2(PParamArray Params) {
  const int32_t count = Arg<int32_t>(Params, 1);
  if (count > 0) std::memset(Params[0], static_cast<uint8_t>(Arg<char>(Params, 2)), static_cast<std::size_t>(count));
}

VANTREL_SCRIPT_ADDRESS void _ZaroMove(PParamArray Params) {
  const int64_t count = Arg<int64_t>(Params, 2);
  if (count > 0) std::memmove(Params[1], Params[0], static_cast<std::size_t>(count));
}

VANTREL_SCRIPT_ADDRESS void _ZaroCompareMem(PParamArray Params, void* Result) {
  const int64_t count = Arg<int64_t>(Params, 2);
  PutEvalBool(Result, count <= 0 || std::memcmp(Params[0], Params[1], static_cast<std::size_t>(count)) == 0);
}

// ---- Lengths ----------------------------------------------------------------------

void _ZaroHigh(PParamArray Params, void* Result) { Put<int64_t>(Result, DynArrayHigh(DynArraySlotGet(Params[0]))); }
void _ZaroLength(PParamArray Params, void* Result) {
  Put<int64_t>(Result, DynArrayLength(DynArraySlotGet(Params[0])));
}
void _ZaroPointerTextOpen(PParamArray Params, void* Result) {
  PutEvalBool(Result, OpenPointerText(Arg<const void*>(Params, 0)));
}
void _ZaroPointerTextClose(PParamArray Params) { ClosePointerText(Arg<const void*>(Params, 0)); }

void _ZaroAStr_GetLen(PParamArray Params, void* Result) { Put<int64_t>(Result, AStrLength(Params[0])); }
void _ZaroWStr_GetLen(PParamArray Params, void* Result) { Put<int64_t>(Result, UStrLength(Params[0])); }
void _ZaroUStr_GetLen(PParamArray Params, void* Result) { Put<int64_t>(Result, UStrLength(Params[0])); }

// ---- Registration rows -------------------------------------------------------------

namespace {
#define ZR_PROC(DECL, ROUTINE) {DECL, &ROUTINE, nullptr}
#define ZR_FUNC(DECL, ROUTINE) {DECL, nullptr, &ROUTINE}
constexpr TNativeRow kIntrinsicRows[] = {
    ZR_PROC("_Write(s: string);", _ZaroWrite),
    ZR_PROC("_Print(s: string);", _ZaroPrint),
    ZR_PROC("_WriteLn();", _ZaroWriteLn),
    ZR_PROC("_Assert(Expr: EvalBool); overload;", _ZaroAssert),
    ZR_PROC("_Assert(Expr: EvalBool; Msg: string); overload;", _ZaroAssertMsg),
    ZR_PROC("_RangeCheck(Idx, Lo, Hi: SizeInt);", _ZaroRangeCheck),
    ZR_PROC("_SStr_SetLen(var s; l: SizeInt; m: UInt8);", _ZaroSStr_SetLen),
    ZR_PROC("_AStr_SetLen(var s: AnsiString; l: SizeInt);", _ZaroAStr_SetLen),
    ZR_PROC("_WStr_SetLen(var s: WideString; l: SizeInt);", _ZaroWStr_SetLen),
    ZR_PROC("_UStr_SetLen(var s: UnicodeString; l: SizeInt);", _ZaroUStr_SetLen),
    ZR_PROC("_SStr_Copy(s: ShortString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);",
            _ZaroSStr_Copy),
    ZR_PROC("_AStr_Copy(s: AnsiString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);",
            _ZaroAStr_Copy),
    ZR_PROC("_WStr_Copy(s: WideString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: WideString);",
            _ZaroWStr_Copy),
    ZR_PROC("_UStr_Copy(s: UnicodeString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: "
            "UnicodeString);",
            _ZaroUStr_Copy),
    ZR_PROC("_SStr_Delete(var s; Start: SizeInt; Count: SizeInt = High(SizeInt); m: UInt8 = 255);", _ZaroSStr_Delete),
    ZR_PROC("_AStr_Delete(var s: AnsiString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroAStr_Delete),
    ZR_PROC("_WStr_Delete(var s: WideString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroWStr_Delete),
    ZR_PROC("_UStr_Delete(var s: UnicodeString; Start: SizeInt; Count: SizeInt = High(SizeInt));", _ZaroUStr_Delete),
    ZR_PROC("_AStr_Insert(Src: AnsiString; var Dst: AnsiString; Pos: SizeInt = 1; Count: SizeInt = 0);",
            _ZaroAStr_Insert),
    ZR_PROC("_WStr_Insert(Src: WideString; var Dst: WideString; Pos: SizeInt = 1; Count: SizeInt = 0);",
            _ZaroWStr_Insert),
    ZR_PROC("_UStr_Insert(Src: UnicodeString; var Dst: UnicodeString; Pos: SizeInt = 1; Count: SizeInt = 0);",
            _ZaroUStr_Insert),
    ZR_FUNC("GetMem(i: SizeInt): Pointer;overload", _ZaroGetMem),
    ZR_FUNC("AllocMem(i: SizeInt): Pointer;overload", _ZaroAllocMem),
    ZR_PROC("FreeMem(p: Pointer);", _ZaroFreeMem),
    ZR_PROC("ReallocMem(var p: Pointer; s: SizeInt);", _ZaroReallocMem),
    ZR_PROC("FillMem(var p; s: SizeInt; b: UInt8 = 0);", _ZaroFillMem),
    ZR_PROC("Move(constref Src; var Dst; s: SizeInt);", _ZaroMove),
    ZR_FUNC("CompareMem(constref p1, p2; Length: SizeInt): EvalBool;", _ZaroCompareMem),
    // "Compare(X,Y:Int64):Longint;" stands here; it belongs to the system library.
    ZR_FUNC("Assigned(constref p): EvalBool;", _ZaroAssigned),
    ZR_PROC("RaiseException(Ex: string); overload;", _ZaroRaiseString),
    ZR_PROC("UniqueString(var Str: AnsiString); overload;", _ZaroAStr_Unique),
    ZR_PROC("UniqueString(var Str: WideString); overload;", _ZaroWStr_Unique),
    ZR_PROC("UniqueString(var Str: UnicodeString); overload;", _ZaroUStr_Unique),
    ZR_PROC("GetMem(p:pointer;S:Int32);overload", _ZaroGetMem2),
    ZR_PROC("FreeMem(p:Pointer;S:Int32);overload", _ZaroFreeMem2),
    ZR_PROC("FillByte(var p;S:Int32;b:UInt8=0)", _ZaroFillByte),
    ZR_PROC("FillChar(var p;S:Int32;C:Char=#0)", _ZaroFillMem2),
};
#undef ZR_PROC
#undef ZR_FUNC
static_assert(std::size(kIntrinsicRows) == 37);
}  // namespace

std::span<const TNativeRow> IntrinsicNativeRows() { return kIntrinsicRows; }

}  // namespace vantrel
