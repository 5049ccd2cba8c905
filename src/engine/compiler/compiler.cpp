/*
 * Drives a compile from a clean state to finished code, and swaps token sources in and out along
 * the way. Compile resets, installs the base definitions, declares the host's objects, parses the
 * script and then emits delayed code and the main tree in a fixed order. Between scripts the
 * compiler can sit in an importing context, a parked tokenizer state that Reset restores before
 * anything is closed. Methods queued as delayed code are also indexed in FTreeMethodMap, where
 * later steps look up their trees. A failed compile ends in a full reset.
 */
#include "engine/compiler/compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/compiler/base_definitions.h"
#include "engine/compiler/core_template.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/range_checks.h"
#include "engine/compiler/system_unit.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/vm/opcodes.h"
#include "rtl/object.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// Internal methods

namespace {

// One table shared by all compilers of the process: the names are fixed here, and the makers stay
// null until SetInternalMethodMaker fills them in.
std::array<TInternalMethodEntry, 30> gInternalMethods{{
    {"Write", nullptr},   {"Print", nullptr},     {"WriteLn", nullptr},  {"ToStr", nullptr},
    {"Assert", nullptr},  {"IsScriptMethod", nullptr}, {"Break", nullptr}, {"Continue", nullptr},
    {"Exit", nullptr},    {"Halt", nullptr},      {"New", nullptr},      {"Dispose", nullptr},
    {"Default", nullptr}, {"Swap", nullptr},      {"SizeOf", nullptr},   {"Low", nullptr},
    {"High", nullptr},    {"Length", nullptr},    {"SetLength", nullptr}, {"Copy", nullptr},
    {"Delete", nullptr},  {"Insert", nullptr},    {"intlOrd", nullptr},  {"intlInc", nullptr},
    {"intlDec", nullptr}, {"Succ", nullptr},      {"Pred", nullptr},     {"label", nullptr},
    {"goto", nullptr},    {"raise", nullptr},
}};

TInternalMethodEntry* FindInternalMethod(std::string_view AName) {
  for (TInternalMethodEntry& e : gInternalMethods)
    if (SameTextAscii(e.Name, AName)) return &e;
  return nullptr;
}

}  // namespace

std::span<const TInternalMethodEntry> InternalMethods() { return gInternalMethods; }

void SetInternalMethodMaker(std::string_view AName, TInternalMethodMaker AMake) {
  TInternalMethodEntry* e = FindInternalMethod(AName);
  if (e == nullptr) ZaroException("It's impossible!");
  e->Make = AMake;
}

bool TZaroCompiler::IsInternalMethod(std::string_view AName) const { return FindInternalMethod(AName) != nullptr; }

