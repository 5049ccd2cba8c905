// The script unit "stdlib" (REGISTER_STDLIB): the C-style number and memory
// routines.
#include "units/stdlib_unit.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/random.h"
#include "rtl/strings.h"
#include "units/unit_decl.h"

namespace vantrel {
namespace {

// A text beyond the Double's range overflows, as it does read into a Double
// variable, instead of giving an infinity.
double atof_(std::string_view s) { return CheckedNarrow<Double>(ValStrToFloat(s)); }
int16_t atoi_(std::string_view s) {
  const int32_t v = ValStrToInt(s);
  if (v < INT16_MIN || v > INT16_MAX) throw ERangeError();
  return static_cast<int16_t>(v);
}
int32_t atol_(std::string_view s) { return ValStrToInt(s); }
// The heap the system library's GetMem and FreeMem use, with its size cap.
void* Allocate(int64_t size, bool zero) {
  if (size < 0) throw ERangeError();
  if (size > kMaxValueBlockBytes) throw EOutOfMemory();
  const std::size_t n = size == 0 ? 1 : static_cast<std::size_t>(size);
  void* p = zero ? std::calloc(n, 1) : std::malloc(n);
  if (p == nullptr) throw EOutOfMemory();
  return p;
}
void* calloc_(int32_t e, int32_t s) { return Allocate(static_cast<int64_t>(e) * s, true); }
void free_(void* p) { std::free(p); }
void* malloc_(int32_t s) { return Allocate(s, false); }
void* realloc_(void* p, int32_t s) {
  if (s < 0) throw ERangeError();
  if (p == nullptr) return Allocate(s, false);
  void* q = std::realloc(p, s == 0 ? 1 : static_cast<std::size_t>(s));
  if (q == nullptr) throw EOutOfMemory();
  return q;
}
int16_t rand_() { return static_cast<int16_t>(RandomBelow(32768)); }

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> StdlibUnitRows() {
  static const TUnitRow rows[] = {
      FUNC("atof(S:String):Double", atof_),
      FUNC("atoi(S:String):SmallInt", atoi_),
      FUNC("atol(S:String):LongInt", atol_),
      FUNC("calloc(e,s:Longint):Pointer", calloc_),
      PROC("free(p:Pointer)", free_),
      FUNC("malloc(s:Longint):Pointer", malloc_),
      FUNC("realloc(p:Pointer;s:Longint):Pointer", realloc_),
      FUNC("rand():smallint", rand_),
  };
  static_assert(std::size(rows) == 8);
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_STDLIB(TZaroCompiler& C) { RegisterUnitRows(C, StdlibUnitRows()); }

}  // namespace vantrel
