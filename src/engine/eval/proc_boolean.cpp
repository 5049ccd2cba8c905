// Boolean procedures: not, assignment between the kinds, comparisons and the
// logical and, or, xor (generated from eval_families.h).
//
// Every kind reads any nonzero value of its own width as true; assignment and
// not store the destination kind's own true value (Boolean 1, ByteBool $FF,
// WordBool $FFFF, LongBool $FFFFFFFF); comparisons and logic work on truth
// values (false < true) and write a 4-byte EvalBool.
#include "engine/eval/eval_procs.h"
#include "engine/eval/eval_types.h"

namespace vantrel::eval {

template <EOperator Op, EZaroBaseType T>
struct BooleanNot {
  static constexpr EZaroBaseType kResult = T;
  static constexpr int32_t kDestSize = ZaroTypeSize[T];
  static void Run(void* d, const void* l, const void*) { StoreTruth<T>(d, !LoadTruth<T>(l)); }
};

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct BooleanAssign {
  static constexpr EZaroBaseType kResult = L;
  static constexpr int32_t kDestSize = ZaroTypeSize[L];
  static void Run(void* d, const void* l, const void*) { StoreTruth<L>(d, LoadTruth<R>(l)); }
};

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct BooleanCompare {
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static void Run(void* d, const void* l, const void* r) {
    const bool a = LoadTruth<L>(l), b = LoadTruth<R>(r);
    bool v;
    if constexpr (Op == op_cmp_Equal) v = a == b;
    else if constexpr (Op == op_cmp_NotEqual) v = a != b;
    else if constexpr (Op == op_cmp_LessThan) v = !a && b;
    else if constexpr (Op == op_cmp_GreaterThan) v = a && !b;
    else if constexpr (Op == op_cmp_LessThanOrEqual) v = !a || b;
    else v = a || !b;
    StoreEvalBool(d, v);
  }
};

// and and or read Right only when the left operand does not decide.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct BooleanLogic {
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static void Run(void* d, const void* l, const void* r) {
    const bool a = LoadTruth<L>(l);
    bool v;
    if constexpr (Op == op_AND) v = a && LoadTruth<R>(r);
    else if constexpr (Op == op_OR) v = a || LoadTruth<R>(r);
    else v = a != LoadTruth<R>(r);
    StoreEvalBool(d, v);
  }
};

}  // namespace vantrel::eval

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(Boolean)
}  // namespace vantrel
