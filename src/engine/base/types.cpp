/*
 * Turns enumeration values into display names, publishes the addresses of the integer limits,
 * folds and hashes identifiers, and formats pointers and unsigned numbers. The name arrays expand
 * the same lists as the enumerations, so an ordinal is directly an index. Nothing here keeps
 * changing state, so the functions can be called in any order.
 */
#include "engine/base/types.h"

#include <cstring>

namespace vantrel {

// ---------------------------------------------------------------------------
// Display names, derived from the member names.

namespace {

constexpr const char* kBaseTypeNames[] = {
#define VANTREL_X(name, size) #name,
    VANTREL_ZARO_BASE_TYPES(VANTREL_X)
#undef VANTREL_X
};
constexpr const char* kOperatorNames[] = {
#define VANTREL_X(name, str, code, prec, assoc) #name,
    VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
};
constexpr const char* kCompilerOptionNames[] = {
#define VANTREL_X(name) #name,
    VANTREL_ZARO_COMPILER_OPTIONS(VANTREL_X)
#undef VANTREL_X
};

template <std::size_t N>
std::string Stripped(const char* const (&names)[N], std::size_t index, std::size_t prefix) {
  // Catches values cast from outside the enumeration, which give an empty string. The prefix must
  // not be longer than any name in the array.
  if (index >= N) return std::string();
  return std::string(names[index] + prefix);
}

}  // namespace

std::string ZaroTypeToString(EZaroBaseType Token) {
  return Stripped(kBaseTypeNames, static_cast<std::size_t>(Token), 2);
}
std::string ZaroOperatorToString(EOperator Token) {
  return Stripped(kOperatorNames, static_cast<std::size_t>(Token), 3);
}
std::string CompilerOptionToString(ECompilerOption Option) {
  return Stripped(kCompilerOptionNames, static_cast<std::size_t>(Option), 3);
}

// ---------------------------------------------------------------------------
// Integer limit tables.

const TLimitTable ZaroTypeLow = {{nullptr, &LowUInt8, &LowInt8, &LowUInt16, &LowInt16, &LowUInt32, &LowInt32,
                                      &LowUInt64, &LowInt64}};
// Entries follow the enumeration order, unsigned before signed at each width; the slots after
// ltInt64 are left out and so become null. A reader must cast the address to the type of its
// index.
const TLimitTable ZaroTypeHigh = {{nullptr, &HighUInt8, &HighInt8, &HighUInt16, &HighInt16, &HighUInt32,
                                       &HighInt32, &HighUInt64, &HighInt64}};

// ---------------------------------------------------------------------------
// Folding and hashing.

std::string ZaroCase(std::string_view Str) {
  std::string r(Str);
  CaseInPlace(r);
  return r;
}

void CaseInPlace(std::string& Str) {
  for (char& c : Str) c = CaseChar(c);
}

uint32_t HashFolded(std::string_view Value) {
  char buf[128];
  // Names up to 128 bytes are folded on the stack to spare an allocation. Both paths hash the same
  // folded bytes, so the length limit does not affect the result.
  if (Value.size() <= sizeof buf) {
    for (std::size_t i = 0; i < Value.size(); ++i) buf[i] = CaseChar(Value[i]);
    return ZaroHash(buf, Value.size());
  }
  return ZaroHash(ZaroCase(Value));
}

// ---------------------------------------------------------------------------
// Display helpers.

std::string PointerToString(const void* const* P) {
  if (P == nullptr) return "nil";
  // The slot may lie unaligned in a frame or record.
  uintptr_t v;
  std::memcpy(&v, P, sizeof v);
  // Without this test a null pointer would come out as a bare "0x", because the loop below writes
  // no digit for zero.
  if (v == 0) return "nil";
  char digits[2 * sizeof(uintptr_t)];
  int n = 0;
  while (v != 0) {
    // Digits come out lowest first, so 0x1F is stored as F, 1 and read back in reverse.
    digits[n++] = "0123456789ABCDEF"[v & 15];
    v >>= 4;
  }
  std::string r = "0x";
  while (n > 0) r.push_back(digits[--n]);
  return r;
}

std::string UIntToStr(uint32_t I) {
  char digits[10];
  int n = 0;
  // The body runs once even for 0, which gives "0"; ten places are enough for 4294967295.
  do {
    digits[n++] = static_cast<char>('0' + I % 10);
    I /= 10;
  } while (I != 0);
  std::string r;
  r.reserve(static_cast<std::size_t>(n));
  while (n > 0) r.push_back(digits[--n]);
  return r;
}

}  // namespace vantrel
