#include "host/chains.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/base/native_args.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/decl_parser.h"
#include "engine/tree/tree_base.h"
#include "engine/types/type_base.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace vantrel {

static_assert(LDBL_MANT_DIG == 64, "Extended is the x87 80-bit format");
static_assert(sizeof(long double) >= 10, "Extended is stored as the first 10 bytes of a long double");
#define VANTREL_CHAIN_SIZE_CHECK(Type, CType, Size, Read) \
  static_assert(sizeof(CType) >= Size, #Type " does not fit its C++ type");
VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_SIZE_CHECK)
#undef VANTREL_CHAIN_SIZE_CHECK

namespace {

constexpr TChainValueType kTypes[] = {
#define VANTREL_CHAIN_ROW(Type, CType, Size, Read) {#Type, Size, #Read},
    VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_ROW)
#undef VANTREL_CHAIN_ROW
    {"String", 0, "ReadString"},
};
static_assert(std::size(kTypes) == 18);

// ---------------------------------------------------------------------------
// The natives.  Params[0] is the address of the host's variable holding the
// compiler; Params[1] the name (a String) for every Chain method but Clear.

// A script that cleared its Chain or Exception variable calls on nil.
TZaroCompiler& Self(PParamArray Params) {
  TZaroCompiler* c = native::Arg<TZaroCompiler*>(Params, 0);
  if (c == nullptr) throw EAccessViolation();
  return *c;
}
TChainStore& Store(PParamArray Params) { return Self(Params).RunState(); }
std::string_view NameArg(PParamArray Params) { return native::ArgStr(Params, 1); }

using native::PutStr;
void PutInt32(void* Dest, int32_t V) { native::Put(Dest, V); }

void ChainRun(PParamArray Params) { Self(Params).SetChainFilename(NameArg(Params)); }

// Store(Name; Val: Pointer; Size: Longint): Size bytes from Val.  A nil
// Val with a positive size is refused instead of read.
void ChainStorePointer(PParamArray Params) {
  const void* val = native::Arg<const void*>(Params, 2);
  const int32_t size = native::Arg<int32_t>(Params, 3);
  if (val == nullptr && size > 0) throw EAccessViolation();
  Store(Params).ChainSet(NameArg(Params), size, val);
}

// The typed forms move the bytes of a value of Size bytes; the store keeps
// no type, so one routine per size serves every type of that size.
template <std::size_t Size>
void ChainStoreFixed(PParamArray Params) {
  Store(Params).ChainSet(NameArg(Params), static_cast<int32_t>(Size), Params[2]);
}
template <std::size_t Size>
void ChainRetrieveFixed(PParamArray Params) {
  ChainReadValue(Store(Params), NameArg(Params), Params[2], Size);
}
template <std::size_t Size>
void ChainReadFixed(PParamArray Params, void* Result) {
  ChainReadValue(Store(Params), NameArg(Params), Result, Size);
}

void ChainStoreString(PParamArray Params) { Store(Params).ChainSet(NameArg(Params), native::ArgStr(Params, 2)); }
void ChainRetrieveString(PParamArray Params) { PutStr(Params[2], Store(Params).ChainGetString(NameArg(Params))); }
void ChainReadString(PParamArray Params, void* Result) {
  PutStr(Result, Store(Params).ChainGetString(NameArg(Params)));
}

void ChainVarExists(PParamArray Params, void* Result) {
  native::PutBoolean(Result, Store(Params).ChainVarExists(NameArg(Params)));
}
void ChainRelease(PParamArray Params) { Store(Params).ChainRelease(NameArg(Params)); }
void ChainClear(PParamArray Params) { Store(Params).ChainClear(); }

void ExceptionMessage(PParamArray Params, void* Result) { PutStr(Result, Self(Params).EXCEPTIONMESSAGE); }
void ExceptionToString(PParamArray Params, void* Result) { PutStr(Result, Self(Params).EXCEPTIONTOSTRING); }
void ExceptionClassName(PParamArray Params, void* Result) { PutStr(Result, Self(Params).EXCEPTIONCLASSNAME); }
void ExceptionTypeOf(PParamArray Params, void* Result) { PutInt32(Result, Self(Params).EXCEPTIONTYPE); }
void ExceptionFilename(PParamArray Params, void* Result) { PutStr(Result, Self(Params).EXCEPTIONFILENAME); }
void ExceptionLine(PParamArray Params, void* Result) { PutInt32(Result, Self(Params).EXCEPTIONLINE); }
void ExceptionColumn(PParamArray Params, void* Result) { PutInt32(Result, Self(Params).EXCEPTIONCOLUMN); }

