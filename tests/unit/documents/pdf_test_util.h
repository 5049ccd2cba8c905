// Helpers of the PDF writer tests: bytes written by a value, a pinned clock,
// the message a call raises.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf/pdf_objects.h"
#include "rtl/streams.h"
#include "util/environment.h"

namespace vantrel::pdftest {

inline std::string Inline(TPdfObject& O) {
  TMemoryStream m;
  O.WriteToStream(m);
  return m.DataString();
}

// The clock reads 2024-03-05 07:08:09 local time plus gSeconds.
inline int64_t gClockOffset = 0;
inline TimeOfDay PinnedClock() {
  // 2024-03-05 07:08:09 UTC; the tests run with TZ unset or UTC.
  return TimeOfDay{1709622489 + gClockOffset, 0};
}

struct ClockPin {
  ClockPin() {
    gClockOffset = 0;
    SetClockSource(&PinnedClock);
  }
  ~ClockPin() { SetClockSource(nullptr); }
};

// The lines of a content stream (split at LF).
inline std::vector<std::string> Lines(std::string_view S) {
  std::vector<std::string> r;
  std::size_t b = 0;
  while (b < S.size()) {
    auto e = S.find('\n', b);
    if (e == std::string_view::npos) e = S.size();
    r.emplace_back(S.substr(b, e - b));
    b = e + 1;
  }
  return r;
}

// The message of the E that F raises; "no error", or "wrong class: ..." for
// an exception of another class.
template <class E>
std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return std::string("wrong class: ") + e.what();
  }
  return "no error";
}

}  // namespace vantrel::pdftest
