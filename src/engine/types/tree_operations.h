// The array and string operations that are compiled by building small syntax
// trees around operands that are already compiled.  The type system never
// includes the tree layer: the tree layer implements this interface and
// installs it once at start-up (SetZaroTreeOperations); tests install a
// recording stand-in.  Every operand handed over already carries one extra
// lock per tree node that wraps it (the node that consumes a wrapped
// operand releases one lock): the count is given with each operation.  Each
// operation writes at AOffset and moves it past the code.
#pragma once

#include <cstdint>

#include "engine/base/declarations.h"
#include "engine/types/operands.h"

namespace vantrel {

class TZaroCompilerBase;

class TTreeOperations {
 public:
  virtual ~TTreeOperations() = default;
  // SetLength(AVar, ALen).  AVar +1, ALen +1.
  virtual void SetLength(TZaroCompilerBase* C, const TResVar& AVar, const TResVar& ALen, int32_t& AOffset,
                         const TDocPos* APos) = 0;
  // UniqueString(AVar).  AVar +1.
  virtual void UniqueString(TZaroCompilerBase* C, const TResVar& AVar, int32_t& AOffset, const TDocPos* APos) = 0;
  // _RangeCheck(AIndex, Low(AVar), High(AVar)), Low and High folded where
  // they are known.  AIndex is typed with its integer type and not on the
  // evaluation stack.  AVar +2 (wrapped by Low and by High), AIndex +1.
  virtual void RangeCheck(TZaroCompilerBase* C, const TResVar& AVar, const TResVar& AIndex, int32_t& AOffset,
                          const TDocPos* APos) = 0;
  // if Left <> Right then SetLength(Left, 0)  (the sharing assignment
  // itself is emitted by the caller afterwards).  ALeft +2, ARight +1.
  virtual void ReleaseOtherArray(TZaroCompilerBase* C, const TResVar& ALeft, const TResVar& ARight, int32_t& AOffset,
                                 const TDocPos* APos) = 0;
  // SetLength(Left, count of ARight); Left[0] seen as ARight's static type
  // := ARight.  ALeft +2, ARight +1.
  virtual void AssignFromStatic(TZaroCompilerBase* C, const TResVar& ALeft, const TResVar& ARight, int32_t& AOffset,
                                const TDocPos* APos) = 0;
  // I := Length(AResult); SetLength(AResult, I + 1); AResult[I] := AElement
  // (no range check).  AResult +3, AElement +1.
  virtual void Append(TZaroCompilerBase* C, const TResVar& AResult, const TResVar& AElement, int32_t& AOffset,
                      const TDocPos* APos) = 0;
  // Insert(ARight, AResult, Length(AResult)).  AResult +2, ARight none.
  virtual void Concat(TZaroCompilerBase* C, const TResVar& AResult, const TResVar& ARight, int32_t& AOffset,
                      const TDocPos* APos) = 0;
};

// The installed implementation; nil until the tree layer installs one.
TTreeOperations* TreeOperations();
// Installs AOps (not owned) and returns the one before.
TTreeOperations* SetZaroTreeOperations(TTreeOperations* AOps);
// The installed implementation; "It's impossible!" when there is none.
TTreeOperations& RequireZaroTreeOperations();

}  // namespace vantrel