// The natives of the typed forms, in the order of kTypes.
constexpr TZaroImportedProc kStoreProcs[] = {
#define VANTREL_CHAIN_STORE(Type, CType, Size, Read) &ChainStoreFixed<Size>,
    VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_STORE)
#undef VANTREL_CHAIN_STORE
    &ChainStoreString,
};
constexpr TZaroImportedProc kRetrieveProcs[] = {
#define VANTREL_CHAIN_RETRIEVE(Type, CType, Size, Read) &ChainRetrieveFixed<Size>,
    VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_RETRIEVE)
#undef VANTREL_CHAIN_RETRIEVE
    &ChainRetrieveString,
};
constexpr TZaroImportedFunc kReadFuncs[] = {
#define VANTREL_CHAIN_READ(Type, CType, Size, Read) &ChainReadFixed<Size>,
    VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_READ)
#undef VANTREL_CHAIN_READ
    &ChainReadString,
};
static_assert(std::size(kStoreProcs) == std::size(kTypes));
static_assert(std::size(kRetrieveProcs) == std::size(kTypes));
static_assert(std::size(kReadFuncs) == std::size(kTypes));

template <typename F>
void* Address(F f) {
  return reinterpret_cast<void*>(f);
}

}  // namespace

std::span<const TChainValueType> ChainValueTypes() { return kTypes; }

std::string ExceptionTypeText() {
  std::string s = "(";
  for (int k = 0; k < kExceptionKindCount; ++k) {
    if (k != 0) s += ',';
    s += ExceptionKindName(k);
    if (k == 0) s += "=0";
  }
  s += ')';
  return s;
}

TUnitRows ChainDeclarations() {
  using D = EUnitRowKind;
  TUnitRows out;
  // Reserved at its final size: grown row by row, the vector would copy
  // itself six times over and leave that much heap touched behind.
  out.reserve(3 + 3 * std::size(kTypes) + 5 + 7);
  out.push_back({D::Class, "Pointer", std::string(kChainTypeName)});
  out.push_back({D::Procedure, "TChain.Run(FileName:String);", {}, Address(&ChainRun)});
  out.push_back(
      {D::Procedure, "TChain.Store(Name:String;Val:Pointer;Size:Longint); overload;", {}, Address(&ChainStorePointer)});
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    out.push_back({D::Procedure, "TChain.Store(Name:String;Val:" + std::string(kTypes[i].TypeName) + "); overload;",
                   {}, Address(kStoreProcs[i])});
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    out.push_back({D::Procedure,
                   "TChain.Retrieve(Name:String;Var Val:" + std::string(kTypes[i].TypeName) + "); overload;", {},
                   Address(kRetrieveProcs[i])});
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    out.push_back({D::Function,
                   "TChain." + std::string(kTypes[i].ReadName) + "(Name:String):" + std::string(kTypes[i].TypeName),
                   {}, Address(kReadFuncs[i])});
  out.push_back({D::Function, "TChain.VarExists(Name:String):Boolean;", {}, Address(&ChainVarExists)});
  out.push_back({D::Procedure, "TChain.Release(Name:String);", {}, Address(&ChainRelease)});
  out.push_back({D::Procedure, "TChain.Clear;", {}, Address(&ChainClear)});
  out.push_back({D::Type, ExceptionTypeText(), "ExceptionType"});
  out.push_back({D::Class, "Pointer", std::string(kExceptionTypeName)});
  const std::pair<const char*, TZaroImportedFunc> exceptionFuncs[] = {
      {"TException.Message:String;", &ExceptionMessage},
      {"TException.ToString:String;", &ExceptionToString},
      {"TException.ClassName:String;", &ExceptionClassName},
      {"TException.ExceptionType:ExceptionType;", &ExceptionTypeOf},
      {"TException.Filename:String;", &ExceptionFilename},
      {"TException.Line:Longint;", &ExceptionLine},
      {"TException.Column:Longint;", &ExceptionColumn},
  };
  for (const auto& [text, func] : exceptionFuncs) out.push_back({D::Function, text, {}, Address(func)});
  return out;
}

