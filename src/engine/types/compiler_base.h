// TZaroCompilerBase: the part of the compiler the script types and the
// syntax tree rely on while they generate code.  It owns the typed emitter,
// the base type objects, the global and the compiler-owned declarations, the
// cache of literal constants and the options; it keeps the chain of frames,
// enters and leaves them in code, hands out temporaries and operator
// destinations, makes constants, labels and auxiliary types, looks names up
// and compiles snippets whose names refer to existing variables.
//
// The script compiler derives from it and supplies GetDocPos and the
// text-only EmitCode.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/declarations.h"
#include "engine/base/exceptions.h"
#include "engine/base/string_list.h"
#include "engine/base/types.h"
#include "engine/types/operands.h"
#include "engine/types/stack_info.h"
#include "engine/types/type_base.h"
#include "engine/types/typed_code_emitter.h"
#include "engine/types/variables.h"

namespace vantrel {

class TZaroType_Pointer;
class TZaroCompilerBase;
struct THeldArray;

// The hint event: the sender and the complete text (position included).
using TZaroHint = std::function<void(TZaroCompilerBase* Sender, const std::string& Msg)>;

// lcoRangeCheck, lcoShortCircuit, lcoAlwaysInitialize, lcoAutoInvoke,
// lcoConstAddress, lcoCOperators.
inline constexpr ECompilerOptionsSet kDefaultCompilerOptions{0x488Eu};
inline constexpr uint8_t kDefaultPackRecords = 8;

class TZaroTree_Method;

// What one compile keeps about its core routines between the base
// definitions and the delayed code (engine/compiler/core_template.h): the
// answers of the program's template for this compile, or, while a template
// is made, what the text did.
class TCoreState {
 public:
  virtual ~TCoreState() = default;
  // Emits core routine Node from the template at the end of the code;
  // false when this compile compiles the routine's statements.
  virtual bool Emit(TZaroTree_Method* Node, int32_t& Offset) = 0;
  // Node's code was compiled from its statements, from Start to the end
  // of the code.
  virtual void Emitted(TZaroTree_Method* Node, int32_t Start) = 0;
  // System library row Row was registered on its first use as Var.
  virtual void RowRegistered(int32_t /*Row*/, TZaroGlobalVar* /*Var*/) {}
  // The script overrides Parent (its body replaces Parent's): raises when
  // the core routines' code cannot follow.
  virtual void Overriding(const TZaroGlobalVar* /*Parent*/) {}
  // Whether it is kept for the next compile (it makes a template) instead
  // of being dropped as the base definitions begin.
  virtual bool KeptAcrossCompiles() const { return false; }
};

class TZaroCompilerBase : public TZaroBaseDeclClass {
 public:
  // A new emitter when AEmitter is nil (always freed with the compiler);
  // a given emitter is freed with the compiler only with ManageEmitter.
  explicit TZaroCompilerBase(TZaroCodeEmitter* AEmitter = nullptr, bool ManageEmitter = true);
  ~TZaroCompilerBase() override;
  TZaroCompilerBase(const TZaroCompilerBase&) = delete;
  TZaroCompilerBase& operator=(const TZaroCompilerBase&) = delete;

