// The bytecode format: the opcode enumeration, the instruction header, the
// 8-byte scalar operand types, the operand-record layouts and the constants
// shared by the emitter and the interpreter.
//
// An instruction is a 4-byte opcode, in the kq2 layout followed by the
// 16-byte TDocPos of its source (OCSIZE 20; brelvox2: OCSIZE 4), then its
// operand record.  Every multi-byte value is little-endian and unaligned:
// records are read and written with VmLoad / VmStore (memcpy), never through
// casts to structures.
//
// Nothing here depends on the layout, so the many files that include this
// header are compiled once for both programs.  The header size and the
// instruction lengths of a layout are the constants of instruction_size.h
// (for the machine, the emitter and whatever else is built per layout);
// code built once asks InstructionHeaderSize / EngineInstructionLength below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/base/types.h"
#include "engine/vm/operand_records.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// Scalar operand types (every one 8 bytes in a record).

using TCodePos = uint64_t;         // absolute code position; ENDJUMP: end of the run
using TCodeOffset = int64_t;       // relative distance from the jumping instruction's first byte
using TStackOffset = uint64_t;     // byte count on, or distance below the top of, the operand stack
using TStackInc = int64_t;         // change of the operand-stack top after the instruction
using TVarStackOffset = uint64_t;  // offset of a variable from the current frame's start
using TPointerOffset = int64_t;    // added to a pointer read from memory
using TParamSize = uint64_t;       // parameter-block size (natives use the low 16 bits)
using PCodePos = TCodePos*;
using PCodeOffset = TCodeOffset*;
using PStackInc = TStackInc*;
using PStackOffset = TStackOffset*;
using PVarStackOffset = TVarStackOffset*;
using PPointerOffset = TPointerOffset*;
using PParamSize = TParamSize*;

// The header of an instruction in the kq2 layout: the opcode, then the
// source position (TDocPos's line, column and file name).  In brelvox2 the
// header is the opcode alone.
inline constexpr uint32_t kPositionedHeaderSize = 20;
inline constexpr uint32_t TRY_NOFINALLY = 0xFFFFFFFFu;
inline constexpr uint32_t TRY_NOEXCEPT = 0xFFFFFFFEu;
inline constexpr TCodePos ENDJUMP = 0xFFFFFFFFFFFFFFFFull;

// ---------------------------------------------------------------------------
// Unaligned access to code and script memory.

