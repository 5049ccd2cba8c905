// Every native of the math, date-time and strings units, called with sample
// arguments read from its own declaration text: the result and the var
// arguments change only their declared bytes (in buffers filled with $AA),
// Boolean results are 1/0 and EvalBool results -1/0, and value arguments
// are never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/extended.h"
#include "rtl/strings.h"
#include "rtl/text_format.h"
#include "units/datetime_unit.h"
#include "units/math_unit.h"
#include "units/strings_unit.h"

namespace vantrel {
namespace {

// Checks natives by the bytes they touch rather than by the values they compute. Parse turns a
// declaration's text into parameter and result types through InfoOf, WriteSample prepares one
// 48-byte slot per argument, and CheckUnit calls the row's Address with pointers to those slots,
// then inspects the bytes behind each declared size. Release comes last, since the comparisons
// need the slots as the native left them. WriteSample and CheckUnit both rely on the $AA fill, so
// they must change together.
enum class Kind { Plain, Boolean, EvalBool, Extended, Double, String, PChar, Array, Untyped };

struct TypeInfo {
  Kind kind = Kind::Plain;
  // CheckUnit treats every byte from this offset up to kBuf as guard, so a size set too large
  // hides an overrun and one set too small reports a correct write.
  int size = 0;
  int elemSize = 0;  // arrays: 0 for strings
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Compares whole lower-case names. An unknown name records a failure yet still returns eight plain
// bytes, so the remaining rows are checked; a type new to the declarations needs a line here.
TypeInfo InfoOf(const std::string& type) {
  const std::string t = Lower(Trim(type));
  if (t.empty()) return {Kind::Untyped, 8};
  if (t == "boolean") return {Kind::Boolean, 1};
  if (t == "evalbool") return {Kind::EvalBool, 4};
  if (t == "byte" || t == "int8" || t == "char" || t == "ansichar") return {Kind::Plain, 1};
  if (t == "word" || t == "uint16") return {Kind::Plain, 2};
  if (t == "longint" || t == "integer" || t == "int32" || t == "cardinal" || t == "longword" || t == "uint32" ||
      t == "ttextlinebreakstyle")
    return {Kind::Plain, 4};
  if (t == "int64" || t == "qword" || t == "uint64" || t == "ttimestamp" || t == "currency") return {Kind::Plain, 8};
  if (t == "extended") return {Kind::Extended, 10};
  if (t == "double" || t == "tdatetime") return {Kind::Double, 8};
  if (t == "string") return {Kind::String, 8};
  if (t == "pchar") return {Kind::PChar, 8};
  if (t == "set of ansichar") return {Kind::Plain, 32};
  if (t == "tstringarray") return {Kind::Array, 8, 0};
  if (t == "tlongwordarray" || t == "tintegerarray") return {Kind::Array, 8, 4};
  if (t == "textendedarray") return {Kind::Array, 8, 10};
  if (t == "array of variant") return {Kind::Array, 8, 24};
  ADD_FAILURE() << "no sample for type " << type;
  return {Kind::Plain, 8};
}

struct Param {
  TypeInfo type;
  bool byRef = false;
};
struct Decl {
  std::vector<Param> params;
  bool function = false;
  TypeInfo result;
};

Decl Parse(const std::string& text, bool isFunction) {
  Decl d;
  d.function = isFunction;
  std::size_t after = 0;
  const std::size_t open = text.find('(');
  const std::size_t colon0 = text.find(':');
  // An opening bracket starts a parameter list only when it comes before the first colon;
  // "Date:TDateTime" has none and goes to the else branch, where after is the colon itself.
  if (open != std::string::npos && (colon0 == std::string::npos || open < colon0)) {
    const std::size_t close = text.find(')', open);
    const std::string inner = text.substr(open + 1, close - open - 1);
    std::size_t b = 0;
    // With no further ';' e becomes inner.size() and b one more, which ends the loop; "()" makes
    // one pass with an empty group and adds no parameter.
    while (b <= inner.size()) {
      std::size_t e = inner.find(';', b);
      if (e == std::string::npos) e = inner.size();
      std::string group = Trim(inner.substr(b, e - b));
      b = e + 1;
      if (group.empty()) continue;
      bool byRef = false;
      for (const char* prefix : {"var ", "out ", "const ", "constref "}) {
        if (Lower(group).rfind(prefix, 0) == 0) {
          byRef = std::string(prefix) == "var " || std::string(prefix) == "out ";
          group = Trim(group.substr(std::strlen(prefix)));
        }
      }
      const std::size_t c = group.find(':');
      const std::string names = c == std::string::npos ? group : group.substr(0, c);
      std::string type = c == std::string::npos ? std::string() : group.substr(c + 1);
      type = type.substr(0, type.find('='));
      const int count = static_cast<int>(std::count(names.begin(), names.end(), ',')) + 1;
      // One entry per name, as each gets its own slot: "var Year,Month,Day:UInt16" has two commas
      // and gives three. A parameter without a type counts as by reference whatever its prefix.
      for (int i = 0; i < count; ++i) d.params.push_back({InfoOf(type), byRef || type.empty()});
    }
    after = close + 1;
  } else {
    after = text.find(':');
  }
  if (isFunction) {
    std::string rest = text.substr(after);
    rest = Trim(rest);
    if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
    rest = rest.substr(0, rest.find(';'));
    d.result = InfoOf(rest);
  }
  return d;
}

// Must stay above the largest size in InfoOf: 32 for a set leaves 16 guard bytes, an Extended of
// 10 leaves 38.
constexpr int kBuf = 48;
using Buffer = std::array<unsigned char, kBuf>;

void WriteSample(Buffer& b, const TypeInfo& t) {
  b.fill(0xAA);
  switch (t.kind) {
    case Kind::Plain: std::memset(b.data(), 0, static_cast<std::size_t>(t.size)); b[0] = 1; break;
    case Kind::Boolean: b[0] = 1; break;
    case Kind::EvalBool: { const int32_t v = -1; std::memcpy(b.data(), &v, 4); break; }
    case Kind::Extended: StoreExtended(b.data(), 1.0L); break;
    case Kind::Double: { const double v = 1.0; std::memcpy(b.data(), &v, 8); break; }
    // Zeroed before the call so that AStrSetText meets nil and not $AA bytes posing as a
    // reference.
    case Kind::String: std::memset(b.data(), 0, 8); AStrSetText(b.data(), "ab"); break;
    case Kind::PChar:
    case Kind::Array: std::memset(b.data(), 0, 8); break;
    case Kind::Untyped: std::memset(b.data(), 0, 8); b[0] = 0x12; break;
  }
}

void Release(Buffer& b, const TypeInfo& t) {
  if (t.kind == Kind::String) AStrRelease(b.data());
  if (t.kind == Kind::Array) {
    if (t.elemSize == 0) DynArrayRelease(b.data(), DynArrayAnsiStringElements());
    else DynArrayRelease(b.data(), DynArrayPlainElements(t.elemSize));
  }
}

void CheckUnit(const char* unit, std::span<const TUnitRow> rows) {
  int called = 0, raised = 0;
  for (const TUnitRow& r : rows) {
    if (r.Kind != EUnitRowKind::Function && r.Kind != EUnitRowKind::Procedure) continue;
    const std::string text = r.Text;
    const Decl d = Parse(text, r.Kind == EUnitRowKind::Function);
    std::vector<Buffer> args(d.params.size());
    std::vector<Buffer> before(d.params.size());
    // Points into args, which therefore has its full length before the first push_back and must
    // not grow later.
    std::vector<void*> ptrs;
    for (std::size_t i = 0; i < d.params.size(); ++i) {
      WriteSample(args[i], d.params[i].type);
      before[i] = args[i];
      ptrs.push_back(args[i].data());
    }
    Buffer result;
    result.fill(0xAA);
    // String and array results hold references, so the native must find nil there; other results
    // start with $AA in their declared bytes as well.
    if (d.function && (d.result.kind == Kind::String || d.result.kind == Kind::Array)) std::memset(result.data(), 0, 8);
    bool ok = true;
    try {
      if (d.function)
        reinterpret_cast<TZaroImportedFunc>(r.Address)(ptrs.data(), result.data());
      else
        reinterpret_cast<TZaroImportedProc>(r.Address)(ptrs.data());
    } catch (const std::exception&) {
      // The checks and the result's release are skipped after a raise, but the arguments are still
      // released below.
      ok = false;
      ++raised;
    }
    ++called;
    if (ok) {
      if (d.function) {
        for (int k = d.result.size; k < kBuf; ++k)
          EXPECT_EQ(result[static_cast<std::size_t>(k)], 0xAA) << unit << ": " << text << " wrote result byte " << k;
        if (d.result.kind == Kind::Boolean) { EXPECT_LE(result[0], 1) << text; }
        // All four bytes count: a native that stored only one byte 1 would leave $AAAAAA01, which
        // is neither 0 nor -1.
        if (d.result.kind == Kind::EvalBool) {
          int32_t v;
          std::memcpy(&v, result.data(), 4);
          EXPECT_TRUE(v == 0 || v == -1) << text << " gave " << v;
        }
      }
      for (std::size_t i = 0; i < d.params.size(); ++i) {
        const Param& p = d.params[i];
        if (p.byRef) {
          for (int k = p.type.size; k < kBuf; ++k)
            EXPECT_EQ(args[i][static_cast<std::size_t>(k)], 0xAA) << text << " wrote var argument " << i << " byte " << k;
        } else {
          // Compares all 48 bytes; for a string that covers the reference, not the characters
          // behind it.
          EXPECT_EQ(args[i], before[i]) << text << " wrote its value argument " << i;
        }
      }
    }
    for (std::size_t i = 0; i < d.params.size(); ++i) Release(args[i], d.params[i].type);
    if (ok && d.function) {
      Release(result, d.result);
      // Release has no PChar case because sample PChars are nil; a returned one is freed here.
      if (d.result.kind == Kind::PChar) {
        char* p;
        std::memcpy(&p, result.data(), sizeof p);
        StrDispose(p);
      }
    }
  }
  EXPECT_GT(called, 0);
  // Integer division: of 40 calls at most 9 may raise, and a unit with fewer than four routines
  // fails even when none does.
  EXPECT_LT(raised, called / 4) << unit << ": too many samples raised";
}

TEST(ResultWidths, MathUnit) {
  const std::vector<TUnitRow> rows = MathUnitRows();
  CheckUnit("math", rows);
}
TEST(ResultWidths, DatetimeUnit) { CheckUnit("datetime", DatetimeUnitRows()); }
TEST(ResultWidths, StringRoutines) { CheckUnit("strings", StringRoutineRows()); }
TEST(ResultWidths, StringsExtras) { CheckUnit("strings extras", StringsExtrasRows()); }

TEST(ResultWidths, TheParserReadsDeclarations) {
  const Decl d = Parse("IntPower(d: Extended;const expo:Longint): Extended;", true);
  ASSERT_EQ(d.params.size(), 2u);
  EXPECT_EQ(d.params[0].type.size, 10);
  EXPECT_EQ(d.params[1].type.size, 4);
  EXPECT_EQ(d.result.size, 10);
  // One T and seven names behind a single var make eight parameters, the last still by reference.
  const Decl g = Parse("GetDateTime(T:TTimestamp;var Year,Month,Day,Hour,Min,Sec,MSec:UInt16)", false);
  ASSERT_EQ(g.params.size(), 8u);
  EXPECT_TRUE(g.params[7].byRef);
  EXPECT_EQ(g.params[7].type.size, 2);
  EXPECT_EQ(Parse("Date:TDateTime", true).result.size, 8);
  EXPECT_EQ(Parse("SameText(s1,s2:string):EvalBool", true).result.kind, Kind::EvalBool);
}

}  // namespace
}  // namespace vantrel