  TZaroCodeEmitter* Emitter() const { return FEmitter; }
  // The current frame; nil when none is open.
  TZaroStackInfo* StackInfo = nullptr;
  TZaroBaseTypes BaseTypes;
  TZaroDeclarationList* GlobalDeclarations;
  TZaroDeclarationList* ManagedDeclarations;
  ECompilerOptionsSet FBaseOptions = kDefaultCompilerOptions;
  uint8_t FBaseOptions_PackRecords = kDefaultPackRecords;
  ECompilerOptionsSet Options = kDefaultCompilerOptions;
  uint8_t Options_PackRecords = kDefaultPackRecords;
  TZaroHint OnHint;
  // The core routines of the current compile (nil until the base
  // definitions queue them).
  std::unique_ptr<TCoreState> CoreState;
  bool HasHintDefine = false;
  bool FreeEmitter;
  // What a compiled script routine does to dynamic arrays: whether it may
  // change a length or free one by itself (any call that is not of a script
  // routine named directly counts: the core routines do the resizing), and
  // the script routines it calls by name, which may.
  struct TRoutineResizes {
    bool Itself = false;
    // Whether it assigns a string variable other than its own locals (a
    // global, a var parameter, a field or element): it may replace the
    // string whose character it was given.
    bool Strings = false;
    std::vector<const TZaroGlobalVar*> Calls;
    // The part of a routine this one lies in (a with statement's body in
    // its routine), which does whatever it does.
    TRoutineResizes* Outer = nullptr;
  };
  std::unordered_map<const TZaroGlobalVar*, TRoutineResizes> RoutineResizes;
  // The routine, or part of one, being compiled (nil outside a routine).
  TRoutineResizes* ResizesInRoutine = nullptr;
  // Notes a call of Callee (nil: of anything else that may resize) in what
  // is being compiled.
  void NoteResizingCall(const TZaroGlobalVar* Callee);
  // Notes an assignment of a string that is not a local of the routine.
  void NoteStringAssignment();
  // Starts a part of the code that a hold region may depend on as on a
  // routine (its key); EndResizeScope ends it.
  const TZaroGlobalVar* BeginResizeScope(TRoutineResizes*& Saved);
  void EndResizeScope(TRoutineResizes* Saved) { ResizesInRoutine = Saved; }
  // The code that holds (or gives back) the arrays whose elements a call of
  // Callee passes by reference, behind a jump that falls through; once the
  // whole compile shows that Callee resizes nothing, the jump skips it.
  // Jump and End are code pointers, which follow later deletions.
  struct THoldRegion {
    const TZaroGlobalVar* Callee;
    TCodePos Jump;
    TCodePos End;
    TDocPos Pos;
    // It holds a string too: skipped only where Callee changes no string.
    bool Strings = false;
  };
  std::deque<THoldRegion> HoldRegions;
  // The keys of the parts begun (never a variable's address).
  std::deque<char> ResizeScopeKeys;
  // Opens a region (its index) with its jump at Offset; CloseHoldRegion
  // marks where it ends.
  std::size_t OpenHoldRegion(const TZaroGlobalVar* Callee, int32_t& Offset, const TDocPos* Pos,
                             bool Strings = false);
  void CloseHoldRegion(std::size_t Index, int32_t& Offset);
  // Regions opened from Count on are taken back (their code was).
  void DropHoldRegions(std::size_t Count);
  // Sets the jump of each region whose callee resizes nothing.
  void SkipNeedlessHolds();
  // Where the code compiling a place (an assignment's target or value, a
  // call's argument, a with statement's target, a for loop's counter) takes
  // the holds an index makes of the array it picks from when that array is
  // itself an element and may be freed under the place (see
  // TZaroTree_Operator::HoldIndexed): List, given back by that code once it
  // is done with the place (nil: the hold is a temporary's, let go when the
  // temporary is reused), and Kept, whether the place outlives more of the
  // script (a routine given it by reference, a with statement's body, a for
  // loop's steps), so that an array named through a call (m[Pick][1]),
  // which a hold taken after the place cannot find again, is held by the
  // index itself.
  struct TPlaceHolds {
    std::vector<THeldArray>* List = nullptr;
    bool Kept = false;
  };
  TPlaceHolds PlaceHolds;

