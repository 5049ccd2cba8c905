/*
 * Holds the working state of one compiler: its declaration lists, constants, frames and emitter.
 * Entering a frame emits placeholder instructions, and leaving it overwrites or deletes them once
 * the sizes are known, so frames must be left in reverse order. Names resolve from the current
 * frame outwards, then through the global list, then the base types. Constants and helper types go
 * into a managed list that Clear empties, which also voids the caches pointing into it. Calls
 * noted while compiling later decide which hold regions the emitted code may jump over.
 */
#include "engine/types/compiler_base.h"

#include <atomic>

#include <memory>

#include "engine/base/tokens.h"
#include "engine/vm/opcodes.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/var_ref_map.h"

namespace vantrel {

namespace {

// The frame stands for no frame at all.
bool NoFrame(const TZaroStackInfo* S) { return S == nullptr || S == EMPTYSTACKINFO; }

// Byte equality of two short texts (names and literals) without a library
// call.
bool SameText(const std::string& A, std::string_view B) {
  // Exact and case-sensitive, unlike the lookup of declarations; equal lengths are settled first,
  // so the loop stays inside both texts.
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < B.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// The declarations a compile makes for its own use and frees at its end
// (constants, labels, the types of values): kept in the order they come.
// Sorted by address, a declaration the heap placed below others moved all of
// those: a literal of many rows, whose constants reuse the memory of the
// folded nodes, took time quadratic in its size.  A member is one linked
// here (taken out it is unlinked), so joining needs no search; one leaves
// by a search from the last, where the declarations made last stand.
class TManagedDeclarations final : public TZaroDeclarationList {
 public:
  TManagedDeclarations() : TZaroDeclarationList(new TZaroDeclCollection(nullptr, dupAccept, false), true) {}

  int32_t addDeclaration(TZaroDeclaration* D) override {
    // The link in the declaration itself replaces a duplicate search: one that already belongs to
    // this list is turned away with -1.
    if (FList == nullptr || D == nullptr || D->DeclarationList() == this) return -1;
    const int32_t r = FList->Add(D);
    if (D->DeclarationList() != nullptr)
      D->SetList(this);
    else
      LinkDirect(D, this);
    return r;
  }

  using TZaroDeclarationList::Delete;
  void Delete(TZaroDeclaration* D, bool DoFree) override {
    if (FList == nullptr || D == nullptr) return;
    for (int32_t i = FList->Count(); i-- > 0;)
      if ((*FList)[i] == D) {
        Delete(i, DoFree);
        return;
      }
  }
};

}  // namespace

TZaroCompilerBase::TZaroCompilerBase(TZaroCodeEmitter* AEmitter, bool ManageEmitter)
    : GlobalDeclarations(new TZaroDeclarationList(nullptr, true)),
      ManagedDeclarations(new TManagedDeclarations()),
      // An emitter the compiler makes itself is always its own to free.
      FreeEmitter(ManageEmitter || AEmitter == nullptr),
      FEmitter(AEmitter ? AEmitter : new TZaroCodeEmitter()) {
  // Most names are looked up here: the global scope keeps a name index.
  GlobalDeclarations->Collection()->EnableNameIndex();
  LOADBASETYPES(BaseTypes, this);
  FGeneration = NewGeneration();
}

// Numbers start at 1 and are shared by all compilers of the process, so two compilers, or one
// before and after Clear, do not get the same number. Relaxed order suffices because just the
// uniqueness of the number matters, not its order against other memory.
uint64_t TZaroCompilerBase::NewGeneration() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Clear comes first because it still works with the emitter, both lists and the base types.
// SetEmitter(nullptr) then drops the hold regions and frees an owned emitter, and the lists and
// base types go last.
TZaroCompilerBase::~TZaroCompilerBase() {
  TZaroCompilerBase::Clear();
  TZaroCompilerBase::SetEmitter(nullptr);
  delete GlobalDeclarations;
  delete ManagedDeclarations;
  CLEARBASETYPES(BaseTypes, true);
}

void TZaroCompilerBase::Reset(bool) {
  Options = FBaseOptions;
  Options_PackRecords = FBaseOptions_PackRecords;
  if (FEmitter != nullptr) FEmitter->Reset();
  // Unwinds frames left open, for example by a failed compile, without emitting code. Each pass
  // makes the owner current, which ends the loop, and just the frame without an owner is freed
  // here.
  while (!NoFrame(StackInfo)) {
    int32_t offset = -1;
    bool outermost = NoFrame(StackInfo->Owner);
    DecStackInfo(offset, false, false, outermost, nullptr);
  }
  StackInfo = nullptr;
  RoutineResizes.clear();
  ResizesInRoutine = nullptr;
  HoldRegions.clear();
  ResizeScopeKeys.clear();
  PlaceHolds = {};
}

// Recorded in the current scope and in all scopes around it, so an outer routine also counts what
// is compiled inside it. Without a callee the scope is marked as resizing by itself, which needs
// no later look at other routines.
void TZaroCompilerBase::NoteResizingCall(const TZaroGlobalVar* Callee) {
  for (TRoutineResizes* r = ResizesInRoutine; r != nullptr; r = r->Outer) {
    if (Callee != nullptr)
      r->Calls.push_back(Callee);
    else
      r->Itself = true;
  }
}

void TZaroCompilerBase::NoteStringAssignment() {
  for (TRoutineResizes* r = ResizesInRoutine; r != nullptr; r = r->Outer) r->Strings = true;
}

const TZaroGlobalVar* TZaroCompilerBase::BeginResizeScope(TRoutineResizes*& Saved) {
  // The address of a fresh element serves as a unique key and is compared, not read as a variable.
  // The caller gets the previous scope in Saved and has to put it back as the current one when
  // this scope ends.
  const auto* key = reinterpret_cast<const TZaroGlobalVar*>(&ResizeScopeKeys.emplace_back());
  TRoutineResizes& scope = RoutineResizes[key];
  scope.Outer = ResizesInRoutine;
  Saved = ResizesInRoutine;
  ResizesInRoutine = &scope;
  return key;
}

std::size_t TZaroCompilerBase::OpenHoldRegion(const TZaroGlobalVar* Callee, int32_t& Offset, const TDocPos* Pos,
                                              bool Strings) {
  THoldRegion& r = HoldRegions.emplace_back();
  r.Callee = Callee;
  r.Strings = Strings;
  if (Pos != nullptr) r.Pos = *Pos;
  // The jump is emitted with distance 0 to learn where it ends, then rewritten in place to lead
  // just behind itself, so it has no effect yet. If it starts at 100 and the next instruction
  // would stand at 105, the distance becomes 5, counted from the start of the jump.
  // SkipNeedlessHolds may later stretch it over the region.
  const int32_t at = FEmitter->_JmpR(0, Offset, Pos);
  int32_t o = Offset;
  const int32_t after = FEmitter->CheckOffset(o, 0);
  o = at;
  FEmitter->_JmpR(static_cast<TCodeOffset>(after) - at, o, Pos);
  r.Jump = static_cast<TCodePos>(at);
  // The emitter receives the address of the field, not its value, so the region must keep its
  // place in memory until DropHoldRegions withdraws the pointer.
  FEmitter->addCodePointer(&r.Jump);
  return HoldRegions.size() - 1;
}

// Sets the end to the position behind the last instruction of the region. A region whose End is 0
// is left alone by SkipNeedlessHolds.
void TZaroCompilerBase::CloseHoldRegion(std::size_t Index, int32_t& Offset) {
  THoldRegion& r = HoldRegions[Index];
  int32_t o = Offset;
  r.End = static_cast<TCodePos>(FEmitter->CheckOffset(o, 0));
  FEmitter->addCodePointer(&r.End);
}

void TZaroCompilerBase::DropHoldRegions(std::size_t Count) {
  // Goes from the last region back and withdraws both code pointers before the element dies, or
  // the emitter would keep addresses of freed memory. Given an index returned by OpenHoldRegion,
  // it drops that region and those opened after it.
  while (HoldRegions.size() > Count) {
    FEmitter->deleteCodePointer(&HoldRegions.back().Jump);
    FEmitter->deleteCodePointer(&HoldRegions.back().End);
    HoldRegions.pop_back();
  }
}

void TZaroCompilerBase::SkipNeedlessHolds() {
  // A routine resizes when it does so itself, or calls one that does or
  // one compiled elsewhere; the rest (calls among themselves included) do
  // not.  It changes strings likewise, starting from its string
  // assignments as well.
  auto spread = [&](bool Strings) {
    std::unordered_map<const TZaroGlobalVar*, bool> may;
    for (const auto& [routine, what] : RoutineResizes) may[routine] = what.Itself || (Strings && what.Strings);
    // Repeats until a pass changes nothing, because the map yields routines in no useful order. If
    // A calls B, B calls C and C resizes, a walk in the order A, B, C marks B in the first pass, A
    // in the second, and the third finds nothing new. Flags only turn from false to true, so the
    // loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [routine, what] : RoutineResizes) {
        bool& r = may[routine];
        if (r) continue;
        for (const TZaroGlobalVar* callee : what.Calls) {
          auto it = may.find(callee);
          if (it == may.end() || it->second) {
            r = true;
            changed = true;
            break;
          }
        }
      }
    }
    return may;
  };
  const auto resizes = spread(false);
  const auto changesStrings = spread(true);
  for (THoldRegion& region : HoldRegions) {
    const auto& may = region.Strings ? changesStrings : resizes;
    auto it = may.find(region.Callee);
    // The hold code stays when the callee is not in the map, when it may resize (or change
    // strings, where the region asks for that), or when the region has no end.
    if (it == may.end() || it->second || region.End == 0) continue;
    int32_t o = static_cast<int32_t>(static_cast<uint32_t>(region.Jump));
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(region.End));
    // Rewrites the jump that so far led just behind itself. With Jump at 100 and End at 160 the
    // distance becomes 60, and the hold code in between is passed over.
    FEmitter->_JmpR(static_cast<TCodeOffset>(end) - o, o, &region.Pos);
  }
}

