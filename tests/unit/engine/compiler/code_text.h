// A compile's code as text, for tests that compare two compiles: every
// instruction with its source position and fields, the addresses numbered
// in the order they first appear (two compiles never share one), the
// operator procedures as they are (one process holds them once).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "engine/base/engine_layout.h"
#include "engine/compiler/compiler.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

inline std::string CodeText(TZaroCompiler& C) {
  const auto* code = static_cast<const uint8_t*>(C.Emitter()->Code());
  const int32_t len = C.Emitter()->CodeLen();
  std::map<uint64_t, int> ids;
  std::ostringstream r;
  r << "stack " << C.Emitter()->MaxStack() << " pointers " << C.Emitter()->CodePointerCount() << "\n";
  for (int32_t at = 0; at < len;) {
    uint32_t op = 0;
    std::memcpy(&op, code + at, sizeof op);
    if (op >= kOpcodeCount) return r.str() + "bad opcode";
    const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
    r << at << " " << info.name;
    if (EngineKeepsPositions()) {
      uint32_t line = 0, col = 0;
      TDocFileName name;
      std::memcpy(&line, code + at + 4, sizeof line);
      std::memcpy(&col, code + at + 8, sizeof col);
      std::memcpy(static_cast<void*>(&name), code + at + 12, sizeof name);
      r << " @" << name.view() << ":" << line << ":" << col;
    }
    for (uint8_t i = 0; i < info.record->count; ++i) {
      const TOperandField& f = info.record->fields[i];
      if (f.kind == TOperandFieldKind::kReserved4) continue;
      uint64_t v = 0;
      std::memcpy(&v, code + at + InstructionHeaderSize() + f.offset, f.width);
      r << " " << f.name << "=";
      if (f.kind == TOperandFieldKind::kPointer && v != 0)
        r << "#" << ids.emplace(v, static_cast<int>(ids.size())).first->second;
      else
        r << v;
    }
    r << "\n";
    at += static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op)));
  }
  return r.str();
}

// Where two code texts part: "" when they are equal, else the first line
// that differs in each.
inline std::string CodeTextDifference(const std::string& A, const std::string& B) {
  if (A == B) return std::string();
  std::istringstream a(A), b(B);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "equal lines, different ends";
    if (!ha || !hb || la != lb)
      return "line " + std::to_string(line) + ":\n  " + (ha ? la : "(end)") + "\n  " + (hb ? lb : "(end)");
  }
}

}  // namespace vantrel
