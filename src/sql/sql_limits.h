// How much one statement of the text-file SQL engine may build or visit:
// the rows and the bytes of a result set, the length of one text an
// expression computes, and the row combinations a join walks through (the
// product of its tables' row counts, checked before the join starts).  The
// defaults are generous; the environment variables VANTREL_SQL_MAX_ROWS,
// VANTREL_SQL_MAX_BYTES and VANTREL_SQL_MAX_JOIN_ROWS change them for the
// process (read once, at the first use).  A statement past a limit fails
// with a message that names the setting.
#pragma once

#include <cstdint>

namespace vantrel::sql {

inline constexpr const char* kMaxRowsSetting = "VANTREL_SQL_MAX_ROWS";
inline constexpr const char* kMaxBytesSetting = "VANTREL_SQL_MAX_BYTES";
inline constexpr const char* kMaxJoinRowsSetting = "VANTREL_SQL_MAX_JOIN_ROWS";
inline constexpr int64_t kDefaultMaxRows = 10'000'000;
inline constexpr int64_t kDefaultMaxBytes = int64_t{1} << 30;
inline constexpr int64_t kDefaultMaxJoinRows = 100'000'000;

struct SqlLimits {
  int64_t MaxRows = kDefaultMaxRows;
  int64_t MaxBytes = kDefaultMaxBytes;
  int64_t MaxJoinRows = kDefaultMaxJoinRows;
  // The process's limits: the defaults, or the environment's positive
  // whole numbers.
  static const SqlLimits& Process();
};

}  // namespace vantrel::sql
