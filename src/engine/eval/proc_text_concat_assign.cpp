// Concatenation of strings and chars, assignment into strings, the
// maximum-length ShortString assignment and char := Variant (generated from
// eval_families.h).
#include "engine/eval/eval_procs.h"
#include "engine/eval/text_procs.h"
#include "engine/eval/variant_procs.h"

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(TextConcatAssign)
}  // namespace vantrel
