// Operands for tests of floating-point and currency arithmetic: read through
// a volatile, so that nothing is folded at compile time and each operation
// runs on the processor; and the message of an invalid operation.
#pragma once

#include <string>

namespace vantrel::test {

template <class T>
T V(T x) {
  volatile T v = x;
  return v;
}

inline const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";

}  // namespace vantrel::test
