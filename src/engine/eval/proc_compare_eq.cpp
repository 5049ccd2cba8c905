// = between the numeric types and Variant (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/numeric_compare.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(CompareEQ)
}  // namespace vantrel
