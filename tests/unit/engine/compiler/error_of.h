// The message of the engine error that a call raises, or "(no error)".
#pragma once

#include <string>

#include "engine/base/exceptions.h"

namespace vantrel::test {

template <typename F>
std::string ErrorOf(F&& AFunc) {
  try {
    AFunc();
  } catch (const zrException& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace vantrel::test
