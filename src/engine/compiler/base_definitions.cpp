#include "engine/compiler/base_definitions.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/base/native_args.h"
#include "engine/base/tokens.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/core_routines.h"
#include "engine/compiler/core_template.h"
#include "engine/compiler/decl_parser.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/compiler/syslib_table.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/to_string.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/label_type.h"
#include "engine/types/method_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/stack_info.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

namespace {

// The parameter and result types a generator works with: those of AType
// when it is given, and with AddResultToParams the result as one more
// parameter.
void GetMethod_FixupParams(TZaroType_Method*& AType, std::vector<TZaroType*>& AParams, TZaroType*& AResult,
                           bool AddResultToParams) {
  if (AType != nullptr) {
    if (!AType->Params().empty()) {
      AParams.clear();
      for (const TZaroParameter& p : AType->Params()) AParams.push_back(p.VarType);
    }
    AResult = AType->Res;
  }
  if (AddResultToParams && AResult != nullptr) {
    AParams.push_back(AResult);
    AResult = nullptr;
  }
}

TZaroType_OverloadedMethod* NewMagicMethod(TZaroCompiler* C, TZaroGetOverloadedMethod GetMethod,
                                           bool NeedFullMatch) {
  auto* m = new TZaroType_OverloadedMethod(C, std::string_view(), nullptr);
  m->OnFunctionNotFound = std::move(GetMethod);
  m->NeedFullMatch = NeedFullMatch;
  C->AddManagedDecl(m);
  return m;
}

// Declares the overload set's constant under AName.
void DeclareMagicMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* M, const std::string& AName) {
  std::unique_ptr<TZaroGlobalVar> v(M->NewGlobalVar(AName, nullptr));
  C->AddGlobalVar(v.get(), AName);
  v.release();
}

TZaroType_Method* NewManagedMethodType(TZaroCompiler* C, std::span<TZaroType* const> AParams,
                                       std::span<const EZaroParameterType> AParTypes, TZaroType* ARes) {
  std::vector<TZaroGlobalVar*> defaults(AParams.size(), nullptr);
  auto* t = new TZaroType_Method(C, AParams, AParTypes, defaults, ARes, std::string_view(), nullptr);
  C->AddManagedType(t);
  return t;
}

// Opens a frame for a generated routine; closes it on every path (the
// method node owns it once made).
struct TGeneratedFrame {
  TZaroCompiler* C;
  TZaroStackInfo* Frame;
  TZaroTree_Method* Node = nullptr;
  explicit TGeneratedFrame(TZaroCompiler* AC) : C(AC), Frame(AC->IncStackInfo(false)) {}
  ~TGeneratedFrame() {
    try {
      C->DecStackInfo(true, false, Node == nullptr);
    } catch (...) {
    }
  }
};

// The script routine constant of a generated overload, not emitted yet,
// added to Sender.
TZaroGlobalVar* NewGeneratedOverload(TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType) {
  std::unique_ptr<TZaroGlobalVar> r(AType->NewGlobalVar(static_cast<uint64_t>(ENDJUMP), std::string_view(), nullptr));
  Sender->AddMethod(r.get(), false);
  return r.release();
}

}  // namespace

// ---------------------------------------------------------------------------
// Steps

void AddPredefinedWords(TZaroCompiler* C, bool ServerBuild) {
  C->AddBaseDefine("VANTREL");
  C->AddBaseDefine("KQC");
  if (ServerBuild) C->AddBaseDefine("BRELVOX");
  for (const char* w : {"LINUX", "UNIX", "CPU64", "X86_64", "LITTLEENDIAN", "OPENSSL", "ASPELL", "Zaro_Unicode"})
    C->AddBaseDefine(w);
}

void AddSystemNamespace(TZaroCompiler* C) { C->AddNamespace("system"); }

