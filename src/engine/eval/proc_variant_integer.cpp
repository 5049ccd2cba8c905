// The Variant cells of and, or, xor, not, shl, shr, div and mod (generated
// from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/variant_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(IntegerVariant)
}  // namespace vantrel
