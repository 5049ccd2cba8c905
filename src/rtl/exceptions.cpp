/*
 * Maps exception kind numbers to class names and default messages, and names back to numbers,
 * through one constant table whose row order is the numbering.
 */
#include "rtl/exceptions.h"

namespace vantrel {

namespace {
struct KindRow {
  const char* name;
  const char* message;
};
constexpr KindRow kKinds[] = {
#define VANTREL_EXCEPTION_KIND(name, parent, message) {#name, message},
#include "rtl/exception_kinds.def"
#undef VANTREL_EXCEPTION_KIND
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == kExceptionKindCount);
}  // namespace

const char* ExceptionKindName(int kind) {
  return kind >= 0 && kind < kExceptionKindCount ? kKinds[kind].name : "";
}

const char* ExceptionDefaultMessage(int kind) {
  return kind >= 0 && kind < kExceptionKindCount ? kKinds[kind].message : "";
}

// The match is exact, including case; an unknown name yields kEngineExceptionKind.
int ExceptionKindOf(std::string_view class_name) {
  for (int k = 0; k < kExceptionKindCount; ++k)
    if (class_name == kKinds[k].name) return k;
  return kEngineExceptionKind;
}

}  // namespace vantrel