void AddCompilerFuncs(TZaroCompiler* C) {
  TZaroType* i64 = C->GetBaseType(ltInt64);
  TZaroType* evalBool = C->GetBaseType(ltLongBool);
  struct TFunc {
    const char* Name;
    std::vector<TZaroType*> Params;
    std::vector<EZaroParameterType> Kinds;
    TZaroType* Res;
    void* Native;
  };
  const TFunc funcs[] = {
      {"!cmp", {nullptr, nullptr, i64}, {zrtVar, zrtVar, zrtNormal}, evalBool,
       reinterpret_cast<void*>(&_ZaroCompareMem)},
      {"!move", {nullptr, nullptr, i64}, {zrtVar, zrtVar, zrtNormal}, nullptr, reinterpret_cast<void*>(&_ZaroMove)},
      {"!high", {nullptr}, {zrtNormal}, i64, reinterpret_cast<void*>(&_ZaroHigh)},
      {"!length", {nullptr}, {zrtNormal}, i64, reinterpret_cast<void*>(&_ZaroLength)},
      {"!astr_getlen", {C->GetBaseType(ltAnsiString)}, {zrtNormal}, i64,
       reinterpret_cast<void*>(&_ZaroAStr_GetLen)},
      {"!wstr_getlen", {C->GetBaseType(ltWideString)}, {zrtNormal}, i64,
       reinterpret_cast<void*>(&_ZaroWStr_GetLen)},
      {"!ustr_getlen", {C->GetBaseType(ltUnicodeString)}, {zrtNormal}, i64,
       reinterpret_cast<void*>(&_ZaroUStr_GetLen)},
      {"!str_pin", {nullptr}, {zrtVar}, C->GetBaseType(ltPointer), reinterpret_cast<void*>(&_ZaroStrPin)},
      {"!str_unpin", {nullptr}, {zrtVar}, nullptr, reinterpret_cast<void*>(&_ZaroStrUnpin)},
  };
  for (const TFunc& f : funcs) {
    std::vector<TZaroGlobalVar*> defaults(f.Params.size(), nullptr);
    C->AddGlobalFunc(f.Params, f.Kinds, defaults, f.Res, f.Native, f.Name);
  }
}

TZaroType_OverloadedMethod* AddToString(TZaroCompiler* C) {
  TZaroType_OverloadedMethod* m = NewMagicMethod(
      C,
      [C](TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType, std::span<TZaroType* const> AParams,
          TZaroType* AResult) { return GetToStringMethod(C, Sender, AType, AParams, AResult); },
      true);
  TZaroType* str = C->GetBaseType(ltAnsiString);
  for (uint32_t b = static_cast<uint32_t>(ltUnknown); b <= static_cast<uint32_t>(ltImportedMethod); ++b) {
    auto bt = static_cast<EZaroBaseType>(b);
    TZaroImportedFunc fn = ZAROTOSTRARR[bt];
    if (fn == nullptr) continue;
    TZaroType* params[] = {C->GetBaseType(bt)};
    EZaroParameterType kinds[] = {zrtConstRef};
    TZaroType_Method* t = NewManagedMethodType(C, params, kinds, str);
    std::unique_ptr<TZaroGlobalVar> v(t->NewGlobalVar(reinterpret_cast<void*>(fn), std::string_view(), nullptr));
    // One member per base type: no two alike.
    m->AddDistinctMethod(v.get());
    v.release();
  }
  // The guard the generated overloads of typed pointers call.
  TZaroType* ptr[] = {C->GetBaseType(ltPointer)};
  const std::vector<EZaroParameterType> byValue = {zrtNormal};
  const std::vector<TZaroGlobalVar*> noDefault = {nullptr};
  C->AddGlobalFunc(ptr, byValue, noDefault, C->GetBaseType(ltLongBool),
                   reinterpret_cast<void*>(&_ZaroPointerTextOpen), "_PointerTextOpen");
  C->AddGlobalFunc(ptr, byValue, noDefault, nullptr, reinterpret_cast<void*>(&_ZaroPointerTextClose),
                   "_PointerTextClose");
  DeclareMagicMethod(C, m, "ToString");
  return m;
}

TZaroType_OverloadedMethod* AddDisposeMethod(TZaroCompiler* C) {
  TZaroType_OverloadedMethod* m = NewMagicMethod(
      C,
      [C](TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType, std::span<TZaroType* const> AParams,
          TZaroType* AResult) { return GetDisposeMethod(C, Sender, AType, AParams, AResult); },
      true);
  DeclareMagicMethod(C, m, "_Dispose");
  return m;
}

