// Addition and subtraction between numeric operands (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/numeric_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(ArithAdd)
ZR_EVAL_DEFINE_FAMILY(ArithSub)
}  // namespace vantrel
