/*
 * Builds operands for the evaluation-grid tests as raw bytes, runs a procedure on them and turns
 * what it left at Dest into bytes or text that a test can compare. RunCell looks up the result
 * type and procedure of a cell and hands them to RunProc, which makes the call, records an
 * exception and inspects the buffer. String operands point into a pool of interned literal blocks,
 * guarded by a mutex, so copying an operand's bytes transfers no ownership. The global environment
 * runs InitEvalUnit before the first test, so cells belong in test bodies and not in static
 * initialisers.
 */
#include "eval_test_util.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "engine/base/exceptions.h"
#include "rtl/strings.h"

namespace vantrel::evaltest {

std::string HexText(const Bytes& b) {
  std::string s;
  // Two hex digits, the space and the terminator fill the four bytes exactly.
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

Bytes IntBytes(EZaroBaseType t, uint64_t v) {
  // The copy takes the first bytes of v, which are its low bytes on a little-endian host: 0x0141
  // as a one-byte type gives 41. The type may be at most 8 bytes wide, or the copy would read past
  // v.
  Bytes b(static_cast<std::size_t>(ZaroTypeSize[t]));
  std::memcpy(b.data(), &v, b.size());
  return b;
}

bool IsManagedType(EZaroBaseType t) {
  return t == ltAnsiString || t == ltWideString || t == ltUnicodeString || t == ltVariant;
}

EZaroBaseType DestTypeOf(const TEvalProcInfo& p) {
  if (p.Op == op_Assign && p.Left == ltShortString && p.Right == ltUInt8) return ltShortString;
  return p.Result;
}

namespace {
std::string HexOf(const void* p, std::size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return HexText(Bytes(b, b + n));
}
}  // namespace

std::string DescribeManaged(EZaroBaseType t, const void* p) {
  if (t == ltAnsiString) {
    void* block = StrSlotGet(p);
    if (!block) return "A:";
    // The code page is part of the text, so two strings with equal bytes but different resolved
    // code pages compare as different.
    return "A" + std::to_string(ResolveCodePage(StrBlockCodePage(block))) + ":" +
           HexOf(block, static_cast<std::size_t>(StrBlockLength(block)));
  }
  if (t == ltWideString || t == ltUnicodeString) {
    void* block = StrSlotGet(p);
    // The length counts 16-bit units, hence the doubling. The hex follows memory order, so "abc"
    // reads 61 00 62 00 63 00 after the prefix.
    return "U:" + HexOf(block, static_cast<std::size_t>(StrBlockLength(block)) * 2);
  }
  // Every type that is not a string ends up here and is read as a Variant, so callers must pass
  // managed types only.
  Variant v;
  std::memcpy(&v, p, sizeof v);
  std::string s = "V" + std::to_string(v.VType) + ":";
  if (v.VType == VarString) return s + DescribeManaged(ltAnsiString, &v.VString);
  if (v.VType == VarOleStr || v.VType == VarUString) return s + DescribeManaged(ltUnicodeString, &v.VString);
  // All eight payload bytes are printed whatever the type code says.
  return s + HexOf(&v.VInt64, 8);
}

void ReleaseManaged(EZaroBaseType t, void* p) {
  if (t == ltVariant) VarClear(p);
  else StrSlotRelease(p);
}

Outcome RunProc(TZaroEvalProc proc, const Bytes& left, const Bytes& right, std::size_t dest_size,
                EZaroBaseType dest_type) {
  auto block = [](const Bytes& b) -> std::unique_ptr<uint8_t[]> {
    // An exact-size heap copy lets a memory checker see a read past the operand, which spare
    // capacity in the vector could hide.
    if (b.empty()) return nullptr;
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.size()]);
    std::memcpy(p.get(), b.data(), b.size());
    return p;
  };
  const bool managed = IsManagedType(dest_type);
  // A procedure may release the old value of a managed slot before storing, and 0x5A bytes would
  // then be taken for a pointer.
  const uint8_t prefill = managed ? 0 : kPrefill;
  auto l = block(left), r = block(right);
  std::unique_ptr<uint8_t[]> d(new uint8_t[dest_size + 16]);
  std::memset(d.get(), prefill, dest_size);
  std::memset(d.get() + dest_size, kCanary, 16);
  Outcome o;
  try {
    proc(d.get(), l.get(), r.get());
  } catch (const Exception& e) {
    o.threw = true;
    o.message = e.Message();
    o.class_name = e.ClassName();
  }
  for (std::size_t i = 0; i < 16; ++i) o.canary_intact = o.canary_intact && d[dest_size + i] == kCanary;
  // Both checks have to run before ReleaseManaged, which changes the slot. For a managed type
  // "unchanged" means all zeros, so it also holds when the procedure stored zeros.
  for (std::size_t i = 0; i < dest_size; ++i) o.dest_unchanged = o.dest_unchanged && d[i] == prefill;
  if (managed) {
    // The text is taken while the value still owns its blocks. Afterwards dest holds the
    // characters of that text, not the slot's bytes.
    const std::string text = DescribeManaged(dest_type, d.get());
    ReleaseManaged(dest_type, d.get());
    o.dest.assign(text.begin(), text.end());
  } else {
    o.dest.assign(d.get(), d.get() + dest_size);
  }
  return o;
}

