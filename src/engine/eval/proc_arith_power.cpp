// Power of two numeric operands and unary minus (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/numeric_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(ArithPow)
ZR_EVAL_DEFINE_FAMILY(UnaryMinus)
}  // namespace vantrel
