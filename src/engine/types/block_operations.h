// Whole-value copies and comparisons that records and static arrays emit
// when their bytes alone decide: as one unsigned integer of 1, 2, 4 or 8
// bytes, or through the native block routines "!move" and "!cmp" with
// their three addresses pushed on the operand stack (24 bytes of
// parameters).
#pragma once

#include <cstdint>

#include "engine/types/compiler_base.h"

namespace vantrel {

// *C, which evaluations emit through: "It's impossible!" when C is nil or
// has no emitter.
TZaroCompilerBase& EmittingCompiler(TZaroCompilerBase* C);

// UInt8, UInt16, UInt32, UInt64 for sizes 1, 2, 4, 8; ltUnknown otherwise.
EZaroBaseType UnsignedTypeOfSize(int64_t ASize);

// Pushes the address of AVar (a pointer stack operand as destination).
void EmitPushAddress(TZaroCompilerBase& C, const TResVar& AVar, int32_t& AOffset, const TDocPos* APos);
// Pushes the value of the pointer variable APointer.
void EmitPushPointer(TZaroCompilerBase& C, const TResVar& APointer, int32_t& AOffset, const TDocPos* APos);
// Pushes the address of the compiler's Int64 constant ASize.
void EmitPushSize(TZaroCompilerBase& C, int64_t ASize, int32_t& AOffset, const TDocPos* APos);

// The native routine of that name ("Unknown declaration "%s"" without it).
TResVar NativeRoutine(TZaroCompilerBase& C, const char* AName);

// "!move" of ASize bytes from ASrc to ADst.
void EmitBlockMove(TZaroCompilerBase& C, const TResVar& ASrc, const TResVar& ADst, int64_t ASize, int32_t& AOffset,
                   const TDocPos* APos);
// "!move" of ASize bytes from ASrc into ADst, a place on the evaluation
// stack: room is made for the bytes first unless the place has it
// (force-variable), and the place's address goes through a pointer
// variable.  ADst comes back as the filled (force-variable) place.
void EmitBlockMoveToStack(TZaroCompilerBase& C, const TResVar& ASrc, TResVar& ADst, int64_t ASize,
                          int32_t& AOffset, const TDocPos* APos);
// "!cmp" of ALeft and ARight into an EvalBool placed by the compiler for
// ADest; negated for op_cmp_NotEqual.
TResVar EmitBlockCompare(TZaroCompilerBase& C, TResVar& ADest, EOperator Op, const TResVar& ALeft,
                         const TResVar& ARight, int64_t ASize, int32_t& AOffset, const TDocPos* APos);

// Runs AFunc on exit (also when an exception passes).
template <typename F>
class TScopeExit {
 public:
  explicit TScopeExit(F AFunc) : FFunc(AFunc) {}
  ~TScopeExit() { FFunc(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F FFunc;
};

}  // namespace vantrel
