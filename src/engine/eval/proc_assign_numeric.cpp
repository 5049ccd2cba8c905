// Assignment into integer and real types from numeric sources (generated from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/numeric_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(AssignInteger)
ZR_EVAL_DEFINE_FAMILY(AssignReal)
}  // namespace vantrel
