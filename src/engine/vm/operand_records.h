// Field lists of the operand records.  A list is a macro taking a macro F and
// expanding to one F(FIELD, Kind, AParam) per field, in the order of the
// record: the field's name, its value kind (TOperandFieldKind::k<Kind>) and the name
// of the emitter parameter that fills it.  Every field follows the previous
// one directly.  The record layouts (opcodes.h), the emitter parameter lists
// and the emitter bodies (code_emitter.h) all expand these lists.
#pragma once

// Operands of the control opcodes that carry a single value.
#define VANTREL_FIELDS_kOperandNone(F)
#define VANTREL_FIELDS_kOperandStackOffset(F) F(N, StackOffset, Len)
#define VANTREL_FIELDS_kOperandCodePos(F) F(TARGET, CodePos, Target)
#define VANTREL_FIELDS_kOperandCodeOffset(F) F(OFFSET, CodeOffset, Jmp)

// The room of a value of a managed type (a string, a dynamic array, a
// record that holds one ...) on the operand stack: its size and its type,
// which releases the value when the run abandons it there.
#define VANTREL_FIELDS_TOC_InitStack(F) F(N, StackOffset, Len) F(TYPE, Pointer, AType)
#define VANTREL_FIELDS_TOC_PopStackToVar(F) \
  F(SIZE, StackOffset, ASize) F(VOFFSET, VarStackOffset, VarStackOffset)
#define VANTREL_FIELDS_TOC_IncTry(F) \
  F(JMP, CodeOffset, AJmp) F(JMPFINALLY, UInt32, AJmpFinally) F(RESERVED, Reserved4, Reserved)

// Script calls and native calls without result.
#define VANTREL_FIELDS_TOC_Invoke_Var(F) \
  F(VOFFSET, VarStackOffset, AVOffset) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_PVar(F) \
  F(VOFFSET, VarStackOffset, AVOffset) F(POFFSET, PointerOffset, APOffset) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Ptr(F) F(PTR, Pointer, APtr) F(PARAMSIZE, ParamSize, AParamSize)

// Native calls with result: source fields end in S, destination fields in D.
#define VANTREL_FIELDS_TOC_Invoke_Var_Stk(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS) F(PARAMSIZE, ParamSize, AParamSize) F(STACKINC, StackInc, AStackInc)
#define VANTREL_FIELDS_TOC_Invoke_Var_PStk(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Var_Var(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS)     \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Var_PVar(F)                                \
  F(VOFFSETS, VarStackOffset, AVOffsetS)                                     \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(POFFSET, PointerOffset, APOffset) \
      F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Var_Ptr(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS) F(PTRD, Pointer, APtrD) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_PVar_Stk(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS)      \
  F(POFFSETS, PointerOffset, APOffsetS) F(PARAMSIZE, ParamSize, AParamSize) F(STACKINC, StackInc, AStackInc)
#define VANTREL_FIELDS_TOC_Invoke_PVar_PStk(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS)       \
  F(POFFSETS, PointerOffset, APOffsetS) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_PVar_Var(F)                                  \
  F(VOFFSETS, VarStackOffset, AVOffsetS)                                       \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(POFFSETS, PointerOffset, APOffsetS) \
      F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_PVar_PVar(F)                                 \
  F(VOFFSETS, VarStackOffset, AVOffsetS)                                       \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(POFFSETS, PointerOffset, APOffsetS) \
      F(POFFSETD, PointerOffset, APOffsetD) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_PVar_Ptr(F) \
  F(VOFFSETS, VarStackOffset, AVOffsetS)      \
  F(POFFSETS, PointerOffset, APOffsetS) F(PTRD, Pointer, APtrD) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Ptr_Stk(F) \
  F(PTRS, Pointer, APtrS) F(PARAMSIZE, ParamSize, AParamSize) F(STACKINC, StackInc, AStackInc)
#define VANTREL_FIELDS_TOC_Invoke_Ptr_PStk(F) F(PTRS, Pointer, APtrS) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Ptr_Var(F) \
  F(PTRS, Pointer, APtrS) F(VOFFSETD, VarStackOffset, AVOffsetD) F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Ptr_PVar(F)                                \
  F(PTRS, Pointer, APtrS)                                                    \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(POFFSET, PointerOffset, APOffset) \
      F(PARAMSIZE, ParamSize, AParamSize)
#define VANTREL_FIELDS_TOC_Invoke_Ptr_Ptr(F) \
  F(PTRS, Pointer, APtrS) F(PTRD, Pointer, APtrD) F(PARAMSIZE, ParamSize, AParamSize)

// Conditional jumps on a variable, a fixed address or a pointer variable.
#define VANTREL_FIELDS_TOC_JmpR_Var(F) \
  F(OFFSET, CodeOffset, Jmp) F(VARSTACKOFFSET, VarStackOffset, AVarStackOffset)
#define VANTREL_FIELDS_TOC_JmpR_Ptr(F) F(OFFSET, CodeOffset, Jmp) F(PTR, Pointer, APtr)
#define VANTREL_FIELDS_TOC_JmpR_PVar(F) \
  F(OFFSET, CodeOffset, Jmp)            \
  F(VARSTACKOFFSET, VarStackOffset, AVarStackOffset) F(POINTEROFFSET, PointerOffset, APointerOffset)

