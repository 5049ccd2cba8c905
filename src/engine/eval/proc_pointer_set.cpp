// Pointer, dynamic-array, method-value and set procedures.
#include <cstdint>
#include <cstring>

#include "engine/eval/eval_procs.h"
#include "engine/eval/eval_types.h"

namespace vantrel::eval {

// ---- 8-byte values: pointers, script methods ------------------------------

// Comparison of two 8-byte values as unsigned 64-bit numbers.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct OrdinalCompare {
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static void Run(void* d, const void* l, const void* r) {
    const uint64_t a = Load<uint64_t>(l), b = Load<uint64_t>(r);
    bool v;
    if constexpr (Op == op_cmp_Equal) v = a == b;
    else if constexpr (Op == op_cmp_NotEqual) v = a != b;
    else if constexpr (Op == op_cmp_LessThan) v = a < b;
    else if constexpr (Op == op_cmp_GreaterThan) v = a > b;
    else if constexpr (Op == op_cmp_LessThanOrEqual) v = a <= b;
    else v = a >= b;
    StoreEvalBool(d, v);
  }
};

// Copy of the 8 bytes at Left.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct RawAssign {
  static constexpr EZaroBaseType kResult = L;
  static constexpr int32_t kDestSize = 8;
  static void Run(void* d, const void* l, const void*) { Store<uint64_t>(d, Load<uint64_t>(l)); }
};

// Address plus or minus a byte count, wrapping modulo 2^64.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct PointerArith {
  static constexpr EZaroBaseType kResult = ltPointer;
  static constexpr int32_t kDestSize = 8;
  static void Run(void* d, const void* l, const void* r) {
    const uint64_t a = Load<uint64_t>(l), n = LoadExtendedInt<R>(r);
    Store<uint64_t>(d, Op == op_Plus ? a + n : a - n);
  }
};

// Shares the array at Left with the variable at Dest.  The previous array of
// Dest is released by the caller beforehand; the count rises without a lock.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct DynArrayAssign {
  static constexpr EZaroBaseType kResult = ltUnknown;  // reached by a fixed lookup only
  static constexpr int32_t kDestSize = 8;
  static void Run(void* d, const void* l, const void*) {
    char* const src = Load<char*>(l);
    if (Load<char*>(d) == src) return;
    Store<char*>(d, src);
    if (src) Store<int64_t>(src - 16, Load<int64_t>(src - 16) + 1);
  }
};

// Builds a method-of-object value (TMethod: Method at 0, Self at 8).
//  DOT: Method = the code pointer at Left (nil when Left is nil), Self = the
//       address Right itself.
//  IDX: Method = the 8 bytes at Left, Self = Self of the TMethod at Right, or
//       of the one at Left when Right is nil.
template <EOperator Op, EZaroBaseType T>
struct MethodOfObject {
  static constexpr EZaroBaseType kResult = ltUnknown;  // reached by fixed lookups only
  static constexpr int32_t kDestSize = 16;
  static void Run(void* d, const void* l, const void* r) {
    uint64_t code, self;
    if constexpr (Op == op_Dot) {
      code = l ? Load<uint64_t>(l) : 0;
      self = reinterpret_cast<uintptr_t>(r);
    } else {
      code = Load<uint64_t>(l);
      self = Load<uint64_t>(static_cast<const char*>(r ? r : l) + 8);
    }
    Store<uint64_t>(d, code);
    Store<uint64_t>(static_cast<char*>(d) + 8, self);
  }
};

// ---- Sets ------------------------------------------------------------------

template <EZaroBaseType S>
inline constexpr int kSetBytes = S == ltSmallSet ? 4 : 32;