void TZaroCompilerBase::SetEmitter(TZaroCodeEmitter* AEmitter) {
  // The old emitter (freed or not) keeps no pointer into our hold regions.
  if (FEmitter != nullptr && FEmitter != AEmitter) DropHoldRegions(0);
  // FreeEmitter is not changed here, so a compiler that frees its emitter will also free the one
  // passed in. Passing the current emitter again frees nothing and just resets it.
  if (FreeEmitter && FEmitter != AEmitter) delete FEmitter;
  FEmitter = AEmitter;
  if (FEmitter != nullptr) FEmitter->Reset();
}

void TZaroCompilerBase::Clear() {
  CLEARBASETYPES(BaseTypes, false);
  // Variables go before the remaining declarations, while the types that describe them still exist
  // in either list.
  GlobalDeclarations->Delete(TZaroVar::ClassType(), true);
  ManagedDeclarations->Delete(TZaroVar::ClassType(), true);
  GlobalDeclarations->Clear();
  ManagedDeclarations->Clear();
  // These entries point at constants deleted above. The new generation does the same for the type
  // constants that GetTypeVar stored in the types themselves, since a type that outlives Clear
  // would otherwise hand out a freed one.
  FCachedDeclarations.clear();
  FLastConstant.Var = nullptr;
  FGeneration = NewGeneration();
  Reset(false);
}