// Every named record with a fixed field list.
#define VANTREL_FIXED_RECORDS(X)                                                                            \
  X(kOperandNone)                                                                                           \
  X(kOperandStackOffset) X(kOperandCodePos) X(kOperandCodeOffset) X(TOC_InitStack) X(TOC_PopStackToVar)     \
      X(TOC_IncTry)                                                                                         \
      X(TOC_Invoke_Var) X(TOC_Invoke_PVar) X(TOC_Invoke_Ptr) X(TOC_Invoke_Var_Stk) X(TOC_Invoke_Var_PStk)   \
          X(TOC_Invoke_Var_Var) X(TOC_Invoke_Var_PVar) X(TOC_Invoke_Var_Ptr) X(TOC_Invoke_PVar_Stk)         \
              X(TOC_Invoke_PVar_PStk) X(TOC_Invoke_PVar_Var) X(TOC_Invoke_PVar_PVar) X(TOC_Invoke_PVar_Ptr) \
                  X(TOC_Invoke_Ptr_Stk) X(TOC_Invoke_Ptr_PStk) X(TOC_Invoke_Ptr_Var) X(TOC_Invoke_Ptr_PVar) \
                      X(TOC_Invoke_Ptr_Ptr) X(TOC_JmpR_Var) X(TOC_JmpR_Ptr) X(TOC_JmpR_PVar)

// Evaluation records follow one rule: PROC; then the destination, left and
// right operand by mode (Ptr: PTR<x>; Var: VOFFSET<x>; Stk: SOFFSET<x>, none
// for the destination; PVar: VOFFSET<x> and P<DEST|LEFT|RIGHT>OFFSET; PStk:
// none, except SOFFSETL for a PStk left operand beside a Stk right one); then
// STACKINC when any of the three is Stk.
#define VANTREL_EVAL_FIELDS(F, d, l, r) \
  F(PROC, EvalProc, AProc)              \
  VANTREL_EVAL_D_##d(F) VANTREL_EVAL_L_##l(F, r) VANTREL_EVAL_R_##r(F) VANTREL_EVAL_STACKINC(F, d, l, r)

#define VANTREL_EVAL_D_Ptr(F) F(PTRD, Pointer, APtrD)
#define VANTREL_EVAL_D_Var(F) F(VOFFSETD, VarStackOffset, AVOffsetD)
#define VANTREL_EVAL_D_Stk(F)
#define VANTREL_EVAL_D_PVar(F) \
  F(VOFFSETD, VarStackOffset, AVOffsetD) F(PDESTOFFSET, PointerOffset, APDestOffset)

#define VANTREL_EVAL_L_Ptr(F, r) F(PTRL, Pointer, APtrL)
#define VANTREL_EVAL_L_Var(F, r) F(VOFFSETL, VarStackOffset, AVOffsetL)
#define VANTREL_EVAL_L_Stk(F, r) F(SOFFSETL, StackOffset, ASOffsetL)
#define VANTREL_EVAL_L_PVar(F, r) \
  F(VOFFSETL, VarStackOffset, AVOffsetL) F(PLEFTOFFSET, PointerOffset, APLeftOffset)
#define VANTREL_EVAL_L_PStk(F, r) VANTREL_EVAL_PSTKL_##r(F)
#define VANTREL_EVAL_PSTKL_Ptr(F)
#define VANTREL_EVAL_PSTKL_Var(F)
#define VANTREL_EVAL_PSTKL_Stk(F) F(SOFFSETL, StackOffset, ASOffsetL)
#define VANTREL_EVAL_PSTKL_PVar(F)
#define VANTREL_EVAL_PSTKL_PStk(F)

#define VANTREL_EVAL_R_Ptr(F) F(PTRR, Pointer, APtrR)
#define VANTREL_EVAL_R_Var(F) F(VOFFSETR, VarStackOffset, AVOffsetR)
#define VANTREL_EVAL_R_Stk(F) F(SOFFSETR, StackOffset, ASOffsetR)
#define VANTREL_EVAL_R_PVar(F) \
  F(VOFFSETR, VarStackOffset, AVOffsetR) F(PRIGHTOFFSET, PointerOffset, APRightOffset)
#define VANTREL_EVAL_R_PStk(F)

#define VANTREL_EVAL_ISSTK_Ptr 0
#define VANTREL_EVAL_ISSTK_Var 0
#define VANTREL_EVAL_ISSTK_Stk 1
#define VANTREL_EVAL_ISSTK_PVar 0
#define VANTREL_EVAL_ISSTK_PStk 0
#define VANTREL_EVAL_STACKINC(F, d, l, r) \
  VANTREL_EVAL_SI(F, VANTREL_EVAL_ISSTK_##d, VANTREL_EVAL_ISSTK_##l, VANTREL_EVAL_ISSTK_##r)
#define VANTREL_EVAL_SI(F, a, b, c) VANTREL_EVAL_SI_(F, a, b, c)
#define VANTREL_EVAL_SI_(F, a, b, c) VANTREL_EVAL_SI_##a##b##c(F)
#define VANTREL_EVAL_SI_000(F)
#define VANTREL_EVAL_SI_001(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_010(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_011(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_100(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_101(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_110(F) F(STACKINC, StackInc, AStackInc)
#define VANTREL_EVAL_SI_111(F) F(STACKINC, StackInc, AStackInc)