TZaroType_OverloadedMethod* AddAssignMethod(TZaroCompiler* C) {
  TZaroType_OverloadedMethod* m = NewMagicMethod(
      C,
      [C](TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType, std::span<TZaroType* const> AParams,
          TZaroType* AResult) { return GetCopyMethod(C, Sender, AType, AParams, AResult); },
      true);
  DeclareMagicMethod(C, m, "_Assign");
  return m;
}

void AddDelayedCore(TZaroCompiler* C) { AddCoreRoutines(C); }

void AddBaseDefinitions(TZaroCompiler* C) {
  // What the previous compile kept about its core routines refers to its
  // code and declarations.
  if (C->CoreState != nullptr && !C->CoreState->KeptAcrossCompiles()) C->CoreState.reset();
  const bool server = !EngineKeepsPositions();
  AddPredefinedWords(C, server);
  AddSystemNamespace(C);
  AddCompilerFuncs(C);
  AddToString(C);
  AddDisposeMethod(C);
  AddAssignMethod(C);
  Register_Pascal(C, server);
  AddEnumerationOrdinals(C);
  AddDelayedCore(C);
}

namespace {
// An enumeration's value is held in 4 bytes, its ordinal in its base
// integer type (UInt32).
void _ZaroOrdEnum(PParamArray Params, void* Result) {
  native::Put(Result, native::Arg<uint32_t>(Params, 0));
}
}  // namespace

// ---------------------------------------------------------------------------
// System library

namespace {

TZaroType* NewRowType(TZaroCompiler* C, const TSysRow& R, bool& ACopy) {
  ACopy = true;
  switch (R.Form) {
    case EZaroSysTypeForm::Label:
      ACopy = false;
      return new TZaroType_Label(C, std::string_view(), nullptr);
    case EZaroSysTypeForm::ConstPointer:
      ACopy = false;
      return new TZaroType_Pointer(C, nullptr, true, std::string_view(), nullptr);
    case EZaroSysTypeForm::BaseCopy:
      return C->GetBaseType(R.Base)->CreateCopy(false);
    case EZaroSysTypeForm::IntBySize:
      return C->GetBaseType(DetermineIntTypeBySize(R.IntSize, R.IntSigned))->CreateCopy(false);
    case EZaroSysTypeForm::PointerTo:
      // A copy: the compiler keeps its shared pointer type for itself.
      return C->GetPointerType(R.Base, false)->CreateCopy(false);
    case EZaroSysTypeForm::Distinct:
      ACopy = false;
      return C->GetBaseType(R.Base)->CreateCopy(true);
    case EZaroSysTypeForm::Text:
      break;
  }
  return nullptr;
}

void RegisterConstant(TZaroCompiler* C, const TSysRow& R) {
  const std::string name = R.Name();
  TZaroGlobalVar* v = nullptr;
  switch (R.ConstKind) {
    case EZaroSysConstKind::LongInt:
      v = C->AddGlobalVar(static_cast<int32_t>(R.IntValue), name);
      break;
    case EZaroSysConstKind::LongWord:
      v = C->AddGlobalVar(static_cast<uint32_t>(R.IntValue), name);
      break;
    case EZaroSysConstKind::Int64:
      v = C->AddGlobalVar(static_cast<int64_t>(R.IntValue), name);
      break;
    case EZaroSysConstKind::Extended:
      v = C->AddGlobalVar(R.FloatValue(), name);
      break;
    case EZaroSysConstKind::LongBool: {
      // The stored truth value of the row (-1 for true), not 1.
      v = C->AddGlobalVarLongBool(R.IntValue != 0, name);
      int32_t b = static_cast<int32_t>(R.IntValue);
      std::memcpy(v->Ptr(), &b, sizeof(b));
      break;
    }
    case EZaroSysConstKind::Char:
      v = C->AddGlobalVar(static_cast<char>(R.IntValue), name);
      break;
    case EZaroSysConstKind::Pointer:
      v = C->AddGlobalVarPointer(reinterpret_cast<void*>(static_cast<intptr_t>(R.IntValue)), name);
      break;
  }
  if (v != nullptr) v->SetConstant(true);
}

}  // namespace

