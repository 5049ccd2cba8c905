/*
 * Keeps the variables and visible names of one routine frame. VarStack holds the variables as
 * storage, the inherited declaration collection holds them for name lookup, and WithStack holds
 * the open "with" records, which lookups search first, newest to oldest. A new variable joins
 * VarStack and is then declared, which is where duplicate and reserved names are refused.
 * Temporaries are unnamed and can be reused once their lock count drops to zero, and variables of
 * enclosing frames are represented by inherited ones. Two special frames at the end refuse
 * variables: one passes declarations on to a managing list, the other refuses those too.
 */
#include "engine/types/stack_info.h"

#include <string>
#include <typeinfo>

#include "engine/base/exceptions.h"
#include "engine/types/type_base.h"

namespace vantrel {

namespace {

[[noreturn]] void RaiseDuplicate(std::string_view AName) {
  ZaroExceptionFmt("Duplicate declaration \"%s\"", {AName});
}

// The bars make this a whole-name match, so a name that is only part of a reserved one passes. An
// unnamed temporary gives the key "||", so the reserved list must never contain two bars in a row.
bool IsReservedLocal(std::string_view AName) {
  std::string key = "|" + ZaroCase(AName) + "|";
  return ZARORESERVEDLOCALS.find(key) != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroStackInfo

TZaroStackInfo::TZaroStackInfo(bool AlwaysInitialize, bool ForceDisposal, TZaroStackInfo* AOwner, bool ManageVars)
    : TZaroDeclarationList(nullptr, false),
      VarStack(new TStackVarList(this)),
      WithStack(new TZaroList<TZaroWithDeclRec>(NULLWITHDECL, dupIgnore, false)),
      Owner(AOwner),
      FreeVars(ManageVars),
      CodePos(-1),
      ForceInitialization(AlwaysInitialize),
      FullDisposal(ForceDisposal) {}

TZaroStackInfo::~TZaroStackInfo() {
  // The declarations first: some may be gone already, and a variable freed
  // below would otherwise leave a dangling entry.
  TZaroStackInfo::Clear();
  // Runs from the end so that the remaining indexes stay good if a variable leaves the list as it
  // goes. Variables the frame does not own are detached, as they would otherwise point to the list
  // deleted below.
  for (int32_t i = VarStack->Count() - 1; i >= 0; --i) {
    TZaroStackVar* v = (*VarStack)[i];
    if (FreeVars)
      delete v;
    else
      v->SetStack(nullptr);
  }
  delete VarStack;
  delete WithStack;
  VarStack = nullptr;
  WithStack = nullptr;
}

// Without FreeDecls only the collection is emptied; VarStack and WithStack keep their entries.
void TZaroStackInfo::Clear() {
  if (FreeDecls) {
    Delete(TZaroVar::ClassType(), true);
    TZaroDeclarationList::Clear();
    return;
  }
  // A frame never links its declarations to itself, so there is nothing to
  // unlink: forget them without reading them.
  if (Collection() != nullptr) Collection()->Clear();
}

// Returns the index in the collection, or -1 for null. The same object twice, a name already
// visible and a reserved name all raise. Open "with" records count as visible: inside a "with" on
// a record that has a field X, declaring a variable X is a duplicate. Unnamed declarations skip
// the name lookup, which lets many temporaries coexist.
int32_t TZaroStackInfo::addDeclaration(TZaroDeclaration* ADecl) {
  if (ADecl == nullptr) return -1;
  if (Collection()->IndexOf(ADecl) >= 0) RaiseDuplicate(ADecl->Name());
  if (!ADecl->Name().empty() && HasDeclaration(ADecl->Name(), bTrue, true)) RaiseDuplicate(ADecl->Name());
  if (IsReservedLocal(ADecl->Name())) RaiseDuplicate(ADecl->Name());
  return Collection()->Add(ADecl);
}

TZaroStackVar* TZaroStackInfo::GetVar(int32_t Index) const { return VarStack->GetItem(Index); }
int32_t TZaroStackInfo::GetVarCount() const { return VarStack->Count(); }

// A plain sum with no padding between variables. The two methods below split it by class:
// parameters of 4 and 8 bytes plus a local of 2 give 14 here, 12 and 2 there.
int64_t TZaroStackInfo::GetTotalSize() const {
  int64_t n = 0;
  for (TZaroStackVar* v : VarStack->Items()) n += v->GetSize();
  return n;
}

int64_t TZaroStackInfo::GetTotalParamSize() const {
  int64_t n = 0;
  for (TZaroStackVar* v : VarStack->Items())
    if (DeclAs<TZaroParameterVar>(v) != nullptr) n += v->GetSize();
  return n;
}

int64_t TZaroStackInfo::GetTotalNoParamSize() const {
  int64_t n = 0;
  for (TZaroStackVar* v : VarStack->Items())
    if (DeclAs<TZaroParameterVar>(v) == nullptr) n += v->GetSize();
  return n;
}

// The forced flag answers before any variable is asked, so even an empty frame can report true.
bool TZaroStackInfo::GetInitialization() const {
  if (ForceInitialization) return true;
  for (TZaroStackVar* v : VarStack->Items())
    if (v->GetInitialization()) return true;
  return false;
}

// ForceInitialization has no say here; an empty frame reports false.
bool TZaroStackInfo::GetFinalization() const {
  for (TZaroStackVar* v : VarStack->Items())
    if (v->GetFinalization()) return true;
  return false;
}

TZaroDeclaration* TZaroStackInfo::GetDeclaration(std::string_view AName, TInitBool CheckParent, bool CheckWith) {
  return GetDeclaration(AName, TFoldedName(AName), CheckParent, CheckWith);
}

TZaroDeclaration* TZaroStackInfo::GetDeclaration(std::string_view AName, const TFoldedName& Folded,
                                                 TInitBool CheckParent, bool CheckWith) {
  if (CheckWith) {
    // Backwards, so the innermost "with" hides the outer ones, and all of them hide the frame's
    // own declarations. Each hit allocates a new TZaroWithDeclaration, so use HasDeclaration when
    // only the existence of a name matters.
    for (int32_t i = WithStack->Count() - 1; i >= 0; --i) {
      const TZaroWithDeclRec& w = (*WithStack)[i];
      if (w.WithType != nullptr && w.WithType->HasChild(AName)) return new TZaroWithDeclaration(w);
    }
  }
  bool duplicate = false;
  TZaroDeclaration* d = GetFirstByFoldedName(Folded.Text(), Folded.Hash(), CheckParent, duplicate);
  // An ambiguous name raises instead of quietly yielding the first match.
  if (duplicate) RaiseDuplicate(AName);
  return d;
}

// Searches in the same order as GetDeclaration but creates no object for a "with" hit.
bool TZaroStackInfo::HasDeclaration(std::string_view AName, TInitBool CheckParent, bool CheckWith) {
  if (CheckWith) {
    for (int32_t i = WithStack->Count() - 1; i >= 0; --i) {
      const TZaroWithDeclRec& w = (*WithStack)[i];
      if (w.WithType != nullptr && w.WithType->HasChild(AName)) return true;
    }
  }
  return HasSubDeclaration(AName, CheckParent);
}

bool TZaroStackInfo::HasDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent, bool CheckWith) {
  if (CheckWith) {
    for (int32_t i = WithStack->Count() - 1; i >= 0; --i) {
      const TZaroWithDeclRec& w = (*WithStack)[i];
      if (w.WithType != nullptr && w.WithType->HasChild(ADecl)) return true;
    }
  }
  return HasSubDeclaration(ADecl, CheckParent);
}

// Reuses the first unlocked temporary of an equal type, or adds a new one. ALock is added to its
// lock count, and while that is above zero no other call can receive the variable; with 0 a reused
// temporary stays open to the next call.
TZaroStackTempVar* TZaroStackInfo::GetTempVar(TZaroType* AVarType, int32_t ALock) {
  if (AVarType == nullptr) return nullptr;
  TZaroStackTempVar* temp = nullptr;
  for (TZaroStackVar* v : VarStack->Items()) {
    auto* t = DeclAs<TZaroStackTempVar>(v);
    if (t == nullptr || t->Lock() > 0 || t->VarType == nullptr || !t->VarType->Equals(AVarType, true)) continue;
    // A released temporary still holds its last value until it is reused
    // by a node of its own kind (which releases that value first) or the
    // frame ends: it keeps its class, so that a managed value (an array
    // whose type poses as a pointer while it is indexed, say) is never
    // overwritten raw or left out of the frame's finalisation.
    if (typeid(*t->VarType) != typeid(*AVarType)) continue;
    temp = t;
    // Equal types can still be distinct objects, so the variable takes the requested one. The
    // constant mark may be left from its previous use.
    temp->VarType = AVarType;
    temp->SetConstant(false);
    break;
  }
  // The cast holds because AddVar creates a TZaroStackTempVar whenever the name is empty.
  if (temp == nullptr) temp = static_cast<TZaroStackTempVar*>(AddVar(AVarType, ""));
  temp->IncLock(ALock);
  return temp;
}

TZaroStackVar* TZaroStackInfo::AddVar(TZaroStackVar* AStackVar) {
  if (AStackVar == nullptr) return nullptr;
  // Joining comes before declaring, so when addDeclaration raises, the variable is already in
  // VarStack and the destructor frees it if FreeVars is set. AddNewVar relies on this order to
  // tell who owns it.
  AStackVar->SetStack(VarStack);
  addDeclaration(AStackVar);
  return AStackVar;
}

// Takes over a variable just created by its caller. After a failure it deletes only one that never
// joined, since deleting a joined one would leave VarStack with a dangling pointer.
TZaroStackVar* TZaroStackInfo::AddNewVar(TZaroStackVar* AVar) {
  try {
    return AddVar(AVar);
  } catch (...) {
    // A variable that joined VarStack stays there (the frame's storage);
    // one that never got there has no owner.
    if (AVar->Stack() != VarStack) delete AVar;
    throw;
  }
}

TZaroStackVar* TZaroStackInfo::AddVar(TZaroType* AVarType, std::string_view AName) {
  TZaroStackVar* v;
  // The class chosen here decides reuse: GetTempVar considers only TZaroStackTempVar, so a named
  // variable is never handed out again.
  if (AName.empty())
    v = new TZaroStackTempVar(AVarType, nullptr, AName, nullptr, nullptr);
  else
    v = new TZaroStackVar(AVarType, nullptr, AName, nullptr, nullptr);
  return AddNewVar(v);
}

TZaroStackVar* TZaroStackInfo::AddVar(EZaroParameterType AParType, TZaroType* AVarType, std::string_view AName,
                                      bool AIgnoreUsed) {
  auto* v = new TZaroParameterVar(AParType, AVarType, nullptr, AName, AVarType ? &AVarType->_DocPos : nullptr,
                                  nullptr);
  if (AIgnoreUsed) v->Used = duIgnore;
  return AddNewVar(v);
}

// Self passes through the same name checks as other parameters, so the reserved list must not
// contain it.
TZaroStackVar* TZaroStackInfo::AddSelfVar(EZaroParameterType AParType, TZaroType* AVarType) {
  TZaroStackVar* v = AddVar(AParType, AVarType, "Self", false);
  v->Used = duIgnore;
  return v;
}

TZaroStackVar* TZaroStackInfo::InheritVar(TZaroStackVar* AStackVar) {
  return AddNewVar(new TZaroStackInheritedVar(AStackVar, nullptr, nullptr));
}

TZaroStackVar* TZaroStackInfo::GetInheritedVar(TZaroStackVar* AStackVar) {
  if (AStackVar == nullptr) return nullptr;
  if (AStackVar->Stack() == VarStack) return AStackVar;
  // An inherited variable stands for the outermost variable behind it: a
  // frame further in (a routine two levels in calling itself or a sibling,
  // whose implicit parameters name the enclosing routine's inherited
  // variables) holds that outermost variable too.
  TZaroStackVar* root = AStackVar;
  if (auto* ih = DeclAs<TZaroStackInheritedVar>(AStackVar); ih != nullptr && ih->Parent() != nullptr) root = ih->Parent();
  for (TZaroStackVar* v : VarStack->Items())
    if (auto* iv = DeclAs<TZaroStackInheritedVar>(v); iv != nullptr && (iv->Parent() == AStackVar || iv->Parent() == root))
      return iv;
  return nullptr;
}

int32_t TZaroStackInfo::AddWith(const TZaroWithDeclRec& AWith) {
  // An open "with" changes what a name resolves to, so it is noted as a declaration change
  // although nothing is declared.
  TDeclChanges::Note();
  return WithStack->Add(AWith);
}

// Closes the newest records first: with three open, a count of 2 leaves the oldest. A count beyond
// the number open just empties the list.
void TZaroStackInfo::DelWith(int32_t ACount) {
  TDeclChanges::Note();
  for (int32_t i = 0; i < ACount && WithStack->Count() > 0; ++i) WithStack->Delete(WithStack->Count() - 1);
}

// ---------------------------------------------------------------------------
// TZaroDeclStack, TZaroEmptyStack

TZaroDeclStack::TZaroDeclStack(TZaroManagingDeclaration* AList, TZaroStackInfo* AOwner)
    : TZaroStackInfo(false, false, AOwner, false), ManagingList(AList) {
  // Lookups reach the managed declarations through Parent, as this frame's own collection receives
  // none: addDeclaration sends them to the managing list.
  Parent = AList ? AList->ManagedDeclarations() : nullptr;
  TDeclChanges::Note();
}

int32_t TZaroDeclStack::addDeclaration(TZaroDeclaration* ADecl) {
  if (ManagingList == nullptr) ZaroException("It's impossible!");
  return ManagingList->addSubDeclaration(ADecl);
}

TZaroStackVar* TZaroDeclStack::AddVar(TZaroStackVar*) { ZaroException("It's impossible!"); }

// This frame can hold nothing at all: unlike TZaroDeclStack it has no list to pass declarations
// to, and it refuses "with" records as well.
int32_t TZaroEmptyStack::addDeclaration(TZaroDeclaration*) { ZaroException("It's impossible!"); }
TZaroStackVar* TZaroEmptyStack::AddVar(TZaroStackVar*) { ZaroException("It's impossible!"); }
int32_t TZaroEmptyStack::AddWith(const TZaroWithDeclRec&) { ZaroException("It's impossible!"); }

}  // namespace vantrel
