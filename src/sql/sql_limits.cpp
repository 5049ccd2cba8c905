/*
 * Turns environment texts into limits kept in a function-local static; a text that is empty, zero,
 * signed or not all digits gives the default.
 */
#include "sql/sql_limits.h"

#include <cstdlib>
#include <string_view>

namespace vantrel::sql {

namespace {

int64_t Setting(const char* name, int64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  int64_t n = 0;
  for (const char* p = v; *p; ++p) {
    // Tested before multiplying, so n * 10 + 9 still fits in int64_t.
    if (*p < '0' || *p > '9' || n > (INT64_MAX - 9) / 10) return fallback;
    n = n * 10 + (*p - '0');
  }
  return n > 0 ? n : fallback;
}

}  // namespace

const SqlLimits& SqlLimits::Process() {
  static const SqlLimits limits{Setting(kMaxRowsSetting, kDefaultMaxRows),
                                Setting(kMaxBytesSetting, kDefaultMaxBytes),
                                Setting(kMaxJoinRowsSetting, kDefaultMaxJoinRows)};
  return limits;
}

}  // namespace vantrel::sql
