// The system library table: counts per kind and family in both builds, the
// registration order, exact header texts and the shared natives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/compiler/syslib_table.h"
#include "engine/compiler/to_string_natives.h"

namespace vantrel {
namespace {

struct Counts {
  int types = 0, constants = 0, routines = 0;
  std::vector<int> family = std::vector<int>(kZaroSysFamilyCount + 1, 0);
};

Counts CountRows(bool server) {
  Counts c;
  for (const TSysRow& r : SystemLibraryRows()) {
    if (!SysRowInBuild(r, server)) continue;
    switch (r.Kind) {
      case EZaroSysRowKind::Type: ++c.types; break;
      case EZaroSysRowKind::Constant: ++c.constants; break;
      case EZaroSysRowKind::Routine: ++c.routines; ++c.family[r.Family]; break;
    }
  }
  return c;
}

// The names a type or constant row declares, folded: its own and, for a
// type given as an enumeration "(a, b = 2, ...)", each member's.
std::vector<std::string> DeclaredNames(const TSysRow& r) {
  std::vector<std::string> names;
  if (r.Kind == EZaroSysRowKind::Routine || r.Name() == nullptr) return names;
  names.push_back(ZaroCase(r.Name()));
  if (r.Kind != EZaroSysRowKind::Type || r.Form != EZaroSysTypeForm::Text) return names;
  std::string text = r.Decl();
  text.erase(0, text.find_first_not_of(' '));
  if (text.empty() || text[0] != '(') return names;
  std::string member;
  bool naming = true;
  for (char c : text.substr(1)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      if (naming) member += c;
    } else if (c == ',' || c == ')') {
      if (!member.empty()) names.push_back(ZaroCase(member));
      member.clear();
      naming = true;
    } else if (!member.empty()) {
      naming = false;  // past the name: a value follows
    }
  }
  return names;
}

// A routine's plain name (letters, digits, underscores up to its
// parameters, result or semicolon), folded; empty when it has none.
std::string PlainName(const TSysRow& r) {
  const std::string decl = r.Decl();
  std::size_t n = 0;
  while (n < decl.size() && (std::isalnum(static_cast<unsigned char>(decl[n])) || decl[n] == '_')) ++n;
  const bool plain = n > 0 && !std::isdigit(static_cast<unsigned char>(decl[0])) &&
                     (n == decl.size() || decl[n] == '(' || decl[n] == ':' || decl[n] == ';');
  return plain ? ZaroCase(decl.substr(0, n)) : std::string();
}

const TSysRow* RoutineRow(const char* decl) {
  for (const TSysRow& r : SystemLibraryRows()) {
    if (r.Kind == EZaroSysRowKind::Routine && std::strcmp(r.Decl(), decl) == 0) return &r;
  }
  return nullptr;
}

TEST(SyslibTable, CountsPerKindAndFamilyInBothBuilds) {
  // Family 1 holds one routine of the compiler's own besides: "_RangeCheckU", the
  // range check of an unsigned 64-bit index; family 4 Ord of a WideChar;
  // family 7 the two BlockWrite forms from a string.
  const int expected[] = {39, 9, 2, 25, 7, 9, 20, 12, 13, 5, 6, 36, 26, 32, 18, 5, 12, 4, 3, 3, 30, 9};
  const Counts kq2 = CountRows(false);
  EXPECT_EQ(kq2.types, 78);
  EXPECT_EQ(kq2.constants, 55);
  EXPECT_EQ(kq2.routines, 325);
  for (int f = 1; f <= kZaroSysFamilyCount; ++f) EXPECT_EQ(kq2.family[f], expected[f - 1]) << SysFamilyName(f);
  const Counts server = CountRows(true);
  EXPECT_EQ(server.types, 78);
  EXPECT_EQ(server.constants, 55);
  EXPECT_EQ(server.routines, 313);
  EXPECT_EQ(server.family[17], 0);
}

TEST(SyslibTable, ServerLeavesOutExactlyTheTwelveRows) {
  std::vector<std::string> left_out;
  for (const TSysRow& r : SystemLibraryRows()) {
    if (!SysRowInBuild(r, true)) left_out.emplace_back(r.Decl());
  }
  const std::vector<std::string> expected = {
      "RuntimeErrorOutOfMemory",     "RuntimeErrorInvalidPointer", "RuntimeErrorDivideByZero",
      "RuntimeErrorRangeError",      "RuntimeErrorOverflowError",  "RuntimeErrorUnderflowError",
      "RuntimeErrorAccessViolation", "RuntimeErrorStackOverflow",  "RuntimeErrorAssertionError",
      "RuntimeError;overload",       "RuntimeError(W:Word);overload", "Halt(W:Word=0);overload"};
  EXPECT_EQ(left_out, expected);
  // "Abstract" stays in the server table.
  ASSERT_NE(RoutineRow("Abstract"), nullptr);
  EXPECT_FALSE(RoutineRow("Abstract")->InterpreterOnly);
}

// The twelve steps: the position of landmarks in the one list.
TEST(SyslibTable, RegistrationOrder) {
  std::map<std::string, int> at;
  int i = 0;
  for (const TSysRow& r : SystemLibraryRows()) at[r.Name() ? r.Name() : r.Decl()] = i++;
  const char* order[] = {"!label", "TMethod", "True", "nil", "Bool", "TBoxArray", "null", "No",
                         "TReplaceFlagsItems", "TReplaceFlags", "RTLVersion", "DateDelta", "TTime", "bfBufSize",
                         "BFile", "_Write(s: string);",
                         "GetProcedureAddress(Handle:HModule;ProcedureName:String):Pointer", "TDateTime",
                         "TTimeStamp", "DateTimeToUnix(const AValue:TDateTime):TTimestamp",
                         "UTF8Decode(A:AnsiString):UnicodeString"};
  for (std::size_t k = 0; k + 1 < std::size(order); ++k) {
    ASSERT_TRUE(at.count(order[k]) && at.count(order[k + 1])) << order[k];
    EXPECT_LT(at[order[k]], at[order[k + 1]]) << order[k] << " before " << order[k + 1];
  }
  EXPECT_EQ(at["!label"], 0);
  EXPECT_EQ(at["UTF8Decode(A:AnsiString):UnicodeString"], 78 + 55 + 325 - 1);
  // Families follow each other in table order.
  int last = 0;
  for (const TSysRow& r : SystemLibraryRows()) {
    if (r.Kind != EZaroSysRowKind::Routine) continue;
    EXPECT_GE(r.Family, last) << r.Decl();
    last = r.Family;
  }
}

TEST(SyslibTable, EveryRoutineHasExactlyOneNativeOfItsKind) {
  for (const TSysRow& r : SystemLibraryRows()) {
    if (r.Kind != EZaroSysRowKind::Routine) {
      EXPECT_EQ(r.Proc(), nullptr);
      EXPECT_EQ(r.Func(), nullptr);
      continue;
    }
    EXPECT_TRUE((r.Proc() == nullptr) != (r.Func() == nullptr)) << r.Decl();
    // A header with a result after its parameter list (or after the name)
    // is a function.
    const std::string d = r.Decl();
    const std::size_t close = d.rfind(')');
    const std::size_t colon = d.find(':', close == std::string::npos ? 0 : close);
    const bool has_result = close != std::string::npos ? colon != std::string::npos
                                                       : d.find(':') != std::string::npos;
    EXPECT_EQ(r.Func() != nullptr, has_result) << r.Decl();
  }
}

// Headers keep their spacing, case and trailing text exactly.
TEST(SyslibTable, ExactHeaderTexts) {
  const char* headers[] = {
      "_Assert(Expr: EvalBool; Msg: string); overload;",
      "GetMem(i: SizeInt): Pointer;overload",
      "Compare(X,Y:Int64):Longint;",
      "FillByte(var p;S:Int32;b:UInt8=0)",
      "UpCase(c:WideChar):WideChar;overload",
      "GLock",
      "Val(S:String;var V:Longint;out Code:Word);overload",
      "SetCurrentDir(S:String):Boolean;",
      "BlockRead(var F:File;var Buf:String;count:largeint;var NumRead:Largeint);overload",
      "SeekEOF(var T:TextFile):Largeint",
      "ReadBFileToChar(var bf:BFile;var bfr;count:Word;Del:Char;var actCount:Word):Boolean",
      "MinNotZero(L1,L2:Longint):Longint;",
      "Dec(Var N:Bytebool;Const B:Int64=1);overload",
      "IntToHex(Value:Int64;Digits:Int32=1):string;overload",
      "BoolAsStr(B:EvalBool;TrueS:string='True';FalseS:string='False'):string",
      "ReadLn(maxch:longint=80;escexit:boolean=false;tabadvance:boolean=false):string",
      "ArrayAll(Choices:TCharArray):Boolean;Overload",
      "PosStringArray(Src:String;Choices:TStringArray):Longint;",
      "Random:Extended;overload",
  };
  for (const char* h : headers) EXPECT_NE(RoutineRow(h), nullptr) << h;
  std::set<std::string> seen;
  for (const TSysRow& r : SystemLibraryRows()) {
    const std::string key = std::string(r.Kind == EZaroSysRowKind::Routine ? "r:" : "n:") + (r.Name() ? r.Name() : r.Decl());
    EXPECT_TRUE(seen.insert(key).second) << "twice: " << key;
  }
}

TEST(SyslibTable, SharedNatives) {
  auto func = [](const char* d) { return RoutineRow(d)->Func(); };
  auto proc = [](const char* d) { return RoutineRow(d)->Proc(); };
  EXPECT_EQ(proc("Val(S:String;var V:Longint;out Code:Word);overload") != nullptr, true);
  EXPECT_EQ(func("GetCurrentDir:String"), func("GetCurrentPath:String"));
  EXPECT_EQ(func("SetCurrentDir(S:String):Boolean;"), func("SetCurrentPath(S:String):Boolean;"));
  EXPECT_NE(proc("FillByte(var p;S:Int32;b:UInt8=0)"), proc("FillMem(var p; s: SizeInt; b: UInt8 = 0);"));
  EXPECT_NE(func("Ord(Ch:AnsiChar):UInt8;overload"), nullptr);
}

// The rows of the intrinsic and to-string natives stand in the table with
// the same texts and routines.
TEST(SyslibTable, AgreesWithTheIntrinsicAndToStringRows) {
  for (auto rows : {IntrinsicNativeRows(), ToStringNativeRows()}) {
    for (const TNativeRow& n : rows) {
      const TSysRow* r = RoutineRow(n.Decl);
      ASSERT_NE(r, nullptr) << n.Decl;
      EXPECT_EQ(r->Proc(), n.Proc) << n.Decl;
      EXPECT_EQ(r->Func(), n.Func) << n.Decl;
    }
  }
}

TEST(SyslibTable, ConstantsAndTypes) {
  std::map<std::string, const TSysRow*> byname;
  for (const TSysRow& r : SystemLibraryRows()) {
    if (r.Name()) byname[r.Name()] = &r;
  }
  for (const char* t : {"True", "On", "Yes"}) {
    EXPECT_EQ(byname[t]->ConstKind, EZaroSysConstKind::LongBool);
    EXPECT_EQ(byname[t]->IntValue, -1);
  }
  for (const char* f : {"False", "Off", "No"}) EXPECT_EQ(byname[f]->IntValue, 0);
  EXPECT_EQ(byname["LineEnding"]->ConstKind, EZaroSysConstKind::Char);
  EXPECT_EQ(byname["LineEnding"]->IntValue, 10);
  EXPECT_EQ(byname["MinInt"]->IntValue, byname["MinLongint"]->IntValue);
  EXPECT_EQ(byname["MaxFloat"]->FloatValue(), byname["MaxExtended"]->FloatValue());
  EXPECT_NE(byname["MinFloat"]->FloatValue(), byname["MinExtended"]->FloatValue());
  EXPECT_GT(byname["MinExtended"]->FloatValue(), 0.0L);
  EXPECT_EQ(byname["bfBufSize"]->ConstKind, EZaroSysConstKind::LongWord);
  EXPECT_EQ(byname["TDateTime"]->Form, EZaroSysTypeForm::Distinct);
  EXPECT_EQ(byname["Byte"]->Form, EZaroSysTypeForm::BaseCopy);
  EXPECT_EQ(byname["Cardinal"]->Form, EZaroSysTypeForm::IntBySize);
  EXPECT_EQ(byname["Cardinal"]->IntSize, 4);
  EXPECT_FALSE(byname["Cardinal"]->IntSigned);
}

// Each Extended constant reads its own value back, and every other row reads
// 0 as its Extended value.
TEST(SyslibTable, ExtendedConstantsKeepTheirValues) {
  const struct {
    const char* name;
    long double value;
  } cases[] = {
      {"MinSingle", 1.5E-45L},    {"MaxSingle", 3.4E38L},
      {"MinDouble", 5.0E-324L},   {"MaxDouble", 1.7E308L},
      {"MinExtended", 1.9E-4932L}, {"MaxExtended", 1.1E4932L},
      {"MaxCurrency", 922337203685477.5807L}, {"MinCurrency", -922337203685477.5808L},
      {"MaxFloat", 1.1E4932L},    {"MinFloat", 3.4E-4932L},
      {"RTLVersion", 1.0L},
  };
  std::map<std::string, long double> extended;
  for (const TSysRow& r : SystemLibraryRows()) {
    if (r.Kind == EZaroSysRowKind::Constant && r.ConstKind == EZaroSysConstKind::Extended)
      extended[r.Name()] = r.FloatValue();
    else
      EXPECT_EQ(r.FloatValue(), 0.0L) << (r.Name() ? r.Name() : r.Decl());
  }
  EXPECT_EQ(extended.size(), std::size(cases));
  for (const auto& c : cases) {
    ASSERT_TRUE(extended.count(c.name)) << c.name;
    EXPECT_EQ(extended[c.name], c.value) << c.name;
  }
}

// The index built with the program against one made here from the rows: a
// routine with a plain name that no type or constant row declares (without
// case; an enumeration's members count) is in the group of its folded
// name, groups numbered by their first row; each group's hash is the
// run-time ZaroHash of its name, and a look-up of every routine's name by
// that hash finds its group.
TEST(SyslibTable, RoutineIndexMatchesTheRows) {
  const TSysRoutineIndex& index = SysRoutineIndex();
  const std::span<const TSysRow> rows = SystemLibraryRows();
  std::set<std::string> declared;
  for (const TSysRow& r : rows)
    for (const std::string& n : DeclaredNames(r)) declared.insert(n);
  std::map<std::string, int32_t> numbers;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int32_t expected = -1;
    if (rows[i].Kind == EZaroSysRowKind::Routine && rows[i].Decl() != nullptr) {
      const std::string decl = rows[i].Decl();
      const std::string folded = PlainName(rows[i]);
      if (!folded.empty() && !declared.contains(folded)) {
        auto [at, added] = numbers.emplace(folded, static_cast<int32_t>(names.size()));
        if (added) names.push_back(folded);
        expected = at->second;
        EXPECT_EQ(index.Find(folded, ZaroHash(folded)), expected) << decl;
      }
    }
    EXPECT_EQ(index.GroupOfRow(i), expected) << i << " " << (rows[i].Decl() ? rows[i].Decl() : "");
  }
  ASSERT_EQ(index.GroupCount(), names.size());
  for (std::size_t g = 0; g < names.size(); ++g) {
    EXPECT_EQ(index.Group(g).Folded, names[g]);
    EXPECT_EQ(index.Group(g).Hash, ZaroHash(names[g])) << names[g];
  }
  EXPECT_EQ(index.Find("inttostr", ZaroHash("inttostr")), numbers.at("inttostr"));
}