template <typename T>
[[gnu::always_inline]] inline T VmLoad(const void* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
[[gnu::always_inline]] inline void VmStore(void* p, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(p, &v, sizeof(T));
}

// ---------------------------------------------------------------------------
// Operand records.

// What a record field holds; the emitter writes each kind with the writer of
// the same name (_UInt32, _Pointer, _CodePos, ...).  Not the data layer's
// TFieldKind (data, calculated, lookup): one name, one type.
enum class TOperandFieldKind : uint8_t {
  kUInt32,
  kPointer,
  kCodePos,
  kCodeOffset,
  kEvalProc,
  kStackInc,
  kStackOffset,
  kVarStackOffset,
  kPointerOffset,
  kParamSize,
  kReserved4,  // 4 bytes never written nor read
};

struct TFieldSpec {
  const char* name;
  TOperandFieldKind kind;
  uint8_t width = 8;
};

struct TOperandField {
  const char* name;
  TOperandFieldKind kind;
  uint8_t offset;
  uint8_t width;
};

inline constexpr std::size_t kMaxRecordFields = 8;

// The layout of one operand record: its fields in order and its size.
struct TRecordLayout {
  const char* name;
  uint8_t count;
  uint8_t size;
  TOperandField fields[kMaxRecordFields];

  // Byte offset of the named field within the record, -1 when absent.
  constexpr int Offset(std::string_view field) const {
    for (uint8_t i = 0; i < count; ++i)
      if (std::string_view(fields[i].name) == field) return fields[i].offset;
    return -1;
  }
  constexpr bool Has(std::string_view field) const { return Offset(field) >= 0; }
  // Number of fields an emitter fills (reserved bytes excluded).
  constexpr int ValueCount() const {
    int n = 0;
    for (uint8_t i = 0; i < count; ++i)
      if (fields[i].kind != TOperandFieldKind::kReserved4) ++n;
    return n;
  }
};

// A field's byte offset in a record layout, fixed when compiling (the
// machine's handlers must not search the field names at run time).
#define VANTREL_FIELD_OFFSET(Layout, Field) (std::integral_constant<int, (Layout).Offset(Field)>::value)

constexpr TRecordLayout MakeRecordLayout(const char* name, std::initializer_list<TFieldSpec> specs) {
  TRecordLayout r{name, 0, 0, {}};
  unsigned offset = 0;
  for (const TFieldSpec& s : specs) {
    r.fields[r.count++] = TOperandField{s.name, s.kind, static_cast<uint8_t>(offset), s.width};
    offset += s.width;
  }
  r.size = static_cast<uint8_t>(offset);
  return r;
}

#define VANTREL_LAYOUT_FIELD(field, kind, param)                                                         \
  TFieldSpec{#field, TOperandFieldKind::k##kind,                                                                \
             TOperandFieldKind::k##kind == TOperandFieldKind::kUInt32 || TOperandFieldKind::k##kind == TOperandFieldKind::kReserved4 \
                 ? uint8_t(4)                                                                            \
                 : uint8_t(8)},
#define VANTREL_X(rec) \
  inline constexpr TRecordLayout rec = MakeRecordLayout(#rec, {VANTREL_FIELDS_##rec(VANTREL_LAYOUT_FIELD)});
VANTREL_FIXED_RECORDS(VANTREL_X)
#undef VANTREL_X
#define VANTREL_OC_EVAL(d, l, r)                                                    \
  inline constexpr TRecordLayout TOC_Eval__##d##D_##l##L_##r##R = MakeRecordLayout( \
      "TOC_Eval__" #d "D_" #l "L_" #r "R", {VANTREL_EVAL_FIELDS(VANTREL_LAYOUT_FIELD, d, l, r)});
#include "engine/vm/opcodes.def"
#undef VANTREL_LAYOUT_FIELD

static_assert(TOC_IncTry.size == 16 && TOC_IncTry.Offset("JMPFINALLY") == 8);
static_assert(TOC_PopStackToVar.size == 16);
static_assert(TOC_Invoke_PVar_PVar.size == 40);
static_assert(TOC_Eval__PVarD_PVarL_PVarR.size == 56);
static_assert(TOC_Eval__StkD_PStkL_PStkR.size == 16);
static_assert(TOC_Eval__PtrD_PStkL_StkR.Offset("SOFFSETL") == 16);

// ---------------------------------------------------------------------------
// Operand addressing modes.  Their enumeration order is the evaluation
// family's order; the other families number them differently.

enum class EOperandMode : uint8_t { Ptr, Var, Stk, PVar, PStk };

constexpr uint32_t EvalModeIndex(EOperandMode m) { return static_cast<uint32_t>(m); }
constexpr uint32_t JumpModeIndex(EOperandMode m) {
  switch (m) {
    case EOperandMode::Stk:
      return 0;
    case EOperandMode::Var:
      return 1;
    case EOperandMode::Ptr:
      return 2;
    case EOperandMode::PStk:
      return 3;
    case EOperandMode::PVar:
      return 4;
  }
  return 0;
}
constexpr uint32_t InvokeSourceIndex(EOperandMode m) {
  return m == EOperandMode::Var ? 0 : m == EOperandMode::PVar ? 1 : 2;
}
constexpr uint32_t InvokeDestIndex(EOperandMode m) {
  switch (m) {
    case EOperandMode::Stk:
      return 0;
    case EOperandMode::PStk:
      return 1;
    case EOperandMode::Var:
      return 2;
    case EOperandMode::PVar:
      return 3;
    case EOperandMode::Ptr:
      return 4;
  }
  return 0;
}
constexpr uint32_t JumpWidthIndex(uint32_t w) { return w == 8 ? 0 : w == 16 ? 1 : w == 32 ? 2 : 3; }

// ---------------------------------------------------------------------------
// The opcodes.

enum opCode : uint32_t {
#define VANTREL_OC_CONTROL(name, operand) name,
#define VANTREL_OC_INCCALL(S) ocIncCall_##S,
#define VANTREL_OC_INVOKE(S) ocInvokeImported_##S,
#define VANTREL_OC_INVOKE_D(S, D) ocInvokeImported_##S##_##D,
#define VANTREL_OC_JMPRIF(Sense, W, M) ocJmpR##Sense##W##_##M,
#define VANTREL_OC_EVAL(d, l, r) ocEval_##d##D_##l##L_##r##R,
#include "engine/vm/opcodes.def"
};
using opCodeTypeP = const opCode*;
static_assert(sizeof(opCode) == 4);

inline constexpr uint32_t kOpcodeCount = 185;
inline constexpr uint32_t kLastOpcode = kOpcodeCount - 1;
static_assert(ocEval_PVarD_PStkL_PStkR == kLastOpcode);

// The numbering formulas of the families.
#define VANTREL_OC_INCCALL(S) static_assert(ocIncCall_##S == 22 + InvokeSourceIndex(EOperandMode::S));
#define VANTREL_OC_INVOKE(S) static_assert(ocInvokeImported_##S == 25 + InvokeSourceIndex(EOperandMode::S));
#define VANTREL_OC_INVOKE_D(S, D)             \
  static_assert(ocInvokeImported_##S##_##D == \
                28 + 5 * InvokeSourceIndex(EOperandMode::S) + InvokeDestIndex(EOperandMode::D));
#define VANTREL_OC_JMPRIF(Sense, W, M)                                                      \
  static_assert(ocJmpR##Sense##W##_##M == 45 + 20 * (std::string_view(#Sense) == "IfNot") + \
                                              4 * JumpModeIndex(EOperandMode::M) + JumpWidthIndex(W));
#define VANTREL_OC_EVAL(d, l, r)                                                          \
  static_assert(ocEval_##d##D_##l##L_##r##R == 85 + 25 * EvalModeIndex(EOperandMode::d) + \
                                                   5 * EvalModeIndex(EOperandMode::l) +   \
                                                   EvalModeIndex(EOperandMode::r));
#include "engine/vm/opcodes.def"
static_assert(ocJmp == 43 && ocJmpR == 44 && ocDecCall_EndTry == 21);

// ---------------------------------------------------------------------------
// Per-opcode description: name, family, modes and operand record.

enum class TOpcodeFamily : uint8_t { Control, IncCall, Invoke, InvokeResult, JmpRIf, Eval };

struct TOpcodeInfo {
  const char* name;
  TOpcodeFamily family;
  // Control: unused.  IncCall / Invoke: a = source.  InvokeResult: a = source,
  // b = destination.  JmpRIf: a = place, width in bits, ifNot.  Eval: a, b, c
  // = destination, left, right.
  EOperandMode a, b, c;
  uint8_t width;
  bool ifNot;
  const TRecordLayout* record;

  constexpr uint32_t RecordSize() const { return record->size; }
};

inline constexpr TOpcodeInfo kOpcodeInfo[kOpcodeCount] = {
#define VANTREL_M(m) EOperandMode::m
#define VANTREL_OC_CONTROL(name, operand) \
  {#name, TOpcodeFamily::Control, VANTREL_M(Ptr), VANTREL_M(Ptr), VANTREL_M(Ptr), 0, false, &operand},
#define VANTREL_OC_INCCALL(S)                                                                \
  {"ocIncCall_" #S, TOpcodeFamily::IncCall, VANTREL_M(S), VANTREL_M(Ptr), VANTREL_M(Ptr), 0, \
   false,           &TOC_Invoke_##S},
#define VANTREL_OC_INVOKE(S)                                                                              \
  {"ocInvokeImported_" #S, TOpcodeFamily::Invoke, VANTREL_M(S), VANTREL_M(Ptr), VANTREL_M(Ptr), 0, false, \
   &TOC_Invoke_##S},
#define VANTREL_OC_INVOKE_D(S, D) \
  {"ocInvokeImported_" #S "_" #D, \
   TOpcodeFamily::InvokeResult,   \
   VANTREL_M(S),                  \
   VANTREL_M(D),                  \
   VANTREL_M(Ptr),                \
   0,                             \
   false,                         \
   &TOC_Invoke_##S##_##D},
#define VANTREL_OC_JMPRIF(Sense, W, M)  \
  {"ocJmpR" #Sense #W "_" #M,           \
   TOpcodeFamily::JmpRIf,               \
   VANTREL_M(M),                        \
   VANTREL_M(Ptr),                      \
   VANTREL_M(Ptr),                      \
   W,                                   \
   std::string_view(#Sense) == "IfNot", \
   &VANTREL_JMPRIF_RECORD_##M},
#define VANTREL_JMPRIF_RECORD_Stk kOperandCodeOffset
#define VANTREL_JMPRIF_RECORD_PStk kOperandCodeOffset
#define VANTREL_JMPRIF_RECORD_Var TOC_JmpR_Var
#define VANTREL_JMPRIF_RECORD_Ptr TOC_JmpR_Ptr
#define VANTREL_JMPRIF_RECORD_PVar TOC_JmpR_PVar
#define VANTREL_OC_EVAL(d, l, r)        \
  {                                     \
      "ocEval_" #d "D_" #l "L_" #r "R", \
      TOpcodeFamily::Eval,              \
      VANTREL_M(d),                     \
      VANTREL_M(l),                     \
      VANTREL_M(r),                     \
      0,                                \
      false,                            \
      &TOC_Eval__##d##D_##l##L_##r##R},
#include "engine/vm/opcodes.def"
#undef VANTREL_M
#undef VANTREL_JMPRIF_RECORD_Stk
#undef VANTREL_JMPRIF_RECORD_PStk
#undef VANTREL_JMPRIF_RECORD_Var
#undef VANTREL_JMPRIF_RECORD_Ptr
#undef VANTREL_JMPRIF_RECORD_PVar
};

constexpr const TOpcodeInfo& OpcodeInfo(opCode op) { return kOpcodeInfo[op]; }

// The instruction header's size (OCSIZE) and an opcode's instruction length
// in the layout of the engine the program links, for code compiled once for
// both layouts (defined in the machine's library, built per layout).
uint32_t InstructionHeaderSize();
uint32_t EngineInstructionLength(opCode op);

// "ocJmpRIf32_PStk" for 59; "" for a value above 184.
const char* OpcodeName(uint32_t op);
// The opcode named Name, or -1.
int32_t OpcodeByName(std::string_view Name);

// One line describing the instruction at Code + Pos: its position, its name,
// in kq2 its source position, and its operand fields
// ("0020 ocPopStackToVar [3:7 t.p] SIZE=4 VOFFSET=8").  An opcode above 184
// gives "<pos> ?<value>".
std::string DumpInstruction(const void* Code, std::size_t Pos);
// Every instruction from 0 to Len, one line each, following the lengths (a
// listing; jumps are not followed).  Stops at an unknown opcode.
std::string DumpCode(const void* Code, std::size_t Len);

}  // namespace vantrel
