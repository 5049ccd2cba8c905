// "ClassName: message" of the library exception a call raises, or
// "(no error)": one string to compare in tables of cases.
#pragma once

#include <functional>
#include <string>

#include "rtl/exceptions.h"

namespace vantrel::testing {

inline std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "(no error)";
}

}  // namespace vantrel::testing