// The routine index: every row of a group is a routine whose header starts
// with the group's name, each row lies in at most one group and is listed
// there exactly once, in table order; the name's hash finds the group, an
// unknown name finds none, and no type or constant row is in a group.
TEST(SyslibTable, RoutineIndexGroupsEveryRowOnce) {
  const TSysRoutineIndex& index = SysRoutineIndex();
  const std::span<const TSysRow> rows = SystemLibraryRows();
  std::vector<int> listed(rows.size(), 0);
  ASSERT_GT(index.GroupCount(), 0u);
  for (std::size_t g = 0; g < index.GroupCount(); ++g) {
    const TSysRoutineGroup grp = index.Group(g);
    EXPECT_EQ(index.Find(grp.Folded, grp.Hash), static_cast<int32_t>(g)) << grp.Folded;
    ASSERT_FALSE(grp.Rows.empty()) << grp.Folded;
    for (std::size_t k = 0; k < grp.Rows.size(); ++k) {
      const uint16_t r = grp.Rows[k];
      ASSERT_LT(r, rows.size());
      if (k > 0) { EXPECT_LT(grp.Rows[k - 1], r) << grp.Folded; }
      ++listed[r];
      EXPECT_EQ(rows[r].Kind, EZaroSysRowKind::Routine);
      EXPECT_EQ(index.GroupOfRow(r), static_cast<int32_t>(g));
      std::string head(rows[r].Decl(), grp.Folded.size());
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(head, grp.Folded) << rows[r].Decl();
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(listed[r], index.GroupOfRow(r) >= 0 ? 1 : 0) << r;
    if (rows[r].Kind != EZaroSysRowKind::Routine) { EXPECT_EQ(index.GroupOfRow(r), -1) << rows[r].Name(); }
  }
  // Overloads share one group.
  const auto group_size = [&](const char* folded) {
    for (std::size_t g = 0; g < index.GroupCount(); ++g)
      if (index.Group(g).Folded == folded) return index.Group(g).Rows.size();
    return std::size_t{0};
  };
  EXPECT_GT(group_size("inttostr"), 1u);
  EXPECT_EQ(index.Find("nosuchroutine", 12345), -1);
}

// The waiting types against a model made here from the rows: a type row
// given as text waits when its text is an enumeration or holds no
// parenthesis, does not begin with the word "type", and no other row (a
// routine by its plain name) declares one of its names.  Each of its names
// finds it by the run-time hash, in Names() with the type's own first, and
// no waiting name is a routine group's: a search registers one or the
// other, never both.
TEST(SyslibTable, TypeIndexMatchesTheRows) {
  const TSysTypeIndex& index = SysTypeIndex();
  const TSysRoutineIndex& routines = SysRoutineIndex();
  const std::span<const TSysRow> rows = SystemLibraryRows();
  std::map<std::string, std::set<std::size_t>> declaredBy;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Kind == EZaroSysRowKind::Routine) {
      if (std::string n = PlainName(rows[i]); !n.empty()) declaredBy[n].insert(i);
    } else {
      for (const std::string& n : DeclaredNames(rows[i])) declaredBy[n].insert(i);
    }
  }
  std::vector<uint16_t> waiting;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TSysRow& r = rows[i];
    bool waits = r.Kind == EZaroSysRowKind::Type && r.Form == EZaroSysTypeForm::Text;
    std::vector<std::string> own;
    if (waits) {
      std::string text = r.Decl();
      text.erase(0, text.find_first_not_of(' '));
      const std::size_t paren = text.find('(', text[0] == '(' ? 1 : 0);
      std::string first = ZaroCase(text.substr(0, text.find_first_of(" ;(")));
      own = DeclaredNames(r);
      waits = paren == std::string::npos && first != "type";
      for (const std::string& n : own) waits = waits && declaredBy[n] == std::set<std::size_t>{i};
    }
    EXPECT_EQ(index.TypeOfRow(i), waits ? static_cast<int32_t>(waiting.size()) : -1) << i << " " << r.Name();
    if (!waits) continue;
    for (const std::string& n : own) {
      EXPECT_EQ(index.Find(n, ZaroHash(n)), static_cast<int32_t>(waiting.size())) << n;
      EXPECT_EQ(routines.Find(n, ZaroHash(n)), -1) << n;
      names.push_back(n);
    }
    waiting.push_back(static_cast<uint16_t>(i));
  }
  EXPECT_EQ(std::vector<uint16_t>(index.Rows().begin(), index.Rows().end()), waiting);
  ASSERT_EQ(index.NameCount(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(index.Name(k).Folded, names[k]);
    EXPECT_EQ(index.Name(k).Hash, ZaroHash(names[k])) << names[k];
  }
  // Today every type given as text waits; an enumeration's members find it.
  std::size_t texts = 0;
  for (const TSysRow& r : rows) texts += r.Kind == EZaroSysRowKind::Type && r.Form == EZaroSysTypeForm::Text;
  EXPECT_EQ(index.Rows().size(), texts);
  const int32_t flags = index.TypeOfRow([&] {
    std::size_t i = 0;
    while (rows[i].Name() == nullptr || std::strcmp(rows[i].Name(), "TReplaceFlagsItems") != 0) ++i;
    return i;
  }());
  ASSERT_GE(flags, 0);
  EXPECT_EQ(index.Find("rfignorecase", ZaroHash("rfignorecase")), flags);
  EXPECT_EQ(index.Find("rfreplaceall", ZaroHash("rfreplaceall")), flags);
  EXPECT_EQ(index.Find("rfIgnoreCase", ZaroHash("rfIgnoreCase")), -1);  // searches fold first
  EXPECT_EQ(index.Find("char", ZaroHash("char")), -1);                  // a type made in order
  EXPECT_EQ(index.Find("nosuchtype", 12345), -1);
}

}  // namespace
}  // namespace vantrel