namespace {

TZaroGlobalVar* RegisterRoutine(TZaroCompiler* C, const TSysRow& R) {
  if (R.Func() != nullptr) return C->AddGlobalFunction(R.Decl(), reinterpret_cast<void*>(R.Func()));
  return C->AddGlobalProcedure(R.Decl(), reinterpret_cast<void*>(R.Proc()));
}

void RegisterTextType(TZaroCompiler* C, const TSysRow& R) {
  C->AddGlobalType(std::string(R.Decl()), std::string(R.Name()));
}

// A row registered on its first use is read as at the start of the
// compile: its declarations nest from the start wherever the search came
// from, and its text is scanned with the compile's base options, not with
// those the script's directives have set by then (the parse itself starts
// from the base state in any case).
class TAsAtStart {
 public:
  explicit TAsAtStart(TZaroCompiler* AC) : C(AC), Saved(AC->Options) { C->Options = C->FBaseOptions; }
  ~TAsAtStart() { C->Options = Saved; }
  TAsAtStart(const TAsAtStart&) = delete;
  TAsAtStart& operator=(const TAsAtStart&) = delete;

 private:
  TNestingAside Aside;
  TZaroCompiler* C;
  ECompilerOptionsSet Saved;
};

// The system library's rows a compile has not looked up yet: the first
// search for a name in the global scope registers the rows that declare
// it.  A routine's rows come in together, in table order, in their place
// among the overloads; a type given as text (SysTypeIndex says which)
// comes in alone, and the searches of its own text bring in the waiting
// types it names.  Nothing a script can see tells this from registering
// every row in order: such a row is only reached through a name it
// declares, every declaration of a name in the global scope searches for
// that name first, and the rows come in before the search goes on.  A
// script uses a few dozen of the three hundred routines and few of the
// types, so most texts are never parsed, and a compile carries and frees
// only what it uses.
class TSysLibrarySource final : public TDeclarationSource {
 public:
  TSysLibrarySource(TZaroCompiler* AC, bool AServerBuild)
      : C(AC),
        ServerBuild(AServerBuild),
        Index(SysRoutineIndex()),
        Types(SysTypeIndex()),
        State(Index.GroupCount() + Types.Rows().size(), kWaiting),
        Left(State.size()) {}

  void Provide(std::string_view Folded, uint32_t Hash) override {
    if (Left == 0) return;
    // No name is both (see syslib_table.h).
    if (const int32_t g = Index.Find(Folded, Hash); g >= 0)
      Register(g);
    else if (const int32_t t = Types.Find(Folded, Hash); t >= 0)
      RegisterType(t);
  }

  // Registers routine group G now unless it is not waiting.
  void Register(int32_t G) {
    // Taken first: the rows' own searches for their name find the rows
    // registered so far, as in a registration in order.
    if (!Take(G)) return;
    const auto i = static_cast<std::size_t>(G);
    TAsAtStart start(C);
    const std::span<const TSysRow> rows = SystemLibraryRows();
    for (uint16_t r : Index.Group(i).Rows)
      if (SysRowInBuild(rows[r], ServerBuild)) {
        TZaroGlobalVar* v = RegisterRoutine(C, rows[r]);
        // The core routines' code may refer to this very variable.
        if (C->CoreState != nullptr) C->CoreState->RowRegistered(r, v);
      }
    for (std::size_t k = 0; k < FollowUps.size(); ++k)
      if (FollowUps[k].first == G) {
        std::function<void()> f = std::move(FollowUps[k].second);
        FollowUps.erase(FollowUps.begin() + static_cast<std::ptrdiff_t>(k));
        f();
        break;
      }
  }

  // Registers waiting type T now unless it is not waiting.
  void RegisterType(int32_t T) {
    // Taken first, as a routine group: the text's searches for its own
    // names (the type's, its members') find what is declared so far.
    if (!Take(TypeSlot(T))) return;
    const TSysRow& r = SystemLibraryRows()[Types.Rows()[static_cast<std::size_t>(T)]];
    if (!SysRowInBuild(r, ServerBuild)) return;
    TAsAtStart start(C);
    RegisterTextType(C, r);
  }

