// A GUID as it lies in memory: the engine's interface identifiers and the
// UUIDs the utility library makes.
#pragma once

#include <cstdint>

namespace vantrel {

struct TGUID {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};
static_assert(sizeof(TGUID) == 16);

}  // namespace vantrel
