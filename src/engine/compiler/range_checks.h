// The checks that turn an optional or loosely typed syntax node into what a
// parser needs: an expression node, a range node, a constant range, an
// ordinal subrange type; or stop compilation with a positioned error.
// CurPos is the compiler's current position, used where there is no node.
#pragma once

#include "engine/base/types.h"

namespace vantrel {

class TZaroCompilerBase;
class TZaroTree_Base;
class TZaroTree_ExprBase;
class TZaroTree_Range;
class TZaroType;

// Node itself, or a new empty expression at CurPos.
TZaroTree_ExprBase* EnsureExpression(TZaroCompilerBase* ACompiler, TZaroTree_ExprBase* Node, const TDocPos& CurPos);
TZaroTree_Base* EnsureTypeExpression(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos);

// A range node: Node itself when it is one, or a new range over the bounds
// of a type node (then Node still belongs to the caller).  VarType gets the
// high bound's type.  Raises "Expression is not a valid range".
TZaroTree_Range* EnsureRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, TZaroType*& VarType,
                             const TDocPos& CurPos);
TZaroTree_Range* EnsureRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos);
// Nil and subrange types (enumerations and booleans included) unchanged;
// any other ordinal type as a new managed subrange over its bounds.
TZaroType* EnsureRange(TZaroCompilerBase* ACompiler, TZaroType* VarType);

// The bounds of a range evaluated at compile time.  Raises "Expression is
// not a valid range" and "Constant expression expected".
TZaroRange EnsureConstantRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, TZaroType*& VarType,
                               const TDocPos& CurPos);
TZaroRange EnsureConstantRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos);

}  // namespace vantrel