CellOutcome RunCell(EOperator op, EZaroBaseType left_type, EZaroBaseType right_type, const Bytes& left,
                    const Bytes& right, std::size_t dest_size) {
  CellOutcome c;
  c.result = GETEVALRES(op, left_type, right_type);
  c.proc = GETEVALPROC(op, left_type, right_type);
  const TEvalProcInfo* info = EvalProcInfo(c.proc);
  // Zero asks for the DestSize recorded for the procedure. A procedure without a record gets 8
  // bytes and the type ltUnknown, which is handled as unmanaged.
  if (dest_size == 0) dest_size = info ? static_cast<std::size_t>(info->DestSize) : 8;
  // Only the Outcome base is assigned, so the result and proc set above survive.
  static_cast<Outcome&>(c) = RunProc(c.proc, left, right, dest_size, info ? DestTypeOf(*info) : ltUnknown);
  return c;
}

std::string CellProcName(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  const char* n = EvalProcName(ZAROEVALARR(op, l, r));
  return n ? n : "?";
}

std::string CellLabel(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  return CellProcName(op, l, r) + " (" + ZaroTypeToString(l) + " " + ZaroOperatorToString(op) + " " +
         ZaroTypeToString(r) + ")";
}

// ---- Samples ------------------------------------------------------------------