void ChainReadValue(const TChainStore& Store, std::string_view Name, void* Dest, std::size_t Size) {
  const std::string_view key = Name.substr(0, kChainNameLength);
  std::size_t copied = 0;
  for (const ChainVar& v : Store.Records()) {
    if (v.VarName == key) {
      if (v.VarVal != nullptr && v.VarSize > 0) {
        copied = std::min(Size, static_cast<std::size_t>(v.VarSize));
        std::memmove(Dest, v.VarVal, copied);
      }
      break;
    }
  }
  if (copied < Size) std::memset(static_cast<char*>(Dest) + copied, 0, Size - copied);
}

namespace {

// The declarations once per process, with the folded method name of every
// routine row ("store" for "TChain.Store(...)"); read-only once built.
struct TChainTable {
  TUnitRows Decls = ChainDeclarations();
};

const TChainTable& ChainTable() {
  static const TChainTable table;
  return table;
}

// Each row's name folded (a method's without its type), made on the first
// search among a host type's methods: most scripts make none.
const std::vector<std::string>& ChainFoldedNames() {
  static const std::vector<std::string> folded = [] {
    const TUnitRows& decls = ChainTable().Decls;
    std::vector<std::string> r;
    r.reserve(decls.size());
    for (const TUnitRow& d : decls) {
      std::string_view t = d.Text;
      if (d.Kind == EUnitRowKind::Procedure || d.Kind == EUnitRowKind::Function) {
        t = t.substr(t.find('.') + 1);
        t = t.substr(0, t.find_first_of("(:;"));
      }
      r.push_back(ZaroCase(t));
    }
    return r;
  }();
  return folded;
}

void RegisterChainRoutine(TZaroCompiler& C, const TUnitRow& D) {
  if (D.Kind == EUnitRowKind::Procedure)
    C.AddGlobalProcedure(D.Text, D.Address);
  else
    C.AddGlobalFunction(D.Text, D.Address);
}

// The methods of one host object type, declared on the first search for
// their name among the type's members.  A script reaches a method only
// through its name, and every overload of a name comes in at once, in table
// order, before the search goes on; so nothing a script sees tells this
// from declaring all of them up front, and a compile parses only the
// headers it uses (most scripts use none).
class TChainMethodSource final : public TDeclarationSource {
 public:
  TChainMethodSource(TZaroCompiler& AC, const TZaroType* AType, std::size_t AFirst, std::size_t AEnd)
      : C(AC), Type(AType), First(AFirst), Pending(AEnd - AFirst, 1), Left(AEnd - AFirst) {}

  void Provide(std::string_view Folded, uint32_t) override {
    if (Left == 0) return;
    const TChainTable& t = ChainTable();
    const std::vector<std::string>& names = ChainFoldedNames();
    // Taken first, then declared: each row's own search for its name finds
    // the rows declared before it, as in a declaration in order.
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < Pending.size(); ++i)
      if (Pending[i] && names[First + i] == Folded) {
        Pending[i] = 0;
        --Left;
        rows.push_back(First + i);
      }
    if (rows.empty()) return;
    // The headers nest from the start, wherever the search came from, and
    // meet only what was there when the type was registered.
    TNestingAside aside;
    struct TLate {
      TZaroCompiler& C;
      const TZaroType* Outer;
      ~TLate() { C.LateMethodsOf = Outer; }
    } late{C, std::exchange(C.LateMethodsOf, Type)};
    try {
      for (std::size_t r : rows) RegisterChainRoutine(C, t.Decls[r]);
    } catch (const zrException& e) {
      // Told where the script met the name, not in the header's text.
      ReRaiseAt(e, C.GetDocPos());
    }
  }

 private:
  TZaroCompiler& C;
  const TZaroType* Type;
  std::size_t First;
  std::vector<uint8_t> Pending;
  std::size_t Left;
};

// The type rows (the exception kinds' enumeration), declared on the first
// search for a name one declares (the type's or a member's) that reaches
// the global scope; every other search goes on to the source that was there
// before (the system library's).  Every declaration of a name in the global
// scope searches for it first, so a script meets the type where it always
// did, and a compile that names none of it parses no text for it.
class TChainTypeSource final : public TDeclarationSource {
 public:
  TChainTypeSource(TZaroCompiler& AC, std::unique_ptr<TDeclarationSource> AInner) : C(AC), Inner(std::move(AInner)) {}