  // Options from the base options, an empty emitter, every open frame left
  // without code (only the outermost freed).
  virtual void Reset(bool KeepUnits);
  // Frees the current emitter when owned, takes AEmitter and resets it.
  virtual void SetEmitter(TZaroCodeEmitter* AEmitter);
  // Frees every declaration and constant, empties the base types, resets.
  virtual void Clear();
  virtual void VarToDefault(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos);
  // Whether the script routine AMethod (a call's routine operand) sets its
  // whole result before anything can read it, on every path, so that
  // resetting the result before the call changes nothing.  False when not
  // known.
  virtual bool SetsResultFirst(const TResVar& /*AMethod*/) { return false; }
  virtual void VarToDefault(const TResVar& AVar);
  // The type's finalisation of a placed, typed variable.
  virtual void FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos);
  virtual void FinalizeVar(const TResVar& AVar);
  // Moves a direct frame temporary onto the operand stack.
  virtual TResVar PopVarToStack(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos);
  // Enters AStackInfo (nil and EMPTYSTACKINFO: only made current), with
  // Emit writing its three placeholders at Offset.
  virtual TZaroStackInfo* IncStackInfo(TZaroStackInfo* AStackInfo, int32_t& Offset, bool Emit, const TDocPos* Pos);
  // Enters a new frame owned by the current one (and by itself freed).
  virtual TZaroStackInfo* IncStackInfo(int32_t& Offset, bool Emit, const TDocPos* Pos);
  virtual TZaroStackInfo* IncStackInfo(bool Emit);
  // Leaves the current frame (filling or removing its placeholders with
  // Emit); the enclosing frame, now current.
  virtual TZaroStackInfo* DecStackInfo(int32_t& Offset, bool InFunction, bool Emit, bool DoFree, const TDocPos* Pos);
  virtual TZaroStackInfo* DecStackInfo(bool InFunction, bool Emit, bool DoFree);
  // Compiles ACode as statements in the current scope at Offset.
  virtual void EmitCode(const std::string& ACode, int32_t& Offset, const TDocPos* Pos) = 0;
  // The same with AVarNames bound to AVars, then to AResVars (one name each)
  // and "System" to the global of that name.
  virtual void EmitCode(const std::string& ACode, std::span<const std::string> AVarNames,
                        std::span<TZaroVar* const> AVars, std::span<const TResVar> AResVars, int32_t& Offset,
                        const TDocPos* Pos);
  virtual TZaroType* GetBaseType(std::string_view AName) const;
  virtual TZaroType* GetBaseType(EZaroBaseType ABaseType) const;
  virtual TZaroDeclaration* AddLocalDecl(TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo);
  virtual TZaroDeclaration* AddLocalDecl(TZaroDeclaration* ADecl);
  virtual TZaroDeclaration* AddGlobalDecl(TZaroDeclaration* ADecl);
  virtual TZaroDeclaration* AddManagedDecl(TZaroDeclaration* ADecl);
  // Takes ownership of a variable that belongs to no list.  (Only
  // GetCachedConstant caches.)
  virtual TZaroVar* AddManagedVar(TZaroVar* AVar, bool PtrCheckOnly);
  virtual TZaroType* AddManagedType(TZaroType* AType);
  virtual TZaroStackVar* AddStackVar(TZaroType* AVarType, std::string_view AName);
  // Calls F(Type, Text, Constant) for every cached literal constant.
  template <typename F>
  void ForEachCachedConstant(F&& Fn) const {
    for (const auto& [key, c] : FCachedDeclarations) Fn(key.Type, std::string_view(key.Text), c);
  }
  // The constant for literal text Str of a base type, made once per key
  // (the text as written and the base type name).
  virtual TZaroGlobalVar* GetCachedConstant(std::string_view AStr, EZaroBaseType ABaseType);
  virtual TZaroGlobalVar* GetConstant(std::string_view AStr, EZaroBaseType ABaseType, bool DoGrow, bool ForceType);
  virtual TZaroGlobalVar* GetConstant(int64_t I, EZaroBaseType AIntType, bool DoGrow, bool ForceType);
  // A label constant holding a code position that follows later deletions.
  virtual TZaroGlobalVar* GetLabel(int32_t ACodePos);
  // Places an operator's result (see the compiler base's rules).
  virtual void GetDestVar(TResVar& Dest, TResVar& Res, EOperator Op);
  virtual TZaroStackTempVar* GetTempVar(EZaroBaseType ABaseType, int32_t ALock);
  virtual TZaroStackTempVar* GetTempVar(TZaroType* AVarType, int32_t ALock);
  // A new frame temporary (locked once) holding V's value as it is now, for
  // an operand that code emitted later could change or move.
  TResVar HeldCopy(const TResVar& V, int32_t& Offset, const TDocPos* Pos);
  virtual TResVar GetTempStackVar(EZaroBaseType ABaseType);
  virtual TResVar GetTempStackVar(TZaroType* AVarType);
  // A new managed pointer type on every call.
  virtual TZaroType_Pointer* GetPointerType(EZaroBaseType ABaseType, bool PConst);
  virtual TZaroType_Pointer* GetPointerType(TZaroType* PType, bool PConst);
  // The managed constant of a type-of-type for AType: one per type for the
  // types this compiler made (until Clear), a new one on every call for
  // another compiler's.
  virtual TZaroGlobalVar* GetTypeVar(EZaroBaseType ABaseType);
  virtual TZaroGlobalVar* GetTypeVar(TZaroType* AType);
  virtual TZaroGlobalVar* GetGlobalVar(std::string_view AName);
  virtual TZaroType* GetGlobalType(std::string_view AName);
  virtual TZaroDeclaration* GetDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                           bool CheckWith);
  virtual TZaroDeclaration* GetDeclaration(std::string_view AName, bool LocalOnly, bool CheckWith);
  virtual bool HasDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly, bool CheckWith);
  virtual bool HasDeclaration(std::string_view AName, bool LocalOnly, bool CheckWith);
  virtual bool HasDeclaration(const TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo, bool LocalOnly,
                              bool CheckWith);
  virtual bool HasDeclaration(const TZaroDeclaration* ADecl, bool LocalOnly, bool CheckWith);

  // Calls OnHint (when set) with the formatted message and its location.
  void Hint(std::string_view Msg, TFmtArgs Args, const TDocPos& ADocPos);


 private:
  // A literal's key: its base type and its text, looked up by a view of the
  // text without building a key string.
  struct TConstantKey {
    EZaroBaseType Type;
    std::string Text;
  };
  struct TConstantKeyView {
    EZaroBaseType Type;
    std::string_view Text;
  };
  struct TConstantKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TConstantKeyView& K) const noexcept {
      return std::hash<std::string_view>{}(K.Text) ^ (static_cast<std::size_t>(K.Type) * 0x9E3779B97F4A7C15ull);
    }
    std::size_t operator()(const TConstantKey& K) const noexcept { return (*this)(TConstantKeyView{K.Type, K.Text}); }
  };
  struct TConstantKeyEqual {
    using is_transparent = void;
    static TConstantKeyView View(const TConstantKey& K) { return {K.Type, K.Text}; }
    static TConstantKeyView View(const TConstantKeyView& K) { return K; }
    template <typename A, typename B>
    bool operator()(const A& X, const B& Y) const noexcept {
      const TConstantKeyView x = View(X), y = View(Y);
      return x.Type == y.Type && x.Text == y.Text;
    }
  };

  TZaroCodeEmitter* FEmitter = nullptr;
  // Literal constants by base type and text.  A hash index: scripts with
  // many distinct literals stay linear; the constants' order is the order
  // they join ManagedDeclarations, never the index's.
  std::unordered_map<TConstantKey, TZaroGlobalVar*, TConstantKeyHash, TConstantKeyEqual> FCachedDeclarations;
  // GetConstant's last answer by its arguments: scripts repeat a literal
  // often, and the answer (the text's integer type, then the cached
  // constant) is the same while the cache holds it.
  struct TLastConstant {
    std::string Text;
    EZaroBaseType Type = ltUnknown;
    bool DoGrow = false;
    bool ForceType = false;
    TZaroGlobalVar* Var = nullptr;
  };
  TLastConstant FLastConstant;
  // Unique over the process, renewed by every Clear: a type's remembered
  // type constant (GetTypeVar) counts only if it was made under this value,
  // so a type that outlives a Clear or a compiler never hands out a freed
  // constant.
  uint64_t FGeneration = 0;
  static uint64_t NewGeneration();

  // Answers of GetDeclaration, each kept with the declaration change count
  // it was found at (TDeclChanges): the parser looks the same few names
  // up again and again, and while the count stands every list and frame a
  // search reads is as it was.  Only answers found in a list are kept, never
  // one through a `with` entry or an inherited variable.
  struct TLookupMemo {
    std::string Name;
    const TZaroStackInfo* Frame = nullptr;
    TZaroDeclaration* Decl = nullptr;
    const uint64_t* Counter = nullptr;
    uint64_t Changes = 0;
    bool LocalOnly = false;
    bool CheckWith = false;
  };
  static constexpr std::size_t kLookupMemoSlots = 16;
  static std::size_t LookupMemoSlot(std::string_view AName) {
    return (AName.size() * 7 + static_cast<uint8_t>(AName.front()) + static_cast<uint8_t>(AName.back()) * 3) &
           (kLookupMemoSlots - 1);
  }
  std::array<TLookupMemo, kLookupMemoSlots> FLookupMemo;
};

// While one lives, what is compiled is not noted as the routine's own doing
// (the code that holds and gives back arrays for a call, making a string
// unique): it resizes nothing the script's variables hold.
class TResizesUnnoted {
 public:
  explicit TResizesUnnoted(TZaroCompilerBase* C) : FCompiler(C), FSaved(C->ResizesInRoutine) {
    C->ResizesInRoutine = nullptr;
  }
  ~TResizesUnnoted() { FCompiler->ResizesInRoutine = FSaved; }
  TResizesUnnoted(const TResizesUnnoted&) = delete;
  TResizesUnnoted& operator=(const TResizesUnnoted&) = delete;

 private:
  TZaroCompilerBase* FCompiler;
  TZaroCompilerBase::TRoutineResizes* FSaved;
};

}  // namespace vantrel
