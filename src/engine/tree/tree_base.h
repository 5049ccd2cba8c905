// The syntax tree's node protocol.
//
// Every script construct passes through a tree of nodes between the parser
// and the bytecode.  A node knows its parent, its compiler, the option set in
// force where it was created and its source position; it owns the nodes it
// keeps as children (raw pointers: the parent frees them, a child that is
// freed first detaches itself through SetParent(nullptr), which calls the
// parent's DeleteChild).
//
// Expression nodes cache whether they are constant, their result type and
// their constant value; folding replaces a constant node by a leaf that
// holds the value.  Compile emits code through the compiler's typed emitter
// at an offset (below zero appends) and returns the operand holding the
// value, which the caller releases with Spill(1).
//
// The slot order of the virtual operations is not reproduced: nothing
// outside the binary sees the C++ vtables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/base_class.h"
#include "engine/base/fast_cast.h"
#include "engine/base/types.h"
#include "engine/types/compiler_base.h"
#include "engine/types/operands.h"
#include "engine/types/stack_info.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

class TZaroTree_StatementList;
class TZaroTree_OpenArray;
class zrException;

// Raises E's message again at Pos.  The engine exception carries its
// location inside the message, so a location already there is taken off
// first (the message keeps one location, the new one).
[[noreturn]] void ReRaiseAt(const zrException& E, const TDocPos& Pos);
// The message without a trailing " at line L, column C" / ' in file "F"'.
std::string MessageWithoutLocation(const std::string& AMessage);

// A pending break, continue or exit jump, patched later by its target.
struct TZaroFlowStatement {
  // Code offset of the emitted jump.  Code stays below 2^31 bytes.
  int32_t CodeOffset = 0;
  TDocPos DocPos;
  // The jump leaves a try block and was emitted as a safe jump.
  bool JumpSafe = false;
};
inline const TZaroFlowStatement NullFlowStatement{};

TZaroFlowStatement getFlowStatement(int32_t Offset, const TDocPos* Pos = nullptr, bool JumpSafe = false);

// The node classes whose casts the parser and the emitter ask most (see
// FastCast): each adds its bit to what its base's CastKinds() returns.
enum EZaroTreeKind : uint32_t {
  tkExpr = 1u << 0,
  tkDestExpr = 1u << 1,
  tkOperator = 1u << 2,
  tkGlobalVar = 1u << 3,
  tkResVar = 1u << 4,
  tkInvoke = 1u << 5,
  tkIf = 1u << 6,
};

// Declares a node class's cast bit: Class's CastKinds() adds Kind to its
// base's, and FastCast<Class> tests the bit.
#define ZARO_TREE_KIND(Base, Kind) \
  uint32_t CastKinds() const override { return Base::CastKinds() | (Kind); }
#define ZARO_TREE_CAST_KIND(Class, Kind)          \
  template <>                                     \
  struct TCastKind<Class> {                   \
    static constexpr uint32_t Value = (Kind);     \
  }

class TZaroTree_Base : public TZaroBaseDeclClass {
 public:
  // The EZaroTreeKind bits of the node's dynamic type.
  virtual uint32_t CastKinds() const { return 0; }

  // Nodes come from a per-thread cache of freed node blocks by size: a
  // large main block makes and frees a handful of nodes per statement.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;