  // Queues Install to run right after the rows of the folded name Folded
  // register; false when that name is not waiting (Install is not kept).
  bool AfterRegistering(const std::string& Folded, const std::function<void()>& Install) {
    const int32_t g = Index.Find(Folded, ZaroHash(Folded));
    if (g < 0 || !IsPending(g)) return false;
    FollowUps.emplace_back(g, Install);
    return true;
  }

  // Routine group G, or waiting type T, is registered in order with the
  // other rows instead.
  void KeepInOrder(int32_t G) { Keep(G); }
  void KeepTypeInOrder(int32_t T) { Keep(TypeSlot(T)); }

  bool IsPending(int32_t G) const { return State[static_cast<std::size_t>(G)] == kWaiting; }
  // Whether the registration in order makes the rows of group G, or type T
  // (kept in order; not when waiting or when a search made them already).
  bool InOrder(int32_t G) const { return State[static_cast<std::size_t>(G)] == kKept; }
  bool TypeInOrder(int32_t T) const { return InOrder(TypeSlot(T)); }

 private:
  // One state for each routine group, then one for each waiting type.
  static constexpr uint8_t kDone = 0, kWaiting = 1, kKept = 2;

  int32_t TypeSlot(int32_t T) const { return static_cast<int32_t>(Index.GroupCount()) + T; }

  // Takes entry E out of the waiting ones; false when it was not waiting.
  bool Take(int32_t E) { return Leave(E, kDone); }
  void Keep(int32_t E) { Leave(E, kKept); }
  bool Leave(int32_t E, uint8_t To) {
    uint8_t& state = State[static_cast<std::size_t>(E)];
    if (state != kWaiting) return false;
    state = To;
    --Left;
    return true;
  }

  TZaroCompiler* C;
  bool ServerBuild;
  const TSysRoutineIndex& Index;
  const TSysTypeIndex& Types;
  std::vector<uint8_t> State;
  std::size_t Left;
  // What the base definitions do to a group once it is registered.
  std::vector<std::pair<int32_t, std::function<void()>>> FollowUps;
};

}  // namespace

void Register_Pascal(TZaroCompiler* C, bool ServerBuild) {
  const TSysRoutineIndex& index = SysRoutineIndex();
  const TSysTypeIndex& types = SysTypeIndex();
  auto owned = std::make_unique<TSysLibrarySource>(C, ServerBuild);
  TSysLibrarySource* source = owned.get();
  // A name declared before the library (ToString and the other base
  // definitions, or by the host) came in without a search through the
  // source: the rows that declare it stay in order, and meet that
  // declaration when and where they always did.
  for (TZaroDeclaration* d : C->GlobalDeclarations->Collection()->Items()) {
    if (d == nullptr) continue;
    const std::string folded = ZaroCase(d->Name());
    if (const int32_t g = index.Find(folded, d->NameHash()); g >= 0) source->KeepInOrder(g);
    if (const int32_t t = types.Find(folded, d->NameHash()); t >= 0) source->KeepTypeInOrder(t);
  }
  // From here on a search for a waiting name registers it, also while the
  // rows below register: one of them may name a waiting type.
  C->GlobalDeclarations->SetSource(std::move(owned));
  const std::span<const TSysRow> rows = SystemLibraryRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TSysRow& r = rows[i];
    if (!SysRowInBuild(r, ServerBuild)) continue;
    switch (r.Kind) {
      case EZaroSysRowKind::Type: {
        if (r.Form == EZaroSysTypeForm::Text) {
          const int32_t t = types.TypeOfRow(i);
          if (t < 0 || source->TypeInOrder(t)) RegisterTextType(C, r);
          break;
        }
        bool copy = true;
        std::unique_ptr<TZaroType> t(NewRowType(C, r, copy));
        if (!t) ZaroException("It's impossible!");
        C->AddGlobalType(t.get(), r.Name(), copy);
        t.release();
        break;
      }
      case EZaroSysRowKind::Constant:
        RegisterConstant(C, r);
        break;
      case EZaroSysRowKind::Routine: {
        const int32_t g = index.GroupOfRow(i);
        if (g < 0 || source->InOrder(g)) RegisterRoutine(C, r);
        break;
      }
    }
  }
}

