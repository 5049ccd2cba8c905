// The Variant relations the grid's Variant cells call.
#include "engine/eval/eval_variant.h"

namespace vantrel {

namespace {
bool Equal(const void* l, const void* r) { return VarCmpEQ(l, r); }
bool Greater(const void* l, const void* r) { return VarCmpGT(l, r); }
bool GreaterOrEqual(const void* l, const void* r) { return VarCmpGE(l, r); }
bool Less(const void* l, const void* r) { return VarCmpLT(l, r); }
bool LessOrEqual(const void* l, const void* r) { return VarCmpLE(l, r); }
}  // namespace

TVariantRelations VariantRelations = {&Equal, &Greater, &GreaterOrEqual, &Less, &LessOrEqual};

}  // namespace vantrel
