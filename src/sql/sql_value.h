// Values in flight inside the SQL engine: empty, text, real, 32-bit and
// 64-bit integers and booleans, with the engine's comparison, arithmetic and
// conversion rules.  Cells only ever hold text; numbers exist while an
// expression runs.
//
// Rules: text with a number compares and computes as reals (the text read
// with "." as decimal separator and "," thousands separators skipped); text
// + text joins; integers +, -, * stay integers (64 bits); "/" gives a real;
// booleans are -1 and 0 as numbers and "True"/"False" as text.  Failures
// raise EVariantError, EZeroDivide or EInvalidOp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::sql {

enum class SqlKind : uint8_t { Empty, Text, Real, Int32, Int64, Bool };

struct SqlValue {
  SqlKind kind = SqlKind::Empty;
  bool b = false;
  int64_t i = 0;
  double d = 0;
  std::string s = {};

  static SqlValue Text(std::string_view t) { return {.kind = SqlKind::Text, .s = std::string(t)}; }
  static SqlValue Real(double x) { return {.kind = SqlKind::Real, .d = x}; }
  static SqlValue Int32(int32_t x) { return {.kind = SqlKind::Int32, .i = x}; }
  static SqlValue Int64(int64_t x) { return {.kind = SqlKind::Int64, .i = x}; }
  static SqlValue Bool(bool x) { return {.kind = SqlKind::Bool, .b = x}; }
  void SetText(std::string_view t) {
    kind = SqlKind::Text;
    s.assign(t);
  }
  bool IsNumber() const { return kind == SqlKind::Real || kind == SqlKind::Int32 || kind == SqlKind::Int64; }
};

// Text form: integers in decimal, reals in the general format (15 digits),
// booleans "True"/"False", empty ''.
std::string SqlToText(const SqlValue& v);
void SqlAppendText(const SqlValue& v, std::string& out);
// Reads text as a number, "," thousands separators skipped; false when it is
// none.
bool SqlTextToReal(std::string_view t, double& out);
// Reads text strictly as a number ("." decimal separator, no separators);
// false when it is none or not finite.
bool SqlParseReal(std::string_view t, double& out);
// The general 15-digit text of a real (integral values of less than 15
// digits take a fast path with the same result).
void SqlAppendReal(double d, std::string& out);
// As real (EVariantError for text that is not a number).
double SqlToReal(const SqlValue& v);
// As integer: reals rounded half to even (ERangeError outside 64 bits), text
// read as a decimal integer (EVariantError otherwise).
int64_t SqlToInteger(const SqlValue& v);
// -1, 0, 1.
int SqlCompare(const SqlValue& l, const SqlValue& r);
enum class SqlArithOp : uint8_t { Add, Sub, Mul, Div, And, Or };
SqlValue SqlArith(const SqlValue& l, const SqlValue& r, SqlArithOp op);
SqlValue SqlNot(const SqlValue& v);
// The value as a condition: booleans as they are, numbers non-zero, text
// "True"/"False" in any case or a number; EVariantError otherwise.
bool SqlToBool(const SqlValue& v);

}  // namespace vantrel::sql