namespace {
// Installs AGet as the not-found handler of every overload set named AName.
template <typename F>
void AnswerEnumerationsIn(TZaroCompiler* C, std::string_view AName, F AGet) {
  for (TZaroDeclaration* d : C->GlobalDeclarations->GetByName(AName, bFalse)) {
    auto* v = DeclAs<TZaroGlobalVar>(d);
    auto* set = v != nullptr ? DeclAs<TZaroType_OverloadedMethod>(v->VarType) : nullptr;
    if (set == nullptr || set->OnFunctionNotFound) continue;
    set->OnFunctionNotFound = [C, AGet](TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                        std::span<TZaroType* const> AParams, TZaroType* AResult) {
      return AGet(C, Sender, AType, AParams, AResult);
    };
  }
}

// Runs Install now, or (a name of the system library not registered yet)
// right after the first search for the name registers it.
void WhenDeclared(TZaroCompiler* C, std::string_view AName, std::function<void()> Install) {
  auto* source = dynamic_cast<TSysLibrarySource*>(C->GlobalDeclarations->Source());
  if (source == nullptr || !source->AfterRegistering(ZaroCase(AName), Install)) Install();
}
}  // namespace

void AddEnumerationOrdinals(TZaroCompiler* C) {
  WhenDeclared(C, "Ord", [C] { AnswerEnumerationsIn(C, "Ord", &GetOrdMethod); });
  WhenDeclared(C, "Inc", [C] { AnswerEnumerationsIn(C, "Inc", &GetIncDecMethod<1>); });
  WhenDeclared(C, "Dec", [C] { AnswerEnumerationsIn(C, "Dec", &GetIncDecMethod<-1>); });
}

// ---------------------------------------------------------------------------
// Generators

TZaroGlobalVar* GetDisposeMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                     std::span<TZaroType* const> AParams, TZaroType* AResult) {
  std::vector<TZaroType*> params(AParams.begin(), AParams.end());
  GetMethod_FixupParams(AType, params, AResult, false);
  if (Sender == nullptr || params.size() != 1 || params[0] == nullptr || AResult != nullptr) return nullptr;
  TZaroType* t = params[0];
  if (!C->Options.Contains(lcoFullDisposal) && !t->GetFinalization()) return nullptr;
  if (AType == nullptr) {
    EZaroParameterType kinds[] = {zrtVar};
    AType = NewManagedMethodType(C, params, kinds, nullptr);
  }
  TGeneratedFrame frame(C);
  TZaroGlobalVar* result = NewGeneratedOverload(Sender, AType);
  auto* node = new TZaroTree_Method(result, frame.Frame, C, nullptr);
  frame.Node = node;
  try {
    node->SetStatements(new TZaroTree_StatementList(C, nullptr));
    TZaroStackVar* v = frame.Frame->AddVar(zrtVar, t, "!AVar", false);
    node->Statements()->AddStatement(new TZaroTree_FinalizeVar(v, C, nullptr));
    C->AddDelayedExpression(node, true, false);
  } catch (...) {
    delete node;
    frame.Node = nullptr;
    delete result;
    throw;
  }
  return result;
}

