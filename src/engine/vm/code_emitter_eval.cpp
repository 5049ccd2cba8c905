// The 100 evaluation emitters (offset forms), one per evaluation opcode.
#include "engine/vm/code_emitter.h"

namespace vantrel {

// Turns each evaluation entry of opcodes.def into a method that hands its operands to EmitRecord.
// Parameters and values expand from one field list, so their order agrees; each expanded parameter
// must bring its own trailing comma.
#define VANTREL_OC_EVAL(d, l, r)                                                              \
  int32_t TZaroCodeEmitterBase::_Eval__##d##D_##l##L_##r##R(                                  \
      VANTREL_EVAL_FIELDS(VANTREL_EMIT_PARAM, d, l, r) int32_t& Offset, const TDocPos* Pos) { \
    return EmitRecord(ocEval_##d##D_##l##L_##r##R, TOC_Eval__##d##D_##l##L_##r##R,            \
                      {VANTREL_EVAL_FIELDS(VANTREL_EMIT_BITS, d, l, r)}, Offset, Pos);        \
  }
#include "engine/vm/opcodes.def"

}  // namespace vantrel
