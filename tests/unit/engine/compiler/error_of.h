// The message of the engine error that F raises, or "(no error)".
#pragma once

#include <functional>
#include <string>

#include "engine/base/exceptions.h"

namespace vantrel::test {

inline std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const zrException& E) {
    return E.Message();
  }
  return "(no error)";
}

}  // namespace vantrel::test