TZaroGlobalVar* GetCopyMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                  std::span<TZaroType* const> AParams, TZaroType* AResult) {
  std::vector<TZaroType*> params(AParams.begin(), AParams.end());
  GetMethod_FixupParams(AType, params, AResult, true);
  if (Sender == nullptr || params.size() != 2 || params[0] == nullptr || params[1] == nullptr ||
      AResult != nullptr)
    return nullptr;
  if (!params[0]->CompatibleWith(params[1])) return nullptr;
  if (!params[0]->GetFinalization() && !params[1]->GetInitialization()) return nullptr;
  if (AType == nullptr) {
    EZaroParameterType kinds[] = {zrtConstRef, zrtOut};
    AType = NewManagedMethodType(C, params, kinds, nullptr);
  }
  TGeneratedFrame frame(C);
  TZaroGlobalVar* result = NewGeneratedOverload(Sender, AType);
  TZaroTree_Method* node = nullptr;
  auto* assign = new TZaroTree_Operator(op_Assign, C, nullptr);
  try {
    TZaroStackVar* src = frame.Frame->AddVar(zrtConstRef, params[0], "!Src", false);
    assign->SetRight(new TZaroTree_ResVar(TResVar::New(src), C, nullptr));
    TZaroStackVar* dst = frame.Frame->AddVar(zrtOut, params[1], "!Dst", false);
    assign->SetLeft(new TZaroTree_ResVar(TResVar::New(dst), C, nullptr));
    node = new TZaroTree_Method(result, frame.Frame, C, nullptr);
    frame.Node = node;
    node->SetStatements(new TZaroTree_StatementList(C, nullptr));
    node->Statements()->AddStatement(assign);
    assign = nullptr;
    C->AddDelayedExpression(node, true, false);
  } catch (...) {
    delete assign;
    delete node;
    frame.Node = nullptr;
    delete result;
    throw;
  }
  return result;
}

namespace {
// The member of Sender with AType's parameters, or a new one over the
// native ANative added to Sender.
TZaroGlobalVar* NativeMemberFor(TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType, void* ANative) {
  const int32_t n = Sender->MemberCount();
  for (int32_t i = 0; i < n; ++i) {
    auto* mt = DeclAs<TZaroType_Method>(Sender->Member(i)->VarType);
    if (mt != nullptr && mt->EqualParams(AType, true, false)) return Sender->Member(i);
  }
  std::unique_ptr<TZaroGlobalVar> result(AType->NewGlobalVar(ANative, std::string_view(), nullptr));
  Sender->AddMethod(result.get(), false);
  return result.release();
}
}  // namespace

TZaroGlobalVar* GetOrdMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                 std::span<TZaroType* const> AParams, TZaroType* AResult) {
  std::vector<TZaroType*> params(AParams.begin(), AParams.end());
  GetMethod_FixupParams(AType, params, AResult, false);
  if (Sender == nullptr || params.size() != 1) return nullptr;
  // An enumeration, or a subrange cut from one (stored as the enumeration).
  TZaroType* e = EnumerationOf(params[0]) != nullptr ? params[0] : nullptr;
  if (e == nullptr || e->GetSize() != 4) return nullptr;
  TZaroType* res = C->GetBaseType(e->GetBaseIntType());
  if (res == nullptr || (AResult != nullptr && AType != nullptr && !AResult->Equals(res, true))) return nullptr;
  if (AType == nullptr) {
    EZaroParameterType kinds[] = {zrtNormal};
    AType = NewManagedMethodType(C, params, kinds, res);
  }
  // Made before for this type (the expected result did not fit it then):
  // the ordinal keeps its own type, a conversion follows where needed.
  return NativeMemberFor(Sender, AType, reinterpret_cast<void*>(&_ZaroOrdEnum));
}

