/*
 * Turns bytecode into readable text and answers opcode queries for code that is built once for
 * both layouts. DumpCode walks a block from its start, checks that each instruction fits, and has
 * DumpInstruction format it; that in turn uses the record layout in kOpcodeInfo to find each
 * operand and FieldText to print it. The functions keep no state and only read the code bytes.
 */
#include "engine/vm/opcodes.h"

#include <cinttypes>
#include <cstdio>

#include "engine/vm/instruction_pos.h"
#include "engine/vm/instruction_size.h"

namespace vantrel {

const char* OpcodeName(uint32_t op) { return op < kOpcodeCount ? kOpcodeInfo[op].name : ""; }

uint32_t InstructionHeaderSize() { return OCSIZE; }
uint32_t EngineInstructionLength(opCode op) { return InstructionLength(op); }

int32_t OpcodeByName(std::string_view Name) {
  // Linear scan with an exact, case-sensitive comparison; the table index is itself the opcode
  // value.
  for (uint32_t op = 0; op < kOpcodeCount; ++op)
    if (Name == kOpcodeInfo[op].name) return static_cast<int32_t>(op);
  return -1;
}

namespace {

std::string FieldText(const TOperandField& f, const uint8_t* p) {
  char buf[64];
  switch (f.kind) {
    case TOperandFieldKind::kUInt32: {
      uint32_t v = VmLoad<uint32_t>(p);
      // The two markers are tested before the signed formatting, which would otherwise show them
      // as -1 and -2.
      if (v == TRY_NOFINALLY) return "TRY_NOFINALLY";
      if (v == TRY_NOEXCEPT) return "TRY_NOEXCEPT";
      std::snprintf(buf, sizeof buf, "%" PRId32, static_cast<int32_t>(v));
      return buf;
    }
    case TOperandFieldKind::kPointer:
    case TOperandFieldKind::kEvalProc:
      std::snprintf(buf, sizeof buf, "0x%" PRIX64, VmLoad<uint64_t>(p));
      return buf;
    case TOperandFieldKind::kCodePos: {
      uint64_t v = VmLoad<uint64_t>(p);
      if (v == ENDJUMP) return "ENDJUMP";
      std::snprintf(buf, sizeof buf, "%" PRIu64, v);
      return buf;
    }
    // These kinds are signed, so a backward jump prints as a negative distance.
    case TOperandFieldKind::kCodeOffset:
    case TOperandFieldKind::kStackInc:
    case TOperandFieldKind::kPointerOffset:
      std::snprintf(buf, sizeof buf, "%" PRId64, VmLoad<int64_t>(p));
      return buf;
    case TOperandFieldKind::kStackOffset:
    case TOperandFieldKind::kVarStackOffset:
    case TOperandFieldKind::kParamSize:
      std::snprintf(buf, sizeof buf, "%" PRIu64, VmLoad<uint64_t>(p));
      return buf;
    case TOperandFieldKind::kReserved4:
      break;
  }
  return {};
}

}  // namespace

// Takes no length: the caller must guarantee that the whole instruction is readable, or just its 4
// opcode bytes when the opcode is unknown.
std::string DumpInstruction(const void* Code, std::size_t Pos) {
  const uint8_t* p = static_cast<const uint8_t*>(Code) + Pos;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04zu ", Pos);
  std::string line = buf;
  uint32_t op = VmLoad<uint32_t>(p);
  if (op >= kOpcodeCount) {
    std::snprintf(buf, sizeof buf, "?%" PRIu32, op);
    return line + buf;
  }
  const TOpcodeInfo& info = kOpcodeInfo[op];
  line += info.name;
  // Without positions in the header, the bytes after the opcode are already operands and must not
  // be read as a position.
  if constexpr (kInstructionPositions) {
    TDocPos pos = ReadInstructionPos(p);
    if (pos.Line != 0 || pos.Col != 0 || !pos.FileName.empty()) {
      std::snprintf(buf, sizeof buf, " [%" PRIu32 ":%" PRIu32, pos.Line, pos.Col);
      line += buf;
      if (!pos.FileName.empty()) {
        line += ' ';
        line += pos.FileName.view();
      }
      line += ']';
    }
  }
  const uint8_t* rec = p + OCSIZE;
  for (uint8_t i = 0; i < info.record->count; ++i) {
    const TOperandField& f = info.record->fields[i];
    if (f.kind == TOperandFieldKind::kReserved4) continue;
    line += ' ';
    line += f.name;
    line += '=';
    // Field offsets count from the record, not the instruction: with a 20-byte header and Pos 20,
    // the record starts at 40 and a field at offset 8 is read at 48.
    line += FieldText(f, rec + f.offset);
  }
  return line;
}

std::string DumpCode(const void* Code, std::size_t Len) {
  std::string out;
  std::size_t pos = 0;
  // One to three leftover bytes cannot hold an opcode and end the listing without a line.
  while (pos + 4 <= Len) {
    uint32_t op = VmLoad<uint32_t>(static_cast<const uint8_t*>(Code) + pos);
    if (op >= kOpcodeCount) {
      out += DumpInstruction(Code, pos);
      out += '\n';
      break;
    }
    std::size_t len = InstructionLength(static_cast<opCode>(op));
    // Must precede DumpInstruction, which would read operands past the end: 36 bytes at position
    // 20 need 56, so a Len of 50 gives the truncated line.
    if (pos + len > Len) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04zu ", pos);
      out += buf;
      out += kOpcodeInfo[op].name;
      out += " (truncated)\n";
      break;
    }
    out += DumpInstruction(Code, pos);
    out += '\n';
    pos += len;
  }
  return out;
}

}  // namespace vantrel