  // Row R (a type row) waits for a search for one of its folded names.
  void Add(std::size_t R, std::vector<std::string> Names) { Rows.push_back({R, std::move(Names)}); }

  void Provide(std::string_view Folded, uint32_t Hash) override {
    if (Inner != nullptr) Inner->Provide(Folded, Hash);
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      if (std::find(Rows[i].Names.begin(), Rows[i].Names.end(), Folded) == Rows[i].Names.end()) continue;
      const TUnitRow& d = ChainTable().Decls[Rows[i].Row];
      Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(i));
      // Read as at the start: nesting from the start, the base options.
      TNestingAside aside;
      const ECompilerOptionsSet options = C.Options;
      C.Options = C.FBaseOptions;
      try {
        C.AddGlobalType(d.Text, d.Name);
      } catch (...) {
        C.Options = options;
        throw;
      }
      C.Options = options;
      return;
    }
  }

 private:
  struct TRow {
    std::size_t Row;
    std::vector<std::string> Names;
  };
  TZaroCompiler& C;
  std::unique_ptr<TDeclarationSource> Inner;
  std::vector<TRow> Rows;
};

// The folded names an enumeration row declares: the type's and its members'.
std::vector<std::string> EnumerationNames(const TUnitRow& D) {
  std::vector<std::string> names{ZaroCase(D.Name)};
  std::string_view t = D.Text;
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return {};
  t = t.substr(1, t.size() - 2);
  while (!t.empty()) {
    const std::size_t comma = t.find(',');
    std::string_view item = t.substr(0, comma);
    item = item.substr(0, item.find('='));
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (item.empty()) return {};
    names.push_back(ZaroCase(item));
    if (comma == std::string_view::npos) break;
    t = t.substr(comma + 1);
  }
  return names;
}

}  // namespace

void REGISTER_CHAINING(TZaroCompiler& C) {
  const TChainTable& t = ChainTable();
  const TUnitRows& decls = t.Decls;
  TChainTypeSource* waiting = nullptr;
  for (std::size_t i = 0; i < decls.size(); ++i) {
    const TUnitRow& d = decls[i];
    switch (d.Kind) {
      case EUnitRowKind::Class: {
        TZaroType* type = C.AddGlobalType("type " + d.Text, d.Name);
        // The class's methods follow it; they wait in the type's own
        // member list (a distinct type has one of its own).
        std::size_t end = i + 1;
        const std::string prefix = d.Name + ".";
        while (end < decls.size() && decls[end].Kind != EUnitRowKind::Class &&
               decls[end].Kind != EUnitRowKind::Type && decls[end].Text.starts_with(prefix))
          ++end;
        TZaroDeclarationList* members = type != nullptr ? type->ManagedDeclarations() : nullptr;
        if (end > i + 1 && members != nullptr && members->Source() == nullptr && type->FreeDecls) {
          members->SetSource(std::make_unique<TChainMethodSource>(C, type, i + 1, end));
          i = end - 1;
        }
        break;
      }
      case EUnitRowKind::Type: {
        // An enumeration waits for its first search (its names are this
        // unit's own: no declaration made before it has one).
        std::vector<std::string> names = EnumerationNames(d);
        if (names.empty()) {
          C.AddGlobalType(d.Text, d.Name);
          break;
        }
        if (waiting == nullptr) {
          auto source = std::make_unique<TChainTypeSource>(C, C.GlobalDeclarations->TakeSource());
          waiting = source.get();
          C.GlobalDeclarations->SetSource(std::move(source));
        }
        waiting->Add(i, std::move(names));
        break;
      }
      case EUnitRowKind::Procedure:
      case EUnitRowKind::Function: RegisterChainRoutine(C, d); break;
      default: RegisterUnitRows(C, std::span(&d, 1)); break;
    }
  }
}

void AddChainHostObjects(TZaroCompiler& C, TZaroCompiler** CompilerVar) {
  C.HostObjects.push_back(new THostObjectRec{std::string(kChainTypeName), CompilerVar, std::string(kChainVarName)});
  C.HostObjects.push_back(
      new THostObjectRec{std::string(kExceptionTypeName), CompilerVar, std::string(kExceptionVarName)});
}

}  // namespace vantrel
