// The message of the error of class E (the engine's zrException unless
// another is named) that F raises; "<nothing raised>" when it raises none.
#pragma once

#include <string>

#include "engine/base/exceptions.h"

namespace vantrel {

template <typename E = zrException, typename F>
std::string Raised(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "<nothing raised>";
}

}  // namespace vantrel