template <int Sign>
TZaroGlobalVar* GetIncDecMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                    std::span<TZaroType* const> AParams, TZaroType* AResult) {
  std::vector<TZaroType*> params(AParams.begin(), AParams.end());
  GetMethod_FixupParams(AType, params, AResult, false);
  if (Sender == nullptr || AResult != nullptr || params.empty() || params.size() > 2) return nullptr;
  // An enumeration, or a subrange cut from one (stored as the enumeration),
  // or a subrange of an integer or character type (stored as its base
  // type), stepped by an integer count.
  TZaroType* e = params[0];
  void* native = nullptr;
  if (e != nullptr && EnumerationOf(e) != nullptr) {
    if (e->GetSize() == 4) native = reinterpret_cast<void*>(&_ZaroIncDec<uint32_t, Sign>);
  } else if (e != nullptr && DeclAs<TZaroType_SubRange>(e) != nullptr &&
             (InZaroIntegerTypeRange(e->BaseType()) || e->BaseType() == ltAnsiChar)) {
    switch (e->GetSize()) {
      case 1: native = reinterpret_cast<void*>(&_ZaroIncDec<uint8_t, Sign>); break;
      case 2: native = reinterpret_cast<void*>(&_ZaroIncDec<uint16_t, Sign>); break;
      case 4: native = reinterpret_cast<void*>(&_ZaroIncDec<uint32_t, Sign>); break;
      case 8: native = reinterpret_cast<void*>(&_ZaroIncDec<uint64_t, Sign>); break;
      default: break;
    }
  }
  if (native == nullptr) return nullptr;
  if (params.size() == 2 && params[1] != nullptr && !InZaroIntegerTypeRange(params[1]->BaseType())) return nullptr;
  if (AType == nullptr) {
    TZaroType* types[] = {e, C->GetBaseType(ltInt64)};
    EZaroParameterType kinds[] = {zrtVar, zrtConst};
    TZaroGlobalVar* defaults[] = {nullptr, C->GetConstant(1, ltInt64, false, true)};
    AType = new TZaroType_Method(C, types, kinds, defaults, nullptr, std::string_view(), nullptr);
    C->AddManagedType(AType);
  }
  return NativeMemberFor(Sender, AType, native);
}
template TZaroGlobalVar* GetIncDecMethod<1>(TZaroCompiler*, TZaroType_OverloadedMethod*, TZaroType_Method*,
                                                std::span<TZaroType* const>, TZaroType*);
template TZaroGlobalVar* GetIncDecMethod<-1>(TZaroCompiler*, TZaroType_OverloadedMethod*, TZaroType_Method*,
                                                 std::span<TZaroType* const>, TZaroType*);

TZaroGlobalVar* GetToStringMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                      std::span<TZaroType* const> AParams, TZaroType* AResult) {
  std::vector<TZaroType*> params(AParams.begin(), AParams.end());
  GetMethod_FixupParams(AType, params, AResult, false);
  if (Sender == nullptr || params.size() != 1 || params[0] == nullptr) return nullptr;
  if (AResult != nullptr && AResult->BaseType() != ltAnsiString) return nullptr;
  if (AResult == nullptr && AType == nullptr) AResult = C->GetBaseType(ltAnsiString);
  if (AType == nullptr) {
    EZaroParameterType kinds[] = {zrtConstRef};
    AType = NewManagedMethodType(C, params, kinds, AResult);
  }
  std::unique_ptr<TZaroGlobalVar> result(
      AType->NewGlobalVar(reinterpret_cast<void*>(&_ZaroToString_Unknown), std::string_view(), nullptr));
  Sender->AddMethod(result.get(), false);
  std::string body = params[0]->VarToStringBody(Sender);
  if (body.empty() && Sender->NeedFullMatch) {
    Sender->NeedFullMatch = false;
    try {
      result->SetList(nullptr);
      int32_t index = Sender->GetMethodIndex(params, AResult);
      if (index < 0) {
        TZaroType* base[] = {C->GetBaseType(params[0]->BaseType())};
        if (base[0] != nullptr) index = Sender->GetMethodIndex(base, AResult);
      }
      if (index >= 0) {
        body = "begin try Result := ToString[" + std::to_string(index) +
               "](Param0); except Result:=\"\"; end; end;";
        result->SetList(Sender->ManagedDeclarations());
      }
    } catch (...) {
      Sender->NeedFullMatch = true;
      throw;
    }
    Sender->NeedFullMatch = true;
  }
  if (body.empty()) return nullptr;  // result freed, which takes it out of Sender
  TZaroGlobalVar* placeholder = result.release();
  std::string text = "override;";
  text += ZaroDelayedFlags;
  text += body;
  text += '\n';
  try {
    TZaroTree_Method* node = C->AddGlobalFunc(AType, "ToString", text);
    return node != nullptr ? node->Method : nullptr;
  } catch (...) {
    // The placeholder is still an overload when the text failed before the
    // override took its place.
    if (Sender->IndexOfMember(placeholder) >= 0) delete placeholder;
    throw;
  }
}

}  // namespace vantrel