void TZaroCompilerBase::VarToDefault(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) {
  FinalizeVar(AVar, Offset, Pos);
}

void TZaroCompilerBase::VarToDefault(const TResVar& AVar) {
  int32_t offset = -1;
  VarToDefault(AVar, offset, nullptr);
}

void TZaroCompilerBase::FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) {
  // An operand without a place or without a type needs no finalisation and emits nothing.
  if (AVar.MemPos() != mpNone && AVar.HasType()) AVar.VarType->Finalize(AVar, Offset, true, Pos);
}

void TZaroCompilerBase::FinalizeVar(const TResVar& AVar) {
  int32_t offset = -1;
  FinalizeVar(AVar, offset, nullptr);
}

// Moves the value of a temporary onto the evaluation stack and gives up one lock on the temporary.
// Operands that are not in a variable, or have no type, come back unchanged and keep their locks.
TResVar TZaroCompilerBase::PopVarToStack(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) {
  TResVar result = AVar;
  if (AVar.MemPos() != mpVar || !AVar.HasType()) return result;
  // Only direct temporaries move to the stack.
  if (AVar.VarPos.IsPointer || AVar.StackVar() == nullptr) ZaroException("It's impossible!");
  AVar.DecLock(1);
  int64_t size = AVar.VarType->GetSize();
  if (size > 0) {
    // The place inside the variable counts too: a variable at 32 with an operand offset of 8 is
    // read at 40. A type of size 0 emits nothing, and the result then still names the variable.
    int64_t at = AVar.StackVar()->GetOffset() + AVar.VarPos.Offset;
    FEmitter->_PopVarToStack(static_cast<TStackOffset>(size), static_cast<TVarStackOffset>(at), Offset, Pos);
    result.VarPos.SetStack(false);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Frames

TZaroStackInfo* TZaroCompilerBase::IncStackInfo(TZaroStackInfo* AStackInfo, int32_t& Offset, bool Emit,
                                                const TDocPos* Pos) {
  if (AStackInfo != nullptr && AStackInfo != EMPTYSTACKINFO) {
    // Entering the frame that is already current must not make it its own owner, which would turn
    // the chain into a ring. A new link changes what names resolve to, so it is noted and
    // remembered lookups lose their validity.
    if (AStackInfo != StackInfo) {
      AStackInfo->Owner = StackInfo;
      TDeclChanges::Note();
    }
    // The emitter's stack marks are saved in the frame and start again from zero, so the maximum
    // read in DecStackInfo belongs to this frame alone. DecStackInfo puts the saved marks back.
    AStackInfo->OldMaxStack = FEmitter->MaxStack();
    AStackInfo->OldStackPos = FEmitter->NewStack(0, 0);
    if (Emit) {
      struct TTracking {
        TZaroCodeEmitter* e;
        bool old;
        ~TTracking() { e->FullEmit = old; }
      } tracking{FEmitter, FEmitter->FullEmit};
      FEmitter->FullEmit = false;
      // Three placeholders in a fixed order: try, variable space, stack length. DecStackInfo finds
      // the second and third by adding instruction lengths to CodePos, so nothing may be emitted
      // between them and their order must not change.
      AStackInfo->CodePos = FEmitter->_IncTry(0, TRY_NOEXCEPT, Offset, Pos);
      FEmitter->_ExpandVar(0, Offset, Pos);
      FEmitter->_InitStackLen(0, Offset, Pos);
    }
  }
  StackInfo = AStackInfo;
  return AStackInfo;
}

TZaroStackInfo* TZaroCompilerBase::IncStackInfo(int32_t& Offset, bool Emit, const TDocPos* Pos) {
  auto* s = new TZaroStackInfo(Options.Contains(lcoAlwaysInitialize), Options.Contains(lcoFullDisposal), StackInfo,
                               true);
  try {
    return IncStackInfo(s, Offset, Emit, Pos);
  } catch (...) {
    // A frame that did not become current is referenced by no chain and is freed here; one that
    // did is left for DecStackInfo.
    if (StackInfo != s) delete s;
    throw;
  }
}

TZaroStackInfo* TZaroCompilerBase::IncStackInfo(bool Emit) {
  int32_t offset = -1;
  return IncStackInfo(offset, Emit, nullptr);
}

// Leaves the current frame and returns its owner, which becomes current, or nil when there is no
// frame. With Emit the placeholders of IncStackInfo get their final form; without it just the
// bookkeeping is undone.
TZaroStackInfo* TZaroCompilerBase::DecStackInfo(int32_t& Offset, bool InFunction, bool Emit, bool DoFree,
                                                const TDocPos* Pos) {
  TZaroStackInfo* s = StackInfo;
  if (NoFrame(s)) return nullptr;
  TZaroStackInfo* result = s->Owner;

  // A frame entered without placeholders has none to fill.
  if (Emit && s->CodePos >= 0 && FEmitter != nullptr) {
    const int32_t tryLen = static_cast<int32_t>(EngineInstructionLength(ocIncTry));
    const int32_t expandLen = static_cast<int32_t>(EngineInstructionLength(ocExpandVar));
    const int32_t initLen = static_cast<int32_t>(EngineInstructionLength(ocInitStackLen));
    const int32_t cp = s->CodePos;
    // If the try took 9 bytes and the expand 5, a frame opened at 200 would have its stack-length
    // placeholder at 214. Each deletion below moves initPos back by the length removed.
    int32_t initPos = cp + tryLen + expandLen;
    TCodeOffset tryJmp = 0;
    const int64_t total = s->GetTotalSize();
    const int64_t locals = s->GetTotalNoParamSize();

    // A frame opened by its own code must open all its storage even when
    // it holds only parameters, so the expand placeholder stays then.  A
    // routine's growth placeholder waits for the finalization code, which
    // may add temporaries to a frame that had no locals.
    const bool growLater = InFunction && locals <= 0;
    // A frame without any storage loses the expand first and the try after it. Deleting from the
    // back keeps cp valid for the second deletion; in the example above initPos goes from 214 to
    // 209 and then to 200.
    if (locals <= 0 && !InFunction && total <= 0) {
      FEmitter->Delete(cp + tryLen, expandLen, Offset);
      initPos -= expandLen;
    }
    if (total <= 0 && !InFunction) {
      FEmitter->Delete(cp, tryLen, Offset);
      initPos -= tryLen;
    } else {
      FEmitter->_DecTry(Offset, Pos);
      // Offset now stands behind the end of the protected block, where the finalisation code
      // begins. The try at cp is rewritten with that distance, and at moves on to the next
      // placeholder.
      tryJmp = Offset - cp;
      int32_t at = cp;
      FEmitter->_IncTry(tryJmp, TRY_NOEXCEPT, at, Pos);

      // The count is taken once, so temporaries that the finalisation code itself adds to the
      // frame are not finalised in turn.
      const int32_t count = s->GetVarCount();
      for (int32_t i = 0; i < count; ++i) {
        TZaroStackVar* v = s->GetVar(i);
        if (v == nullptr) continue;
        auto* pv = DeclAs<TZaroParameterVar>(v);
        // Under full disposal everything but by-reference parameters is finalised, as those stand
        // for a variable of the caller. Otherwise each variable says for itself whether it needs
        // it.
        bool needs = s->FullDisposal ? !(pv != nullptr && pv->IsByRef()) : v->GetFinalization();
        if (!needs) continue;
        FinalizeVar(TResVar::New(v), Offset, Pos);
        // Not scratch space for the finalisation of the later variables.
        if (auto* t = DeclAs<TZaroStackTempVar>(v)) t->SetLocked(true);
      }
      // Goes over the whole variable stack and not just the first count entries, so no temporary
      // stays locked after the loop above.
      for (TZaroStackVar* v : s->VarStack->Items())
        if (auto* t = DeclAs<TZaroStackTempVar>(v)) t->SetLocked(false);
      if (InFunction) {
        FEmitter->_DecCall_EndTry(Offset, Pos);
      } else {
        FEmitter->_PopVar(Offset, Pos);
        FEmitter->_EndTry(Offset, Pos);
      }

      // The finalization code above may have added temporaries (the
      // counters of an element loop) to the frame: the frame opens with
      // room for them too.
      const int64_t finalTotal = s->GetTotalSize();
      const int64_t finalLocals = s->GetTotalNoParamSize();
      // at: the second placeholder.
      if (!InFunction) {
        if (s->GetInitialization())
          FEmitter->_ExpandVarAndInit(static_cast<TStackOffset>(finalTotal), at, Pos);
        else
          FEmitter->_ExpandVar(static_cast<TStackOffset>(finalTotal), at, Pos);
      } else if (finalLocals > 0) {
        if (s->GetInitialization())
          FEmitter->_GrowVarAndInit(static_cast<TStackOffset>(finalLocals), at, Pos);
        else
          FEmitter->_GrowVar(static_cast<TStackOffset>(finalLocals), at, Pos);
      } else if (growLater) {
        // Finalisation added no temporaries, so the routine needs no growth after all. The removed
        // bytes lay between the try and the finalisation code, hence the try is written once more
        // with the shorter distance.
        FEmitter->Delete(cp + tryLen, expandLen, Offset);
        initPos -= expandLen;
        tryJmp -= expandLen;
        at = cp;
        FEmitter->_IncTry(tryJmp, TRY_NOEXCEPT, at, Pos);
      }
    }

    // This is the greatest stack depth reached since the frame was entered. A frame that did not
    // use the stack drops the placeholder instead of carrying a zero length.
    int32_t maxStack = FEmitter->MaxStack();
    if (maxStack > 0) {
      int32_t at = initPos;
      FEmitter->_InitStackLen(static_cast<TStackOffset>(maxStack), at, Pos);
    } else {
      FEmitter->Delete(initPos, initLen, Offset);
      if (tryJmp > 0) {
        // The deleted instruction lay between the try and its finally block.
        int32_t at = cp;
        FEmitter->_IncTry(tryJmp - initLen, TRY_NOEXCEPT, at, Pos);
      }
    }
  } else if (!Emit) {
    // The frame took this setting when it was created; closed without code, it takes the option as
    // it stands now.
    s->FullDisposal = Options.Contains(lcoFullDisposal);
  }

  // Gives the enclosing frame its stack marks back, and has to read them before the frame may be
  // freed.
  if (FEmitter != nullptr) FEmitter->NewStack(s->OldStackPos, s->OldMaxStack);
  if (DoFree) delete s;
  StackInfo = result;
  return result;
}

TZaroStackInfo* TZaroCompilerBase::DecStackInfo(bool InFunction, bool Emit, bool DoFree) {
  int32_t offset = -1;
  return DecStackInfo(offset, InFunction, Emit, DoFree, nullptr);
}

// ---------------------------------------------------------------------------
// Snippets with bound names

void TZaroCompilerBase::EmitCode(const std::string& ACode, std::span<const std::string> AVarNames,
                                 std::span<TZaroVar* const> AVars, std::span<const TResVar> AResVars, int32_t& Offset,
                                 const TDocPos* Pos) {
  // The names cover the variables first and the operands after them: two variables and one operand
  // need exactly three names.
  if (AVarNames.size() != AVars.size() + AResVars.size()) ZaroException("It's impossible!");

  // Everything set up here is taken down again in reverse order, also when
  // the snippet fails.
  struct TScope {
    TScope(TZaroCompilerBase* C, int32_t& AOffset, const TDocPos* APos) : c(C), offset(AOffset), pos(APos) {}
    TZaroCompilerBase* c;
    int32_t& offset;
    const TDocPos* pos;
    bool entered = false;
    TZaroStackInfo* withFrame = nullptr;
    std::unique_ptr<TZaroType_VarRefMap> map;
    std::unique_ptr<TZaroGlobalVar> holder;
    TResVar withVar;
    // The `with` entry points at withVar and the map, so it leaves the frame before they are
    // released, and the frame is closed last. Each mark is cleared as its step is taken, so a
    // second call does nothing.
    void Close() {
      if (withFrame != nullptr) {
        withFrame->DelWith(1);
        withFrame = nullptr;
      }
      holder.reset();
      map.reset();
      if (entered) {
        entered = false;
        c->DecStackInfo(offset, false, true, true, pos);
      }
    }
    ~TScope() {
      // Runs while an exception may already be passing, where another one would end the program,
      // so failures are swallowed here. The explicit Close at the end of EmitCode lets them
      // through.
      try {
        Close();
      } catch (...) {
      }
    }
  } scope(this, Offset, Pos);

  // The names are bound by a `with` entry, which needs a frame to hang on; outside any frame one
  // is opened just for the snippet.
  if (NoFrame(StackInfo)) {
    IncStackInfo(Offset, true, Pos);
    scope.entered = true;
  }
  scope.map.reset(new TZaroType_VarRefMap(this));
  for (std::size_t i = 0; i < AVarNames.size(); ++i) {
    if (i < AVars.size())
      scope.map->AddVar(AVars[i], AVarNames[i]);
    else
      scope.map->AddVar(AResVars[i - AVars.size()], AVarNames[i]);
  }
  if (TZaroGlobalVar* sys = GetGlobalVar("System")) scope.map->AddVar(sys, "System");

  scope.holder.reset(scope.map->NewGlobalVarP(nullptr, "", nullptr));
  scope.withVar = TResVar::New(scope.holder.get());
  TZaroWithDeclRec rec{&scope.withVar, scope.map.get()};
  // The record keeps addresses of members of scope, which live until Close. The frame is
  // remembered just when the entry was accepted, so Close removes no entry of someone else.
  if (StackInfo->AddWith(rec) >= 0) scope.withFrame = StackInfo;

  EmitCode(ACode, Offset, Pos);
  scope.Close();
}

// ---------------------------------------------------------------------------
// Declarations

TZaroType* TZaroCompilerBase::GetBaseType(std::string_view AName) const {
  // Empty slots and names of another length are passed over, the rest compared without regard to
  // case through CaseChar.
  for (TZaroType* t : BaseTypes.Items) {
    if (t == nullptr || t->Name().size() != AName.size()) continue;
    const std::string& n = t->Name();
    std::size_t i = 0;
    while (i < n.size() && CaseChar(n[i]) == CaseChar(AName[i])) ++i;
    if (i == n.size()) return t;
  }
  return nullptr;
}

TZaroType* TZaroCompilerBase::GetBaseType(EZaroBaseType ABaseType) const { return BaseTypes[ABaseType]; }

// A nil frame means the global list. The declaration is returned so that a call can be nested
// around its creation.
TZaroDeclaration* TZaroCompilerBase::AddLocalDecl(TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo) {
  if (ADecl == nullptr) return nullptr;
  if (AStackInfo != nullptr)
    AStackInfo->addDeclaration(ADecl);
  else
    GlobalDeclarations->addDeclaration(ADecl);
  return ADecl;
}

TZaroDeclaration* TZaroCompilerBase::AddLocalDecl(TZaroDeclaration* ADecl) { return AddLocalDecl(ADecl, StackInfo); }

TZaroDeclaration* TZaroCompilerBase::AddGlobalDecl(TZaroDeclaration* ADecl) {
  if (ADecl != nullptr) GlobalDeclarations->addDeclaration(ADecl);
  return ADecl;
}

TZaroDeclaration* TZaroCompilerBase::AddManagedDecl(TZaroDeclaration* ADecl) {
  // A declaration that already has a list stays there, so the managed list does not take it from
  // its owner.
  if (ADecl != nullptr && ADecl->DeclarationList() == nullptr) ManagedDeclarations->addDeclaration(ADecl);
  return ADecl;
}

TZaroVar* TZaroCompilerBase::AddManagedVar(TZaroVar* AVar, bool) {
  if (AVar != nullptr && AVar->DeclarationList() == nullptr) ManagedDeclarations->addDeclaration(AVar);
  return AVar;
}

TZaroType* TZaroCompilerBase::AddManagedType(TZaroType* AType) {
  if (AType != nullptr && AType->DeclarationList() == nullptr) AddManagedDecl(AType);
  return AType;
}

TZaroStackVar* TZaroCompilerBase::AddStackVar(TZaroType* AVarType, std::string_view AName) {
  if (StackInfo == nullptr) ZaroException("It's impossible!");
  return StackInfo->AddVar(AVarType, AName);
}

// ---------------------------------------------------------------------------
// Constants

TZaroGlobalVar* TZaroCompilerBase::GetCachedConstant(std::string_view AStr, EZaroBaseType ABaseType) {
  // The key is the type together with the literal text, so "1" and "01" give two constants.
  // Callers with the same key share one variable, and writing into it would change the constant
  // for all of them.
  auto found = FCachedDeclarations.find(TConstantKeyView{ABaseType, AStr});
  if (found != FCachedDeclarations.end() && found->second != nullptr) return found->second;
  TZaroType* t = GetBaseType(ABaseType);
  if (t == nullptr) ZaroException("It's impossible!");
  TZaroGlobalVar* c = t->NewGlobalVarStr(AStr, "", nullptr);
  AddManagedVar(c, false);
  FCachedDeclarations.insert_or_assign(TConstantKey{ABaseType, std::string(AStr)}, c);
  return c;
}

TZaroGlobalVar* TZaroCompilerBase::GetConstant(std::string_view AStr, EZaroBaseType ABaseType, bool DoGrow,
                                               bool ForceType) {
  TLastConstant& last = FLastConstant;
  // Repeats of the last request are answered without determining the type or searching the cache.
  // The comparison uses the type that was asked for, not the one finally chosen, since that is
  // what the next caller will pass.
  if (last.Var != nullptr && last.Type == ABaseType && last.DoGrow == DoGrow && last.ForceType == ForceType &&
      SameText(last.Text, AStr))
    return last.Var;
  // An unknown type is derived from the text, an integer type is a starting point that
  // DetermineIntType may replace, and a forced or other type is taken as it is.
  EZaroBaseType t = ABaseType;
  if (ABaseType == ltUnknown && !ForceType)
    t = DetermineIntType(AStr);
  else if (InZaroIntegerTypeRange(ABaseType) && !ForceType)
    t = DetermineIntType(AStr, ABaseType, DoGrow);
  TZaroGlobalVar* c = GetCachedConstant(AStr, t);
  last.Text.assign(AStr.data(), AStr.size());
  last.Type = ABaseType;
  last.DoGrow = DoGrow;
  last.ForceType = ForceType;
  last.Var = c;
  return c;
}

TZaroGlobalVar* TZaroCompilerBase::GetConstant(int64_t I, EZaroBaseType AIntType, bool DoGrow, bool ForceType) {
  return GetConstant(std::to_string(I), AIntType, DoGrow, ForceType);
}

TZaroGlobalVar* TZaroCompilerBase::GetLabel(int32_t ACodePos) {
  int32_t pos = ACodePos;
  FEmitter->CheckOffset(pos, 0);
  TZaroType* type = GetGlobalType("!label");
  if (type == nullptr) type = GetBaseType(ltPointer);
  // The store below writes a whole TCodePos, so a smaller type would be overrun.
  if (type == nullptr || type->GetSize() < static_cast<int64_t>(sizeof(TCodePos))) ZaroException("It's impossible!");
  TZaroGlobalVar* label = type->NewGlobalVarP(nullptr, "", nullptr);
  AddManagedVar(label, true);
  VmStore<TCodePos>(label->Ptr(), static_cast<TCodePos>(pos));
  // The emitter gets the address of the label's own memory, so the label variable must outlive its
  // use there; the managed list keeps it until Clear.
  FEmitter->addCodePointer(static_cast<PCodePos>(label->Ptr()));
  return label;
}

// ---------------------------------------------------------------------------
// Destinations and temporaries

void TZaroCompilerBase::GetDestVar(TResVar& Dest, TResVar& Res, EOperator Op) {
  // Decides where a result goes. An assignment yields none; a typed Dest equal to the result's
  // type is used as it is and stays set; in the other cases Dest is cleared, which tells the
  // caller that a new place was chosen.
  if (IsAssignmentOp(Op)) {
    Dest = NULLRESVAR;
    return;
  }
  if (Op != op_Deref && Dest.MemPos() != mpNone && Res.HasType() && Res.VarType->Equals(Dest.VarType, false)) {
    Res = Dest;
    return;
  }
  auto toStack = [&Res] {
    Res.VarPos = TVarPos();
    Res.VarPos.SetStack(false);
  };
  auto toTemp = [this, &Res](TZaroType* AType) {
    // The temporary comes locked once, and whoever consumes the result has to release that lock.
    TZaroStackTempVar* t = GetTempVar(AType, 1);
    t->SetConstant(true);
    Res.VarPos = TVarPos();
    Res.VarPos.SetVar(t);
  };
  if (!Res.HasType()) {
    toStack();
  } else if (Op == op_Deref) {
    // The temporary holds an address, so it is a pointer, while Res keeps the type of the value
    // behind it.
    toTemp(GetBaseType(ltPointer));
  } else if (Dest.MemPos() == mpStack && !Dest.HasType()) {
    toStack();
  } else {
    // An untyped Dest is a wish for a kind of place: on the stack it was granted above for any
    // type, as a variable it forces a temporary here. Without a wish, types within the two ranges
    // go to the stack and the others to a temporary.
    EZaroBaseType b = Res.VarType->BaseType();
    bool stackable = (b >= ltUInt8 && b <= ltWideChar) || (b >= ltSmallEnum && b <= ltLargeSet);
    if (stackable && !(Dest.MemPos() == mpVar && !Dest.HasType()))
      toStack();
    else
      toTemp(Res.VarType);
  }
  Dest = NULLRESVAR;
}

TZaroStackTempVar* TZaroCompilerBase::GetTempVar(EZaroBaseType ABaseType, int32_t ALock) {
  return GetTempVar(GetBaseType(ABaseType), ALock);
}

TZaroStackTempVar* TZaroCompilerBase::GetTempVar(TZaroType* AVarType, int32_t ALock) {
  if (StackInfo == nullptr) ZaroException("It's impossible!");
  return StackInfo->GetTempVar(AVarType, ALock);
}

// Copies through the type's own assignment rather than byte by byte, so reference-counted kinds
// are handled properly. The temporary stays locked once for the caller to release.
TResVar TZaroCompilerBase::HeldCopy(const TResVar& V, int32_t& Offset, const TDocPos* Pos) {
  TResVar held = TResVar::New(GetTempVar(V.VarType, 1));
  TResVar none = NULLRESVAR;
  (void)V.VarType->Eval(op_Assign, none, held, V, EZaroEvalFlags{}, Offset, Pos);
  return held;
}

TResVar TZaroCompilerBase::GetTempStackVar(EZaroBaseType ABaseType) { return GetTempStackVar(GetBaseType(ABaseType)); }

TResVar TZaroCompilerBase::GetTempStackVar(TZaroType* AVarType) {
  TResVar r = STACKRESVAR;
  r.VarType = AVarType;
  return r;
}

TZaroType_Pointer* TZaroCompilerBase::GetPointerType(EZaroBaseType ABaseType, bool PConst) {
  return GetPointerType(GetBaseType(ABaseType), PConst);
}

// Creates a new type on each call, so two pointer types to the same target are different objects
// and cannot be told equal by address. The managed list frees them.
TZaroType_Pointer* TZaroCompilerBase::GetPointerType(TZaroType* PType, bool PConst) {
  auto* p = new TZaroType_Pointer(this, PType, PConst, "", nullptr);
  AddManagedType(p);
  return p;
}

TZaroGlobalVar* TZaroCompilerBase::GetTypeVar(EZaroBaseType ABaseType) { return GetTypeVar(GetBaseType(ABaseType)); }

TZaroGlobalVar* TZaroCompilerBase::GetTypeVar(TZaroType* AType) {
  // One constant per type and compiler: nothing writes into it or tells two
  // of them apart, and the core routines name a few dozen types some 250
  // times (a type and a variable each).  The type keeps it, so it goes with
  // the type.  A type of another compiler (possibly on another thread) is
  // left untouched and gets a new constant each time.
  const bool keep = AType != nullptr && AType->Compiler() == this;
  // The stored constant counts just within the generation it was made in; after Clear the numbers
  // differ and a new one is built.
  if (keep && AType->FTypeVarGeneration == FGeneration) return AType->FTypeVar;
  TZaroType_Type* tt = DeclAs<TZaroType_Enum>(AType) != nullptr
                           ? new TZaroType_TypeEnum(AType, this, "", nullptr)
                           : new TZaroType_Type(AType, this, "", nullptr);
  AddManagedType(tt);
  TZaroGlobalVar* c = tt->NewGlobalVarP(nullptr, "", nullptr);
  AddManagedVar(c, false);
  if (keep) {
    AType->FTypeVar = c;
    AType->FTypeVarGeneration = FGeneration;
  }
  return c;
}

TZaroGlobalVar* TZaroCompilerBase::GetGlobalVar(std::string_view AName) {
  TZaroDeclArray ds = GlobalDeclarations->GetByClassAndName(AName, TZaroGlobalVar::ClassType(), bTrue, false);
  // Two variables of the same name are an error rather than a silent choice of the first.
  if (ds.size() > 1) ZaroExceptionFmt("Duplicate declaration \"%s\"", {AName});
  return ds.empty() ? nullptr : static_cast<TZaroGlobalVar*>(ds.front());
}

TZaroType* TZaroCompilerBase::GetGlobalType(std::string_view AName) {
  TZaroDeclArray ds = GlobalDeclarations->GetByClassAndName(AName, TZaroType::ClassType(), bTrue, false);
  if (ds.size() > 1) ZaroExceptionFmt("Duplicate declaration \"%s\"", {AName});
  return ds.empty() ? nullptr : static_cast<TZaroType*>(ds.front());
}

// ---------------------------------------------------------------------------
// Lookups

TZaroDeclaration* TZaroCompilerBase::GetDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo,
                                                    bool LocalOnly, bool CheckWith) {
  // Each name maps to one memo slot, which a later name may overwrite. A hit needs the same frame,
  // flags and spelling and no declaration change since; empty names are not remembered.
  TLookupMemo* memo = nullptr;
  if (!AName.empty()) {
    memo = &FLookupMemo[LookupMemoSlot(AName)];
    if (memo->Counter == TDeclChanges::Counter() && memo->Changes == TDeclChanges::Count() &&
        memo->Frame == AStackInfo && memo->LocalOnly == LocalOnly && memo->CheckWith == CheckWith &&
        SameText(memo->Name, AName))
      return memo->Decl;
  }
  // Kept once the search is through (a list's source may have declared on
  // the way), unless a `with` entry took part.
  auto keep = [&](TZaroDeclaration* D) {
    if (memo == nullptr) return D;
    memo->Name.assign(AName.data(), AName.size());
    memo->Frame = AStackInfo;
    memo->Decl = D;
    memo->Counter = TDeclChanges::Counter();
    memo->Changes = TDeclChanges::Count();
    memo->LocalOnly = LocalOnly;
    memo->CheckWith = CheckWith;
    return D;
  };
  const TFoldedName folded(AName);
  if (AStackInfo != nullptr) {
    for (TZaroStackInfo* s = AStackInfo; s != nullptr; s = s->Owner) {
      if (CheckWith && s->WithStack->Count() > 0) memo = nullptr;
      TZaroDeclaration* d = s->GetDeclaration(AName, folded, LocalOnly ? bUnknown : bTrue, CheckWith);
      if (d != nullptr) {
        auto* sv = DeclAs<TZaroStackVar>(d);
        // The variable belongs to another variable stack, such as that of an enclosing routine, so
        // the frame asked for must supply its own inherited access to it or the name is out of
        // scope. This result is not kept in the memo.
        if (sv != nullptr && sv->Stack() != AStackInfo->VarStack) {
          d = AStackInfo->GetInheritedVar(sv);
          if (d == nullptr) ZaroExceptionFmt("Declaration \"%s\" out of scope", {AName});
          return d;
        }
        return keep(d);
      }
      // A local search ends after the first frame; without any frame it still goes on to the
      // global list.
      if (LocalOnly) return nullptr;
    }
  }
  bool duplicate = false;
  TZaroDeclaration* d = GlobalDeclarations->GetFirstByFoldedName(folded.Text(), folded.Hash(), bTrue, duplicate);
  if (duplicate) ZaroExceptionFmt("Duplicate declaration \"%s\"", {AName});
  if (d != nullptr) return keep(d);
  // Base types come last, so a global declaration of the same name hides them. Neither they nor a
  // failed search enter the memo.
  return GetBaseType(AName);
}

TZaroDeclaration* TZaroCompilerBase::GetDeclaration(std::string_view AName, bool LocalOnly, bool CheckWith) {
  return GetDeclaration(AName, StackInfo, LocalOnly, CheckWith);
}

// Follows the order of GetDeclaration but just answers yes or no: it builds no inherited variable,
// raises no scope error itself and leaves the memo alone.
bool TZaroCompilerBase::HasDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                       bool CheckWith) {
  if (AStackInfo != nullptr) {
    if (AStackInfo->HasDeclaration(AName, LocalOnly ? bUnknown : bTrue, CheckWith)) return true;
    if (LocalOnly) return false;
  }
  return GlobalDeclarations->HasSubDeclaration(AName, bTrue) || GetBaseType(AName) != nullptr;
}

bool TZaroCompilerBase::HasDeclaration(std::string_view AName, bool LocalOnly, bool CheckWith) {
  return HasDeclaration(AName, StackInfo, LocalOnly, CheckWith);
}

bool TZaroCompilerBase::HasDeclaration(const TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                       bool CheckWith) {
  if (ADecl == nullptr) return false;
  if (AStackInfo != nullptr) {
    if (AStackInfo->HasDeclaration(ADecl, LocalOnly ? bUnknown : bTrue, CheckWith)) return true;
    if (LocalOnly) return false;
  }
  return GlobalDeclarations->HasSubDeclaration(ADecl, bFalse) || GetBaseType(ADecl->Name()) != nullptr;
}

bool TZaroCompilerBase::HasDeclaration(const TZaroDeclaration* ADecl, bool LocalOnly, bool CheckWith) {
  return HasDeclaration(ADecl, StackInfo, LocalOnly, CheckWith);
}

void TZaroCompilerBase::Hint(std::string_view Msg, TFmtArgs Args, const TDocPos& ADocPos) {
  // Without a handler the text is not even formatted.
  if (!OnHint) return;
  OnHint(this, FormatLocation(FormatText(Msg, Args), ADocPos));
}

}  // namespace vantrel
