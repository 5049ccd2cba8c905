// The source position in an instruction header (kq2 layout only).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/base/types.h"
#include "engine/vm/instruction_size.h"

namespace vantrel {

// A copy of the TDocPos in the header of the instruction at Instr;
// NullDocPos in brelvox2.  The header holds the position in TDocPos's
// in-memory form (its file name is a reference to a block that lives as long
// as the process).
inline TDocPos ReadInstructionPos(const void* Instr) {
  if constexpr (!kInstructionPositions) {
    return TDocPos{};
  } else {
    alignas(TDocPos) unsigned char raw[sizeof(TDocPos)];
    std::memcpy(raw, static_cast<const uint8_t*>(Instr) + 4, sizeof raw);
    return *std::launder(reinterpret_cast<const TDocPos*>(raw));
  }
}

}  // namespace vantrel