// Null stands both for a name outside the table and for an entry whose maker has not been set;
// IsInternalMethod tells the two apart.
TInternalMethodMaker TZaroCompiler::InternalMethodMaker(std::string_view AName) const {
  TInternalMethodEntry* e = FindInternalMethod(AName);
  return e ? e->Make : nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

TZaroCompiler::TZaroCompiler(TZaroTokenizerBase* ATokenizer, bool ManageTokenizer, TZaroCodeEmitter* AEmitter,
                             bool ManageEmitter)
    : TZaroCompilerBase(AEmitter, ManageEmitter),
      FInput(Options, Options_PackRecords, HasHintDefine),
      FParser(this, FInput),
      FRunState(*this) {
  FDelayedTree = new TZaroTree_DelayedStatementList(this, nullptr);
  FINALIZEVALUE = &FinalizeTypedValue;
  FInput.FreeTokenizer = ManageTokenizer;
  FInput.Sender = this;
  FInput.OnHasDeclaration = [this](const std::string& Name) { return HasDeclaration(Name, StackInfo, false, true); };
  try {
    SetTokenizer(ATokenizer);
    Reset(false);
    StartImporting();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the tree made above
    // has to be deleted here.
    delete FDelayedTree;
    FDelayedTree = nullptr;
    throw;
  }
}

TZaroCompiler::~TZaroCompiler() {
  LoadedUnits.clear();
  FRunState.ChainClear();
  for (int64_t h : DllHandles)
    if (OnUnloadLibrary) OnUnloadLibrary(h);
  DllHandles.clear();
  for (THostObjectRec* r : HostObjects) delete r;
  HostObjects.clear();
  try {
    EndImporting();
  } catch (...) {
  }
  SetTokenizer(nullptr);
  FreeTrees();
  // With FreeTree off the delayed tree is left alive, as FreeTrees does with the main tree, and
  // only the pointer is dropped.
  if (FreeTree) delete FDelayedTree;
  FDelayedTree = nullptr;
  FTreeMethodMap.clear();
  FOuterOverloadCopies.clear();
  FForwardDecls.clear();
  TZaroCompiler::Clear();
  // The unit types share the global list; it is empty by now.
  for (TNamespaceRec* r : Namespaces) {
    delete r->Instance;
    delete r;
  }
  Namespaces.clear();
}

void TZaroCompiler::FreeTrees() {
  if (FreeTree) delete FTree;
  FTree = nullptr;
}

void TZaroCompiler::Clear() {
  TZaroCompilerBase::Clear();
  // Numbering starts over: after a Clear, the first two types given to SetUniqueTypeID get 35 and
  // 36.
  FTypeID = 35;
}

// Only the define list is taken from the fresh state; the other directive settings stay as they
// are.
void TZaroCompiler::ResetDefinesFromBase() {
  TDirectiveState s = FInput.Directives.GetState();
  s.Defines = FInput.Directives.FreshState().Defines;
  FInput.Directives.SetState(s);
}

// With KeepUnits the names in LoadedUnits survive, so that Compile can run their uses again once
// the base definitions are rebuilt. FTreeMethodMap holds plain pointers to nodes, so it is cleared
// together with the delayed tree.
void TZaroCompiler::Reset(bool KeepUnits) {
  // The parked script context comes back first, so that the frames closed
  // below are the script's own.
  EndImporting();
  TZaroCompilerBase::Reset(KeepUnits);
  if (!KeepUnits) LoadedUnits.clear();
  Options = FBaseOptions;
  Options_PackRecords = FBaseOptions_PackRecords;
  FInput.ResetStack();
  FreeTrees();
  if (FDelayedTree != nullptr) FDelayedTree->Clean();
  FTreeMethodMap.clear();
  FOuterOverloadCopies.clear();
  FForwardDecls.clear();
  FInput.Directives.Reset();
}

void TZaroCompiler::AddBaseDefine(std::string_view Define) { FInput.Directives.AddBaseDefine(Define); }

void TZaroCompiler::SetBaseDefines(const TDefineList& Defines) {
  FInput.Directives.SetBaseDefines(Defines);
  Reset(false);
}

void TZaroCompiler::InitBaseDefinitions() { AddBaseDefinitions(this); }

void TZaroCompiler::SetUniqueTypeID(TZaroType* Typ) {
  if (Typ == nullptr) return;
  Typ->TypeId = FTypeID;
  ++FTypeID;
}

const TDocPos* TZaroCompiler::GetPDocPos() {
  // The pointer leads to one shared member, so the next call overwrites the position an earlier
  // caller still holds; copy it to keep it.
  __tmp = GetDocPos();
  return &__tmp;
}

TZaroTree_Method* TZaroCompiler::TreeMethod(const TZaroGlobalVar* AMethod) const {
  auto found = FTreeMethodMap.find(AMethod);
  return found != FTreeMethodMap.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Temporary tokenizer states

TTempTokenizerState* TZaroCompiler::GetTempTokenizerState(TZaroTokenizerBase* ATokenizer, bool ResetState) {
  if (FInput.TokenizerIndex() < 0) FInput.ExchangeSlot(0, FInput.TokenizerAt(0));
  TTempTokenizerState* result = nullptr;
  TZaroTokenizerBase* slot0 = FInput.TokenizerAt(0);
  bool nothing = false;
  // While importing, a slot that is empty or whose next token is the end or a semicolon holds
  // nothing to go back to. No record is made then, and the null result makes ResetTokenizerState
  // restore nothing.
  if (GetImporting()) {
    if (slot0 == nullptr) {
      nothing = true;
    } else {
      EParserToken t = slot0->PeekNoJunk();
      nothing = t == tk_NULL || t == tk_sym_SemiColon;
    }
  }
  if (!nothing) {
    result = new TTempTokenizerState;
    result->OldStackInfo = StackInfo;
    result->OldTokenizer = slot0;
    result->OldTokenizerIndex = FInput.TokenizerIndex();
    result->OldState = GetState();
  }
  FInput.SetTokenizerIndex(0);
  // The record (or the importing context) keeps the slot's tokenizer.
  FInput.ExchangeSlot(0, nullptr);
  SetTokenizer(ATokenizer);
  // A reset state keeps the current script's directives, options and frame away from the new text.
  // Without it the text is parsed inside the current frame, which EmitCode relies on.
  if (ResetState) {
    FInput.Directives.SetState(FInput.Directives.FreshState());
    StackInfo = nullptr;
    Options = FBaseOptions;
    Options_PackRecords = FBaseOptions_PackRecords;
  }
  if (StackInfo == nullptr) StackInfo = EMPTYSTACKINFO;
  return result;
}

TTempTokenizerState* TZaroCompiler::GetTempTokenizerState(const std::string& AStr, const std::string& AFileName,
                                                          bool ResetState) {
  auto* t = new TZaroTokenizerString(AStr, AFileName);
  t->SetOptions(Options);
  try {
    return GetTempTokenizerState(t, ResetState);
  } catch (...) {
    // Only a tokenizer that never reached a slot is still ours.
    bool stored = false;
    for (int32_t i = 0; i < FInput.SlotCount(); ++i) stored = stored || FInput.TokenizerAt(i) == t;
    if (!stored) delete t;
    throw;
  }
}

void TZaroCompiler::ResetTokenizerState(TTempTokenizerState* State, bool DoFreeState) {
  if (State != nullptr) {
    // The exchange leaves the temporary tokenizer in the record, so FreeTempTokenizerState
    // releases that one and not the one just put back. With DoFreeState false, the record goes on
    // holding it.
    State->OldTokenizer = FInput.ExchangeSlot(0, State->OldTokenizer);
    FInput.SetTokenizerIndex(State->OldTokenizerIndex);
    StackInfo = State->OldStackInfo;
    SetState(*State->OldState);
  }
  if (DoFreeState) FreeTempTokenizerState(State);
}

void TZaroCompiler::FreeTempTokenizerState(TTempTokenizerState* State) {
  // Without a record nothing names the temporary tokenizer, so while importing it is taken out of
  // slot 0 and released here.
  if (State == nullptr) {
    if (GetImporting() && FInput.TokenizerAt(0) != nullptr) {
      TZaroTokenizerBase* t = FInput.ExchangeSlot(0, nullptr);
      DecTokenizerLock(t, true);
    }
    return;
  }
  DecTokenizerLock(State->OldTokenizer, true);
  FreeState(std::move(State->OldState));
  delete State;
}

void TZaroCompiler::StartImporting() {
  if (!GetImporting()) FImporting = GetTempTokenizerState(nullptr, true);
}

void TZaroCompiler::EndImporting() {
  if (!GetImporting()) return;
  TTempTokenizerState* s = FImporting;
  // Cleared before the restore, so that a restore that throws cannot leave FImporting pointing at
  // a used record.
  FImporting = nullptr;
  ResetTokenizerState(s, true);
}

void TZaroCompiler::SetImporting(bool Import) {
  if (Import)
    StartImporting();
  else
    EndImporting();
}

void TZaroCompiler::WithTempText(const std::string& AText, const std::string& AFileName,
                                 const std::function<void()>& Parse) {
  TTempTokenizerState* state = GetTempTokenizerState(AText, AFileName, true);
  try {
    Parse();
  } catch (...) {
    // The error from Parse is the one to report, so a second error while restoring is dropped.
    // After a successful parse, a failed restore does reach the caller.
    try {
      ResetTokenizerState(state, true);
    } catch (...) {
    }
    throw;
  }
  ResetTokenizerState(state, true);
}

// ---------------------------------------------------------------------------
// Pipeline

bool TZaroCompiler::Compile(bool KeepUnits) {
  ARRAYSETLENGTH = 0;
  try {
    Reset(KeepUnits);
    InitBaseDefinitions();
    IncStackInfo(true);
    // The names are swapped out first, which leaves LoadedUnits empty while OnHandleUses handles
    // each unit again. Without a handler the kept names are dropped.
    if (KeepUnits) {
      std::vector<std::string> units;
      units.swap(LoadedUnits);
      if (OnHandleUses)
        for (const std::string& u : units) OnHandleUses(this, ZaroCase(u));
    }
    for (std::size_t i = 0; i < HostObjects.size(); ++i) {
      THostObjectRec* r = HostObjects[i];
      AddGlobalVar(r->TypeName, r->Callback, r->VarName);
    }
    // A host that looks at the tree after the parse gets all of it.
    FMainStream.Arm(AfterParsing.Count() == 0);
    // An error of a constant's evaluation that no declaration placed (a
    // division by zero in a bound or a default value) is placed where the
    // parse stands.
    try {
      FTree = ParseFile();
    } catch (const EInterror& e) {
      ZaroException(e.Message(), GetDocPos());
    } catch (const EMathError& e) {
      ZaroException(e.Message(), GetDocPos());
    }
    // A missing main tree is accepted as long as GlobalCount finds at least one delayed entry;
    // only with neither is the source reported as empty.
    if (FTree == nullptr && FDelayedTree->GlobalCount(false) < 1)
      ZaroException("Pascal source expected but \"end of file\" found");
    if (EngineKeepsPositions() && HasHintDefine) GiveGlobalHints();
    AfterParsing.Notify(this);
    int32_t offset = -1;
    if (FMainStream.Started()) {
      // The code up to the main block's streamed part is written.
      FMainStream.Finish();
    } else {
      // Delayed code not marked for after the compilation goes in ahead of the main tree. A
      // streamed main block skips both steps, since they would emit its code a second time.
      FDelayedTree->Compile(offset, false, ldfAll).Spill(1);
      if (FTree != nullptr) {
        offset = -1;
        FTree->Compile(offset).Spill(1);
      }
    }
    FMainStream.Disarm();
    offset = -1;
    // The late delayed code is split by the end of the main frame: statements are compiled while
    // that frame is still open, methods once DecStackInfo has closed it. Each pass starts with its
    // own offset of -1.
    FDelayedTree->Compile(offset, true, ldfStatements).Spill(1);
    if (StackInfo != nullptr) StackInfo->FullDisposal = Options.Contains(lcoFullDisposal);
    DecStackInfo(false, true, true);
    offset = -1;
    FDelayedTree->Compile(offset, true, ldfMethods).Spill(1);
    SkipNeedlessHolds();
    DropHoldRegions(0);
    offset = -1;
    Emitter()->_Op(ocNone, offset, nullptr);
    // ARRAYSETLENGTH keeps the 0 set at the start of Compile until all code is emitted, so a
    // failed compile leaves no position into discarded code behind.
    ARRAYSETLENGTH = CoreArraySetLengthPos(this);
    ARRAYSETLENGTHNOW = &ArraySetLengthNow;
    return true;
  } catch (...) {
    FMainStream.Disarm();
    // This also forgets the units that KeepUnits asked to keep, so the next compile starts without
    // them.
    Reset(false);
    throw;
  }
}

void TZaroCompiler::GiveGlobalHints() {
  struct THinted {
    TZaroGlobalVar* Var;
    TDocPos Pos;
    std::size_t File;
  };
  std::vector<THinted> hinted;
  std::vector<TDocFileName> files;
  TZaroDeclArray ds = GlobalDeclarations->GetByClass(TZaroGlobalVar::ClassType(), bFalse, false);
  // In declaration order (the list keeps its members by address), so the
  // files come in the order their variables were declared.
  std::sort(ds.begin(), ds.end(), [](const TZaroDeclaration* A, const TZaroDeclaration* B) { return B->DeclaredAfter(A); });
  for (TZaroDeclaration* d : ds) {
    auto* v = static_cast<TZaroGlobalVar*>(d);
    // A hint needs a variable the user could have meant to use: names that are empty or begin with
    // "!", variables that cannot be written and those without a source position (line and column
    // both 0) are passed over below.
    if (v->Used != duFalse) continue;
    const std::string& n = v->Name();
    if (n.empty() || n[0] == '!') continue;
    if (!v->GetWriteable()) continue;
    TDocPos p = v->GetDocPos();
    if (p.Line == 0 && p.Col == 0) continue;
    std::size_t file = 0;
    while (file < files.size() && !(files[file] == p.FileName)) ++file;
    if (file == files.size()) files.push_back(p.FileName);
    hinted.push_back({v, p, file});
  }
  // The hints follow the source: each file's variables by line and column,
  // the files in the order they were met.
  std::stable_sort(hinted.begin(), hinted.end(), [](const THinted& A, const THinted& B) {
    if (A.File != B.File) return A.File < B.File;
    if (A.Pos.Line != B.Pos.Line) return A.Pos.Line < B.Pos.Line;
    return A.Pos.Col < B.Pos.Col;
  });
  for (const THinted& h : hinted) Hint("Variable \"%s\" not used", {h.Var->Name()}, h.Pos);
}

// A routine that is used must have something to run. Routines never used are let through, so a
// forward declaration that nothing uses is no error.
void TZaroCompiler::CheckRoutineBodies() {
  auto check = [](TZaroGlobalVar* V) {
    auto* type = V->VarType != nullptr ? DeclAs<TZaroType_Method>(V->VarType) : nullptr;
    if (type == nullptr || V->Ptr() == nullptr || V->Used == duFalse) return;
    // A routine's value starts with its code position or native address
    // (a method of an object adds its object word).
    uint64_t code = 0;
    // The word is copied out instead of read through a cast pointer, so the value needs no
    // particular alignment.
    std::memcpy(&code, V->Ptr(), sizeof code);
    if (type->BaseType() == ltScriptMethod && code == static_cast<uint64_t>(ENDJUMP))
      ZaroExceptionFmt("Forwarded declaration \"%s\" not resolved", {V->Name()}, V->GetDocPos());
    if (type->BaseType() == ltImportedMethod && code == 0)
      ZaroExceptionFmt("Routine \"%s\" has no native code", {V->Name()}, V->GetDocPos());
  };
  for (TZaroDeclaration* d : GlobalDeclarations->GetByClass(TZaroGlobalVar::ClassType(), bFalse, false)) {
    auto* v = static_cast<TZaroGlobalVar*>(d);
    // For an overload set the members are checked, each by its own use flag, instead of the
    // variable that holds the set.
    if (auto* set = v->VarType != nullptr ? DeclAs<TZaroType_OverloadedMethod>(v->VarType) : nullptr) {
      for (int32_t i = 0; i < set->MemberCount(); ++i)
        if (TZaroGlobalVar* m = set->Member(i)) check(m);
    } else {
      check(v);
    }
  }
}

TZaroTree_Base* TZaroCompiler::ParseFile() {
  // The script starts from the base defines alone, whatever the base definitions or reloaded units
  // have defined by now.
  ResetDefinesFromBase();
  TZaroTree_Base* result = nullptr;
  try {
    Next();
    if (Tok() == tk_kw_Program) {
      Expect(tk_Identifier, true, true);
      while (Tok() == tk_Identifier || Tok() == tk_op_Dot || Tok() == tk_typ_Integer) Next();
      if (TokString() == "(") {
        // A parameter list: skipped unread up to the semicolon.
        TZaroTokenizerBase* t = GetTokenizer();
        while (t != nullptr && t->Tok() != tk_sym_SemiColon && t->Tok() != tk_NULL) t->Next();
      }
      // The current token should be the semicolon that ends the header, so a uses clause is looked
      // for one token ahead, and the loop's Next then steps onto it.
      if (Peek() == tk_kw_Uses) {
        while (Next() == tk_kw_Uses) ParseUsesBlock();
      } else {
        ParseExpressionEnd(tk_sym_SemiColon, false, true);
      }
    } else if (Tok() == tk_kw_Uses) {
      do {
        ParseUsesBlock();
      } while (Next() == tk_kw_Uses);
    }
    result = ParseBlockList(false);
    CheckAfterCompile();
  } catch (...) {
    // The result is set only once ParseBlockList has returned, so this frees the tree when
    // CheckAfterCompile throws; before that it deletes null.
    delete result;
    throw;
  }
  return result;
}

// Compiles a piece of source text in the middle of other code. The text is parsed in the current
// state and its tree is freed as soon as the code is written, so nothing of it joins the script's
// own tree.
void TZaroCompiler::EmitCode(const std::string& ACode, int32_t& Offset, const TDocPos* Pos) {
  std::string name;
  // The tokenizer is given only the address of pos, so this copy has to outlive the parse and
  // stands outside the try block.
  TDocPos pos;
  if (Pos != nullptr) {
    pos = *Pos;
    name = Pos->FileName.str();
  } else {
    name = "!EmitCode";
    if (TZaroTokenizerBase* t = GetTokenizer()) name += "::" + t->FileName().str();
  }
  TTempTokenizerState* state = GetTempTokenizerState(ACode, name, false);
  try {
    if (Pos != nullptr) GetTokenizer()->OverridePos = &pos;
    std::unique_ptr<TZaroTree_StatementList> list(ParseStatementList());
    if (list) list->Compile(Offset).Spill(1);
  } catch (...) {
    try {
      ResetTokenizerState(state, true);
    } catch (...) {
    }
    throw;
  }
  ResetTokenizerState(state, true);
}

TZaroTree_Base* TZaroCompiler::AddDelayedExpression(TZaroTree_Base* Node, bool AfterCompilation, bool IsGlobal) {
  if (Node == nullptr || FDelayedTree == nullptr) return Node;
  // The list takes the node, while FTreeMethodMap keeps a second, plain pointer to a method's node
  // for TreeMethod and SetsResultFirst. A method queued twice maps to its later node.
  FDelayedTree->AddStatement(Node, AfterCompilation, IsGlobal);
  if (auto* m = FastCast<TZaroTree_Method>(Node))
    FTreeMethodMap.insert_or_assign(m->Method, m);
  return Node;
}

void TZaroCompiler::CheckAfterCompile() { FInput.Directives.CheckAfterCompile(); }

// Default(AVar): managed parts released, every byte of the value zeroed (a
// function's result temporary is shared by calls, and must not show what an
// earlier call left in it).
void TZaroCompiler::VarToDefault(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) {
  if (AVar.MemPos() == mpNone || !AVar.HasType()) return;
  auto* node = new TZaroTree_InternalMethod_Default(this, Pos);
  // The node never joins a tree, so the guard frees it on every way out, including a throw from
  // AddParam or Compile.
  std::unique_ptr<TZaroTree_InternalMethod_Default> guard(node);
  node->AddParam(new TZaroTree_ResVar(AVar.IncLock(1), this, Pos));
  // The node's assignment takes the argument's lock with it.
  (void)node->Compile(Offset);
}

namespace {

// Whether expression E may read variable R (or any enclosing routine's
// variable): true for every node kind not known to read only its children.
bool MayRead(TZaroTree_Base* E, const TZaroStackVar* R) {
  if (E == nullptr) return false;
  if (auto* v = FastCast<TZaroTree_ResVar>(E)) {
    const TZaroStackVar* sv = v->ResVar().StackVar();
    return sv == R || DeclAs<TZaroStackInheritedVar>(sv) != nullptr;
  }
  if (FastCast<TZaroTree_GlobalVar>(E) != nullptr) return false;
  // With H and G both global variables, H + G gives false; with R in place of H it gives true.
  if (auto* o = FastCast<TZaroTree_Operator>(E)) return MayRead(o->LeftNode(), R) || MayRead(o->Right(), R);
  if (auto* i = FastCast<TZaroTree_Invoke>(E)) {
    // A call is judged by its callee and arguments only. A callee that reads R from inside would
    // be a nested routine, which SetsResultFirst rules out beforehand.
    if (MayRead(i->Expr(), R) || MayRead(i->RealIdent(), R)) return true;
    for (TZaroTree_ExprBase* p : i->Params())
      if (MayRead(p, R)) return true;
    return false;
  }
  return true;
}

// Whether statement S assigns the whole of R before anything reads it, on
// every path through it: "R := E" with E not reading R, an if with an else
// whose condition does not read R and whose two branches do, or a block
// whose first statement does.
bool SetsWhole(TZaroTree_Base* S, const TZaroStackVar* R) {
  if (S == nullptr) return false;
  // The exact type is compared, so a class derived from the statement list, the if or the operator
  // falls through to false instead of being taken for its base.
  if (typeid(*S) == typeid(TZaroTree_StatementList)) {
    auto* list = static_cast<TZaroTree_StatementList*>(S);
    return list->Count() > 0 && SetsWhole(list->Statement(0), R);
  }
  if (typeid(*S) == typeid(TZaroTree_If)) {
    auto* i = static_cast<TZaroTree_If*>(S);
    // With globals H and G, an if whose branches are R := H and R := G can pass, while one without
    // an else fails because a null body gives false.
    return i->Condition() != nullptr && !MayRead(i->Condition(), R) && SetsWhole(i->Body(), R) &&
           SetsWhole(i->ElseBody(), R);
  }
  if (typeid(*S) == typeid(TZaroTree_Operator)) {
    auto* o = static_cast<TZaroTree_Operator*>(S);
    auto* left = FastCast<TZaroTree_ResVar>(o->LeftNode());
    if (o->OperatorType() != op_Assign || left == nullptr || o->Right() == nullptr) return false;
    // Offset 0 and the variable's own type together mean that the whole of R is written: a
    // record's second field has another offset, and its first field, although at offset 0, has
    // another type.
    const TResVar& l = left->ResVar();
    return l.StackVar() == R && l.VarPos.Offset == 0 && l.VarType == R->VarType &&
           !MayRead(o->Right(), R);
  }
  return false;
}

}  // namespace

// Only a body of one statement is looked at, and a routine with nested
// routines is never taken: they may read its result.
bool TZaroCompiler::SetsResultFirst(const TResVar& AMethod) {
  const TZaroGlobalVar* g = AMethod.GlobalVar();
  // Doubt is answered with false: a method that is not a global, has no tree in FTreeMethodMap yet
  // or has no frame is reported as not setting its result first.
  if (g == nullptr) return false;
  const auto it = FTreeMethodMap.find(g);
  if (it == FTreeMethodMap.end() || it->second == nullptr) return false;
  const TZaroTree_Method* m = it->second;
  TZaroStackInfo* frame = m->StackInfo();
  if (frame == nullptr || m->Statements() == nullptr || m->Statements()->Count() != 1) return false;
  const TZaroStackVar* result = nullptr;
  for (int32_t i = 0; i < frame->GetVarCount(); ++i)
    if (TZaroStackVar* v = frame->GetVar(i); v != nullptr && v->Name() == "Result") result = v;
  // A managed result keeps its reset: the temporary's old value is released
  // there, whatever the caller did with it.
  if (result == nullptr || result->VarType == nullptr || result->VarType->GetFinalization()) return false;
  if (FNestingFramesFor != FTreeMethodMap.size()) {
    FNestingFrames.clear();
    for (const auto& [method, tree] : FTreeMethodMap)
      if (tree != nullptr && tree->StackInfo() != nullptr) FNestingFrames.insert(tree->StackInfo()->Owner);
    FNestingFramesFor = FTreeMethodMap.size();
  }
  // FNestingFrames holds the frames that are the Owner of some queued method's frame, so finding
  // this routine's frame there means that it has a nested routine.
  if (FNestingFrames.contains(frame)) return false;
  return SetsWhole(m->Statements()->Statement(0), result);
}

void TZaroCompiler::FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) {
  TZaroCompilerBase::FinalizeVar(AVar, Offset, Pos);
}

// ---------------------------------------------------------------------------
// Checks

TZaroTree_ExprBase* TZaroCompiler::EnsureExpression(TZaroTree_ExprBase* Node) {
  // The qualified name picks the free function of the namespace; unqualified, the lookup would
  // find this member first. The same holds for EnsureTypeExpression.
  return vantrel::EnsureExpression(this, Node, GetDocPos());
}

TZaroTree_Base* TZaroCompiler::EnsureTypeExpression(TZaroTree_Base* Node) {
  return vantrel::EnsureTypeExpression(this, Node, GetDocPos());
}

// ---------------------------------------------------------------------------
// Parser entry points

void TZaroCompiler::NotAvailable(const char* AName) { ZaroExceptionFmt("%s is not available", {AName}); }

// The expression and statement parsers: parser_wiring.cpp.

}  // namespace vantrel
