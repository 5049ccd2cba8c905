// Shifts, div and mod of integers (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/numeric_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(IntShift)
ZR_EVAL_DEFINE_FAMILY(IntDivision)
}  // namespace vantrel