  // A detached node; the options are the compiler's current ones.
  TZaroTree_Base(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  // At ASource's place with ASource's options; detached.
  explicit TZaroTree_Base(const TZaroTree_Base* ASource);
  // Detaches from the parent first.
  ~TZaroTree_Base() override;

  TZaroTree_Base* Parent() const { return FParent; }
  TZaroCompilerBase* Compiler() const { return FCompiler; }
  ECompilerOptionsSet CompilerOptions() const { return FCompilerOptions; }
  void SetCompilerOptions(ECompilerOptionsSet AOptions) { FCompilerOptions = AOptions; }
  bool HasOption(ECompilerOption O) const { return FCompilerOptions.Contains(O); }

  TDocPos GetDocPos() const override { return _DocPos; }
  // The position as the emitter and the messages take it.
  const TDocPos* DocPosPtr() const { return &_DocPos; }
  // Takes Pos when the node has no position of its own (a node made for a
  // name found through a unit's namespace).
  void PlaceWhereUnplaced(const TDocPos& Pos) {
    if (_DocPos.Line == 0 && _DocPos.FileName.empty()) _DocPos = Pos;
  }

  // Tells the old parent (when different) through DeleteChild, then links.
  virtual void SetParent(TZaroTree_Base* Node);
  // A child leaves: forget every reference to it without freeing it.
  virtual void DeleteChild(TZaroTree_Base* Node);

  // True for nil and for bare TZaroTree_Base / TZaroTree_ExprBase objects.
  // Asked many times per node while a statement is resolved and emitted, so
  // the answer is kept in the node (its dynamic type never changes once the
  // constructors are done, and none of them asks).
  static bool IsEmpty(const TZaroTree_Base* Node) {
    if (Node == nullptr) return true;
    if (Node->FEmpty < 0) Node->FEmpty = IsBareType(Node) ? 1 : 0;
    return Node->FEmpty != 0;
  }

  // The node to store in this node's place.  The caller stores it; the
  // parent's field is stale until then.
  [[nodiscard]] virtual TZaroTree_Base* FoldConstants(bool DoFree);
  [[nodiscard]] virtual TZaroTree_Base* SetExpectedType(TZaroType* ExpectType);

  // Emits the node's code at Offset (below zero appends) and returns the
  // operand of its value, owned by the caller.
  virtual TResVar Compile(int32_t& Offset);
  TResVar Compile();
  // Compiles; V gets Lock more locks.  True when V is typed and can be
  // addressed again (not on the operand stack).
  virtual bool CompileToTempVar(int32_t& Offset, TResVar& V, int32_t Lock);

  // The bracket literal behind this node, nil for every other node.
  virtual TZaroTree_OpenArray* AsOpenArray() { return nullptr; }
  // True when Child is the expression this node calls (call nodes).
  virtual bool IsCalledExpression(const TZaroTree_Base* Child) const {
    (void)Child;
    return false;
  }

  // Direct link change without telling anybody (folding uses it).
  void SetParentDirect(TZaroTree_Base* Node) {
    FParent = Node;
    NoteTreeChange();
  }

  // Counts the changes made to the trees of this thread: a link made or
  // broken, a cache cleared.  An answer a node worked out from its subtree
  // while the count was N still holds while the count is N, however deep
  // the change that would have made it wrong.
  static uint64_t TreeGeneration();
  static void NoteTreeChange();

  TDocPos _DocPos;

 protected:
  // Assigns a child field: frees the old child unless it is the same node,
  // links the new one.
  template <typename T>
  void ReplaceChild(T*& Field, T* Node) {
    if (Field == Node) return;
    T* old = Field;
    Field = nullptr;
    if (old != nullptr) {
      old->SetParentDirect(nullptr);
      delete old;
    }
    Field = Node;
    if (Node != nullptr) Node->SetParent(this);
  }
  // Frees an owned child field (the child does not call back).
  template <typename T>
  void FreeChild(T*& Field) {
    T* old = Field;
    Field = nullptr;
    if (old != nullptr) {
      if (old->Parent() == this) old->SetParentDirect(nullptr);
      delete old;
    }
  }

 private:
  TZaroTree_Base* FParent = nullptr;
  TZaroCompilerBase* FCompiler;
  ECompilerOptionsSet FCompilerOptions;
  // IsEmpty's answer: -1 not asked yet, else 0 or 1.
  mutable int8_t FEmpty = -1;

  static bool IsBareType(const TZaroTree_Base* Node);
};

class TZaroTree_ExprBase : public TZaroTree_Base {
 public:
  ZARO_TREE_KIND(TZaroTree_Base, tkExpr)
  TZaroTree_ExprBase(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_ExprBase(const TZaroTree_Base* ASource);

  void SetParent(TZaroTree_Base* Node) override;

  virtual void ClearCache();
  virtual bool IsConstant();
  virtual TZaroType* ResType();
  // The constant value; "Cannot be evaluated as constant" without one.
  virtual TZaroGlobalVar* Evaluate();
  // Evaluate for the node's parent: when the node's own fold has just
  // failed and no tree has changed since, the error the fold met is raised
  // again without evaluating the subtree a second time.
  TZaroGlobalVar* EvaluateOperand();
  // Prepares a condition for a conditional jump; false when the value
  // cannot be tested (ConditionVar then stays as compiled).
  virtual bool CompileToBoolVar(int32_t& Offset, TResVar& ConditionVar);

  [[nodiscard]] TZaroTree_Base* FoldConstants(bool DoFree) override;

  // Evaluation flags from the node's options.
  EZaroEvalFlags OptionEvalFlags() const;

 protected:
  TInitBool FConstant = bUnknown;
  TZaroType* FResType = nullptr;
  TZaroGlobalVar* FRes = nullptr;
};

// An expression that can write its value straight into a destination its
// consumer picks.
class TZaroTree_DestExprBase : public TZaroTree_ExprBase {
 public:
  ZARO_TREE_KIND(TZaroTree_ExprBase, tkDestExpr)
  using TZaroTree_ExprBase::TZaroTree_ExprBase;

  const TResVar& Dest() const { return FDest; }
  virtual void SetDest(const TResVar& AResVar);
  bool CompileToTempVar(int32_t& Offset, TResVar& V, int32_t Lock) override;

 protected:
  TResVar FDest = NULLRESVAR;
};

ZARO_TREE_CAST_KIND(TZaroTree_ExprBase, tkExpr);
ZARO_TREE_CAST_KIND(TZaroTree_DestExprBase, tkDestExpr);

// The base of the leaves: folding never replaces them.
class TZaroTree_NoFold : public TZaroTree_ExprBase {
 public:
  using TZaroTree_ExprBase::TZaroTree_ExprBase;
  [[nodiscard]] TZaroTree_Base* FoldConstants(bool DoFree) override;
};

// Cast helpers.
template <typename T>
T* TreeAs(TZaroTree_Base* N) {
  return FastCast<T>(N);
}
template <typename T>
bool TreeIs(const TZaroTree_Base* N) {
  return FastCast<const T>(N) != nullptr;
}

}  // namespace vantrel
