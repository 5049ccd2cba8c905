#include "units/unit_registry.h"

#include <iterator>

#include "units/class_units.h"

#include "units/math_unit.h"

namespace vantrel {

// One line per registration routine: declare it here, list it below.
// (Keep both lists in the unit table's order of units.)

namespace {

constexpr TUnitRegistration kRegistrations[] = {
    {"", nullptr},  // placeholder so that the table is never empty
    {"REGISTER_TOBJECT", &REGISTER_TOBJECT},
    {"REGISTER_TPERSISTENT", &REGISTER_TPERSISTENT},
    {"REGISTER_TCOMPONENT", &REGISTER_TCOMPONENT},
    {"REGISTER_MATH", &REGISTER_MATH},
};

}  // namespace

std::span<const TUnitRegistration> UnitRegistrations() {
  std::span<const TUnitRegistration> all(kRegistrations);
  return all.subspan(1);
}

}  // namespace vantrel
