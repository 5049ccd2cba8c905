// < and <= of strings and chars with strings, chars and Variants (generated
// from eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/text_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(TextCompareLess)
}  // namespace vantrel
