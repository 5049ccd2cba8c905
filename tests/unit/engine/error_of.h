// The message of the error a call raises, for the engine's tests.
#pragma once

#include <string>

#include "engine/base/exceptions.h"

namespace vantrel::test {

// The message of the exception of type E that AFunc raises; None when it
// raises none.
template <typename E = Exception, typename F>
std::string MessageOf(F&& AFunc, const char* None = "") {
  try {
    AFunc();
  } catch (const E& e) {
    return e.Message();
  }
  return None;
}

// The message of the engine error that AFunc raises, or "(no error)".
template <typename F>
std::string ErrorOf(F&& AFunc) {
  return MessageOf<zrException>(AFunc, "(no error)");
}

}  // namespace vantrel::test
