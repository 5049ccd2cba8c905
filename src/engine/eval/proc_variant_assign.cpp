// Assignments to and from a Variant: integer, real and boolean := Variant,
// Variant := numeric, boolean, char and string (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/variant_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(AssignVariant)
}  // namespace vantrel
