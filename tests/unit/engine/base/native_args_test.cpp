/*
 * Calls C++ functions the way a script would: through an array of pointers to argument slots and,
 * where there is a result, a pointer to its slot. NativeFunc wraps free functions with a result,
 * NativeProc those without one, and Func wraps methods, taking the object from the first slot. The
 * tests check how many bytes are read and written, which errors bad objects raise, and when
 * changed arguments and old result values are replaced.
 */
#include "engine/base/native_args.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::native_args_test {
namespace {

// A value slot with guard bytes on both sides, to see how many bytes a
// native writes.
struct TGuardedSlot {
  static constexpr uint8_t kGuard = 0xA5;
  std::array<uint8_t, 48> Bytes;
  TGuardedSlot() { Bytes.fill(kGuard); }
  void* Value() { return Bytes.data() + 16; }
  // Bytes written past the guard at the start, counted from the value.
  int Written() const {
    // Finds the last changed byte at or after the value, so a 2-byte result changes offsets 0 and
    // 1 and gives 2, and an untouched slot gives 0. A written byte equal to the guard cannot be
    // seen, so expected results must not end in 0xA5. A write before the value gives -100, which
    // matches no width.
    int last = -1;
    for (int i = 0; i < 32; ++i)
      if (Bytes[16 + i] != kGuard) last = i;
    for (int i = 0; i < 16; ++i)
      if (Bytes[i] != kGuard) return -100;
    return last + 1;
  }
};

// Returns its argument unchanged, so a difference between input and output can only come from the
// wrapper.
template <class T>
T Same(T v) {
  return v;
}

// Every scalar kind: read at its width, written back at its width.
TEST(NativeArgs, ScalarsRoundTripAtTheirScriptWidth) {
  struct Case {
    const char* Name;
    void (*Native)(PParamArray, void*);
    std::array<uint8_t, 16> In;
    int Width;  // bytes the result takes
  };
  // Copies the value's raw bytes to the front of a zeroed 16-byte block, which lets one table hold
  // values of different types.
  auto bytes = [](auto v) {
    std::array<uint8_t, 16> b{};
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  const Case cases[] = {
      {"Int64 low", &NativeFunc<&Same<int64_t>>, bytes(std::numeric_limits<int64_t>::min()), 8},
      {"Int64 high", &NativeFunc<&Same<int64_t>>, bytes(std::numeric_limits<int64_t>::max()), 8},
      {"UInt64 high", &NativeFunc<&Same<uint64_t>>, bytes(std::numeric_limits<uint64_t>::max()), 8},
      {"Int32 low", &NativeFunc<&Same<int32_t>>, bytes(std::numeric_limits<int32_t>::min()), 4},
      {"Word", &NativeFunc<&Same<uint16_t>>, bytes(uint16_t{0xFFFE}), 2},
      {"Byte", &NativeFunc<&Same<uint8_t>>, bytes(uint8_t{0x81}), 1},
      {"Char", &NativeFunc<&Same<char>>, bytes('z'), 1},
      {"Double", &NativeFunc<&Same<double>>, bytes(-0.1), 8},
      {"Single", &NativeFunc<&Same<float>>, bytes(3.5f), 4},
      {"Pointer", &NativeFunc<&Same<void*>>, bytes(reinterpret_cast<void*>(0x1234)), 8},
  };
  for (const Case& c : cases) {
    TGuardedSlot in, out;
    std::memcpy(in.Value(), c.In.data(), 16);
    void* params[] = {in.Value()};
    c.Native(params, out.Value());
    EXPECT_EQ(out.Written(), c.Width) << c.Name;
    EXPECT_EQ(std::memcmp(out.Value(), c.In.data(), static_cast<std::size_t>(c.Width)), 0) << c.Name;
  }
}

bool NotBool(bool b) { return !b; }
ScriptEvalBool NotEval(ScriptEvalBool b) { return {!b.Value}; }
long double Half(long double e) { return e / 2; }

TEST(NativeArgs, TruthValuesAndExtended) {
  // A Boolean is one byte, any non-zero byte true; an EvalBool four bytes, -1.
  {
    TGuardedSlot in, out;
    *static_cast<uint8_t*>(in.Value()) = 2;
    void* params[] = {in.Value()};
    // 2 is not a valid bool in memory. The wrapper has to turn it into true by a non-zero test
    // before the call; otherwise the negation need not give a clean 0.
    NativeFunc<&NotBool>(params, out.Value());
    EXPECT_EQ(out.Written(), 1);
    EXPECT_EQ(*static_cast<uint8_t*>(out.Value()), 0);
  }
  {
    TGuardedSlot in, out;
    native::Put<int32_t>(in.Value(), 0);
    void* params[] = {in.Value()};
    NativeFunc<&NotEval>(params, out.Value());
    EXPECT_EQ(out.Written(), 4);
    EXPECT_EQ(native::Conv<int32_t>::Load(out.Value()), -1);
  }
  // An Extended is the 10 bytes of the x87 format: no more is read or written.
  {
    TGuardedSlot in, out;
    StoreExtended(in.Value(), 5.0L);
    void* params[] = {in.Value()};
    NativeFunc<&Half>(params, out.Value());
    // A long double can occupy more than 10 bytes in C++, so copying the whole object would
    // overwrite guard bytes here.
    EXPECT_EQ(out.Written(), 10);
    EXPECT_EQ(LoadExtended(out.Value()), 2.5L);
  }
}

// ---- Objects --------------------------------------------------------------------

class TThing : public TObject {
  VANTREL_RTL_CLASS(TThing, TObject)
 public:
  int32_t Count = 7;
  int32_t GetCount() const { return Count; }
  long double Ratio() const { return 0.25L; }
};
class TOther : public TObject {
  VANTREL_RTL_CLASS(TOther, TObject)
};

// The parameter type chooses the check: a reference needs a live object, a pointer also accepts
// nil, and a TObjectAddress passes the address on without looking at it.
int32_t CountOf(TThing& T) { return T.Count; }
int32_t CountOrNil(TThing* T) { return T == nullptr ? -1 : T->Count; }
bool IsAddress(TObjectAddress A, const void* Expected) { return A.Ptr == Expected; }
TThing* Pass(TThing* T) { return T; }

TEST(NativeArgs, ObjectArgumentsAndSelf) {
  TThing live;
  TOther other;
  // An address that holds no live object (a freed or a foreign one).
  alignas(TThing) unsigned char storage[sizeof(TThing)] = {};
  // No object is ever constructed in this zeroed storage; only its address is used as a handle.
  TObject* freed = reinterpret_cast<TObject*>(storage);
  enum EExpect { Value, AccessViolation, ObjectCheck, InvalidCast };
  struct Case {
    const char* Name;
    TObject* Handle;
    EExpect Self, Required, Optional;
  };
  // The three outcomes are for the handle as a method's own object, as a reference and as a
  // pointer. Nil passes only as a pointer, and an object of another class fails all three with the
  // same cast error.
  const Case cases[] = {
      {"live", &live, Value, Value, Value},
      {"nil", nullptr, AccessViolation, ObjectCheck, Value},
      {"not live", freed, AccessViolation, ObjectCheck, ObjectCheck},
      {"other class", &other, InvalidCast, InvalidCast, InvalidCast},
  };
  auto outcome = [](auto call) {
    try {
      call();
      return Value;
    } catch (const EAccessViolation&) {
      return AccessViolation;
    } catch (const EObjectCheck&) {
      return ObjectCheck;
    } catch (const EInvalidCast&) {
      return InvalidCast;
    }
  };
  for (const Case& c : cases) {
    TObject* handle = c.Handle;
    // A parameter points to the slot holding the handle, not to the object itself, hence the
    // address of a local copy.
    void* params[] = {&handle};
    int32_t result = 0;
    EXPECT_EQ(outcome([&] { Func<&TThing::GetCount>(params, &result); }), c.Self) << c.Name;
    EXPECT_EQ(outcome([&] { NativeFunc<&CountOf>(params, &result); }), c.Required) << c.Name;
    EXPECT_EQ(outcome([&] { NativeFunc<&CountOrNil>(params, &result); }), c.Optional) << c.Name;
    // An address alone is never looked at.
    TObject* expected = c.Handle;
    void* params2[] = {&handle, &expected};
    uint8_t same = 0;
    NativeFunc<&IsAddress>(params2, &same);
    EXPECT_EQ(same, 1) << c.Name;
  }
  // The table compares only the kind of outcome, so the value returned for nil is checked
  // separately.
  TObject* nil = nullptr;
  void* nilParams[] = {&nil};
  int32_t r = 0;
  NativeFunc<&CountOrNil>(nilParams, &r);
  EXPECT_EQ(r, -1);
  // An object result is its address; nil stays nil.
  TObject* out = &live;
  NativeFunc<&Pass>(nilParams, &out);
  EXPECT_EQ(out, nullptr);
  // A method's Extended result takes 10 bytes like any other.
  TObject* self = &live;
  void* selfParams[] = {&self};
  TGuardedSlot ratio;
  Func<&TThing::Ratio>(selfParams, ratio.Value());
  EXPECT_EQ(ratio.Written(), 10);
  EXPECT_EQ(LoadExtended(ratio.Value()), 0.25L);
}

// ---- Strings, var arguments, arrays, Variants, enumerations --------------------------

std::string_view View(std::string_view s) { return s; }
std::string Twice(const std::string& s) { return s + s; }
void AppendBang(std::string& s, int32_t& n) {
  s += "!";
  ++n;
}
void FailAfterChange(std::string& s, int32_t& n) {
  s = "changed";
  n = 99;
  throw EConvertError("refused");
}

TEST(NativeArgs, StringsAndVarArguments) {
  AnsiString empty, text("abc"), result("old text");
  void* emptyParams[] = {&empty};
  // The result slot holds old text beforehand, so an empty result must clear it rather than leave
  // it alone.
  NativeFunc<&Twice>(emptyParams, &result);
  EXPECT_EQ(result.View(), "");
  void* textParams[] = {&text};
  NativeFunc<&Twice>(textParams, &result);
  EXPECT_EQ(result.View(), "abcabc");
  // A view of the argument written to the argument's own slot.
  NativeFunc<&View>(textParams, &text);
  // The returned view points into the very string being assigned, so its characters must be copied
  // before the slot's old text is released.
  EXPECT_EQ(text.View(), "abc");

  // Var arguments are written back after the call, and not at all when it
  // raises.
  AnsiString s("x");
  int32_t n = 1;
  void* varParams[] = {&s, &n};
  NativeProc<&AppendBang>(varParams);
  EXPECT_EQ(s.View(), "x!");
  EXPECT_EQ(n, 2);
  // The function changes both arguments before it raises, yet the slots keep the values of the
  // previous call: it worked on copies that are stored only after a normal return.
  EXPECT_THROW(NativeProc<&FailAfterChange>(varParams), EConvertError);
  EXPECT_EQ(s.View(), "x!");
  EXPECT_EQ(n, 2);
}

// The sum is 64 bits wide because the lowest 32-bit value plus -1 already leaves the 32-bit range
// before the 5 is added.
int64_t SumOf(Int32Array a) {
  int64_t s = 0;
  for (int64_t v : a.Items) s += v;
  return s;
}
int32_t CountItems(StringArray a) { return static_cast<int32_t>(a.Items.size()); }
// Needs at least one character: substr(1) throws on an empty view. "abc" gives "a" and "bc".
StringList Split2(std::string_view s) { return {{std::string(s.substr(0, 1)), std::string(s.substr(1))}}; }

TEST(NativeArgs, DynamicArrays) {
  DynArrayOf<int32_t> none;
  DynArrayOf<int32_t> ints(3);
  ints.Set(0, std::numeric_limits<int32_t>::min());
  ints.Set(1, -1);
  ints.Set(2, 5);
  int64_t sum = 0;
  void* noneParams[] = {none.Slot()};
  NativeFunc<&SumOf>(noneParams, &sum);
  EXPECT_EQ(sum, 0);
  void* intParams[] = {ints.Slot()};
  NativeFunc<&SumOf>(intParams, &sum);
  EXPECT_EQ(sum, int64_t{std::numeric_limits<int32_t>::min()} + 4);

  DynArrayOf<AnsiString> strings(2);
  int32_t count = -1;
  void* stringParams[] = {strings.Slot()};
  NativeFunc<&CountItems>(stringParams, &count);
  EXPECT_EQ(count, 2);

  AnsiString text("abc");
  DynArrayOf<AnsiString> parts;
  void* splitParams[] = {&text};
  NativeFunc<&Split2>(splitParams, parts.Slot());
  // Stops the test here on a wrong length, since the reads below need two elements.
  ASSERT_EQ(parts.Length(), 2);
  EXPECT_EQ(parts[0].View(), "a");
  EXPECT_EQ(parts[1].View(), "bc");
}

enum class ESmall : uint8_t { A, B, C };
int32_t Ordinal(ESmall e) { return static_cast<int32_t>(e); }
int64_t VariantValue(VariantArg v) { return VarToInt64(v.Value); }

TEST(NativeArgs, EnumerationsAndVariants) {
  // An enumeration arrives as a 32-bit ordinal whatever its C++ width.
  int32_t ord = 2;
  void* ordParams[] = {&ord};
  int32_t r = -1;
  NativeFunc<&Ordinal>(ordParams, &r);
  EXPECT_EQ(r, 2);

  ScopedVariant v;
  VarFromInt64(v.get(), std::numeric_limits<int64_t>::min());
  void* vParams[] = {v.get()};
  int64_t got = 0;
  NativeFunc<&VariantValue>(vParams, &got);
  EXPECT_EQ(got, std::numeric_limits<int64_t>::min());

  // A Variant result replaces the slot's old value.
  ScopedVariant slot;
  VarFromText(slot.get(), "old");
  ScopedVariant fresh;
  VarFromInt64(fresh.get(), 42);
  // The value moves rather than being copied: the slot's old text gives way to 42, and the source
  // is left empty.
  native::PutVariant(slot.get(), fresh);
  EXPECT_EQ(VarToInt64(slot.get()), 42);
  EXPECT_EQ(VarType(fresh.get()), VarEmpty);
}

}  // namespace
}  // namespace vantrel::native_args_test