namespace {

// Literal blocks made by the tests, kept for the whole run (interned, so the
// same text gives the same block) and freed at exit.
struct LiteralPool {
  std::mutex mutex;
  // The code page is part of the key, so "abc" under 0 and "abc" under 1252 are separate blocks.
  std::map<std::pair<std::string, uint16_t>, void*> blocks;
  ~LiteralPool() {
    for (auto& [key, block] : blocks) StrBlockFreeLiteral(block);
  }
};
LiteralPool g_literals;

void* Literal(std::string_view bytes, uint16_t code_page, bool utf16) {
  // The lock is held until the block exists; otherwise two threads could both create one for the
  // same text and one would be lost.
  std::lock_guard<std::mutex> lock(g_literals.mutex);
  // A missing key is inserted with a null pointer, which the test below reads as "not made yet".
  // Writing through the reference stores the new block in the map.
  void*& block = g_literals.blocks[{std::string(bytes), utf16 ? uint16_t{kCodePageUtf16} : code_page}];
  if (!block) {
    if (utf16) {
      std::u16string text(bytes.size() / 2, u'\0');
      std::memcpy(text.data(), bytes.data(), bytes.size());
      block = UStrBlockNewLiteral(text);
    } else {
      block = AStrBlockNewLiteral(bytes, code_page);
    }
  }
  return block;
}

// A string operand is the pointer itself, so its bytes stay usable only while the pool keeps the
// block.
Bytes PointerBytes(const void* p) { return B(reinterpret_cast<uintptr_t>(p)); }

Bytes VariantBytes(uint16_t type, const void* block) {
  Variant v;
  v.VType = type;
  v.VPointer = const_cast<void*>(block);
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

std::string_view Utf16Bytes(std::u16string_view text) {
  // The view borrows the caller's text; Literal copies it into the key before that text can go
  // away.
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

}  // namespace

Bytes ALit(std::string_view text, uint16_t code_page) {
  // Empty text becomes a nil pointer, not a block of length zero.
  return PointerBytes(text.empty() ? nullptr : Literal(text, code_page, false));
}
Bytes ULit(std::u16string_view text) {
  return PointerBytes(text.empty() ? nullptr : Literal(Utf16Bytes(text), 0, true));
}
Bytes SStr(std::string_view text) {
  Bytes b(256, 0);
  // The first byte is the length and text beyond 255 characters is cut. "abc" gives 03 61 62 63
  // followed by zeros up to 256 bytes.
  b[0] = static_cast<uint8_t>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(b.data() + 1, text.data(), b[0]);
  return b;
}
Bytes VarRaw(const Variant& v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
Bytes VarStr(std::string_view utf8) {
  // An empty string keeps the string type code with a null pointer, which differs from an Empty
  // Variant.
  return VariantBytes(VarString, utf8.empty() ? nullptr : Literal(utf8, 0, false));
}
Bytes VarUStr(std::u16string_view text) {
  return VariantBytes(VarOleStr, text.empty() ? nullptr : Literal(Utf16Bytes(text), 0, true));
}

std::vector<Bytes> Samples(EZaroBaseType t) {
  switch (t) {
    case ltUInt8: case ltInt8: case ltBoolean: case ltByteBool: case ltAnsiChar:
      // The same bytes serve signed and unsigned types: 0xFF is 255 or -1, and 0x80 is 128 or
      // -128.
      return {B<uint8_t>(0), B<uint8_t>(1), B<uint8_t>(3), B<uint8_t>(0xFF), B<uint8_t>(0x80)};
    case ltUInt16: case ltInt16: case ltWordBool: case ltWideChar:
      // 0x0100 has a zero low byte, so narrowing it to one byte loses the whole value.
      return {B<uint16_t>(0), B<uint16_t>(2), B<uint16_t>(0xFFFF), B<uint16_t>(0x8001), B<uint16_t>(0x0100)};
    case ltUInt32: case ltInt32: case ltLongBool:
      return {B<uint32_t>(0), B<uint32_t>(7), B<uint32_t>(0xFFFFFFFF), B<uint32_t>(0x80000000), B<uint32_t>(31)};
    case ltUInt64: case ltInt64:
      return {B<uint64_t>(0), B<uint64_t>(5), B<uint64_t>(~uint64_t{0}),
              B<uint64_t>(0x8000000000000000), B<uint64_t>(63)};
    case ltCurrency:
      return {B<int64_t>(0), B<int64_t>(15000), B<int64_t>(-1), B<int64_t>(INT64_MAX), B<int64_t>(-25000)};
    case ltSingle: return {B(0.0f), B(1.5f), B(-2.25f), B(3e38f), B(-0.1f)};
    case ltDouble: return {B(0.0), B(0.5), B(-3.75), B(1e300), B(7.0)};
    // 1e4000 lies far beyond the range of a Double, so it survives only in a real 80-bit value.
    case ltExtended: return {X(0.0L), X(2.0L), X(-1e-3L), X(1e4000L), X(10.0L)};
    case ltShortString: return {SStr(""), SStr("abc"), SStr("B"), SStr(std::string(255, 'a'))};
    case ltAnsiString:
      // The 300-character text is longer than a ShortString can hold.
      return {ALit(""), ALit("abc"), ALit("B"), ALit("caf\xE9", 1252), ALit(std::string(300, 'z'))};
    case ltWideString: case ltUnicodeString: return {ULit(u""), ULit(u"abc"), ULit(u"B"), ULit(u"\u263A\u00E9")};
    case ltVariant: {
      Variant i, d, b, n;
      i.VType = VarInteger, i.VInt64 = 5;
      d.VType = VarDouble, d.VDouble = 1.5;
      b.VType = VarBoolean, b.VBoolean = -1;
      n.VType = VarNull;
      return {VarRaw(Variant{}), VarRaw(i), VarRaw(d), VarStr("12"), VarStr("abc"), VarUStr(u"abc"), VarRaw(b),
              VarRaw(n)};
    }
    case ltSmallEnum: case ltLargeEnum: return {B<uint32_t>(0), B<uint32_t>(3), B<uint32_t>(31), B<uint32_t>(255)};
    case ltSmallSet: return {B<uint32_t>(0), B<uint32_t>(0x0000F00F), B<uint32_t>(0xFFFFFFFF)};
    case ltLargeSet: {
      Bytes a(32, 0), b(32, 0xFF), c(32);
      // The product is cut to a byte, so i = 7 gives 259 - 256 = 3. As 37 is odd, the 32 bytes all
      // differ.
      for (int i = 0; i < 32; ++i) c[i] = static_cast<uint8_t>(i * 37);
      return {a, b, c};
    }
    case ltPointer: case ltScriptMethod: case ltImportedMethod:
      return {B<uint64_t>(0), B<uint64_t>(0x1000), B<uint64_t>(0x8000000000000000)};
    case ltDynArray: return {B<uint64_t>(0)};  // nil only: a real block is tested on its own
    case ltUnknown: return {Bytes(16, 0), Bytes(16, 0x11)};  // the method-of-object operands
    // A type without samples yields an empty list, so a loop over its samples does nothing.
    default: return {};
  }
}

// ---- Fixtures -----------------------------------------------------------------

std::string DataDir() {
  // The macro must expand to a string literal, since it is joined to the path by adjacency.
  return std::string(VANTREL_TEST_DATA "/engine/eval/");
}

EZaroBaseType TypeByName(const std::string& n) {
  for (EZaroBaseType t : AllBaseTypes())
    if (ZaroTypeToString(t) == n) return t;
  ADD_FAILURE() << "unknown type " << n;
  return ltUnknown;
}

Bytes FromHex(const std::string& h) {
  Bytes b;
  // Digits are read in pairs without separators, so "E900" gives E9 00. Writing the bound as i + 1
  // keeps an empty string from wrapping below zero, and a last unpaired digit is ignored.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& name) {
  std::ifstream in(DataDir() + name);
  // The failure is not fatal: a missing file is reported and the caller gets no rows.
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    // Cells are split at every comma with no quoting, so a cell cannot contain one. "a,,b" gives
    // three cells, the middle one empty.
    std::string c;
    while (std::getline(ss, c, ',')) cells.push_back(c);
    rows.push_back(cells);
  }
  return rows;
}

std::vector<EZaroBaseType> AllBaseTypes() {
  std::vector<EZaroBaseType> v;
  // The cast relies on the enumerators running from 0 without gaps.
  for (std::size_t i = 0; i < kZaroBaseTypeCount; ++i) v.push_back(static_cast<EZaroBaseType>(i));
  return v;
}

std::vector<EOperator> AllOperators() {
  std::vector<EOperator> v;
  for (std::size_t i = 0; i < kOperatorCount; ++i) v.push_back(static_cast<EOperator>(i));
  return v;
}

FpEnv ReadFpEnv() {
  FpEnv e;
  asm volatile("fnstcw %0" : "=m"(e.x87));
  asm volatile("stmxcsr %0" : "=m"(e.mxcsr));
  // Clearing the sticky flags lets two snapshots compare equal when only they differ: 0x1FA0,
  // after an inexact result, reads as 0x1F80.
  e.mxcsr &= ~uint32_t{0x3F};
  return e;
}

namespace {

// A hardware floating-point trap is a failure of the grid: the procedures
// must report faults as exceptions with every trap masked.
void OnSigFpe(int) {
  static const char msg[] = "FAILED: SIGFPE raised inside an evaluation procedure\n";
  // Only async-signal-safe calls are used here. The handler must not return, because the faulting
  // instruction would run again.
  ssize_t n = write(2, msg, sizeof msg - 1);
  (void)n;
  _exit(3);
}

class GridEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Installed before the tables are filled, so a trap during setup is reported too.
    std::signal(SIGFPE, OnSigFpe);
    InitEvalUnit();
  }
};

// Registration happens during static initialisation of each binary that links this code.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GridEnvironment);

}  // namespace
}  // namespace vantrel::evaltest