// A set value in registers: one 32-bit word, or four 64-bit words.
template <EZaroBaseType S>
struct SetValue {
  static constexpr int N = S == ltSmallSet ? 1 : 4;
  using W = std::conditional_t<S == ltSmallSet, uint32_t, uint64_t>;
  W w[N];
  static SetValue Read(const void* p) {
    SetValue v;
    std::memcpy(v.w, p, sizeof v.w);
    return v;
  }
  void Write(void* p) const { std::memcpy(p, w, sizeof w); }
};

// Comparisons, assignment, union, difference and intersection of two sets of
// one kind.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct SetOperation {
  static_assert(L == R);
  static constexpr bool kCompare = Op != op_Assign && Op != op_Plus && Op != op_Minus && Op != op_Multiply;
  static constexpr EZaroBaseType kResult = kCompare ? ltLongBool : L;
  static constexpr int32_t kDestSize = kCompare ? 4 : kSetBytes<L>;
  static void Run(void* d, const void* l, const void* r) {
    using V = SetValue<L>;
    const V a = V::Read(l);
    if constexpr (Op == op_Assign) {
      a.Write(d);
    } else {
      const V b = V::Read(r);
      if constexpr (kCompare) {
        bool v = true;
        for (int i = 0; i < V::N; ++i) {
          if constexpr (Op == op_cmp_Equal || Op == op_cmp_NotEqual) v = v && a.w[i] == b.w[i];
          else if constexpr (Op == op_cmp_GreaterThanOrEqual) v = v && (a.w[i] & b.w[i]) == b.w[i];
          else v = v && (a.w[i] & b.w[i]) == a.w[i];  // <=: Left is a subset of Right
        }
        StoreEvalBool(d, Op == op_cmp_NotEqual ? !v : v);
      } else {
        V c;
        for (int i = 0; i < V::N; ++i) {
          if constexpr (Op == op_Plus) c.w[i] = a.w[i] | b.w[i];
          else if constexpr (Op == op_Minus) c.w[i] = a.w[i] & ~b.w[i];
          else c.w[i] = a.w[i] & b.w[i];
        }
        c.Write(d);
      }
    }
  }
};

// The element at P as a signed 64-bit ordinal (integers by their own
// signedness, enumerations as their 4-byte ordinal).
template <EZaroBaseType E>
inline int64_t LoadElement(const void* p) {
  return static_cast<int64_t>(LoadExtendedInt<E>(p));
}

// Element in set.  Values outside the set's range are in no set.
template <EOperator Op, EZaroBaseType E, EZaroBaseType S>
struct SetMembership {
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static void Run(void* d, const void* l, const void* r) {
    const int64_t e = LoadElement<E>(l);
    bool v = false;
    if (e >= 0 && e < kSetBytes<S> * 8) {
      const uint8_t byte = Load<uint8_t>(static_cast<const char*>(r) + (e >> 3));
      v = (byte >> (e & 7)) & 1;
    }
    StoreEvalBool(d, v);
  }
};

// Set plus element.  An element outside the set's range adds nothing.
template <EOperator Op, EZaroBaseType S, EZaroBaseType E>
struct SetInclusion {
  static constexpr EZaroBaseType kResult = S;
  static constexpr int32_t kDestSize = kSetBytes<S>;
  static void Run(void* d, const void* l, const void* r) {
    using V = SetValue<S>;
    V a = V::Read(l);
    const int64_t e = LoadElement<E>(r);
    if (e >= 0 && e < kSetBytes<S> * 8) {
      constexpr int kWordBits = sizeof(typename V::W) * 8;
      a.w[e / kWordBits] |= typename V::W(1) << (e % kWordBits);
    }
    a.Write(d);
  }
};

}  // namespace vantrel::eval

namespace vantrel {
ZR_EVAL_DEFINE_FAMILY(PointerCompare)
ZR_EVAL_DEFINE_FAMILY(PointerArith)
ZR_EVAL_DEFINE_FAMILY(MethodValue)
ZR_EVAL_DEFINE_FAMILY(SmallSet)
ZR_EVAL_DEFINE_FAMILY(LargeSet)
}  // namespace vantrel
