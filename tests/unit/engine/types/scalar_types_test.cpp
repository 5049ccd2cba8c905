// The scalar types: constants from literal text and from native values.
#include <clocale>
#include <cmath>
#include <cstring>

#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Checks how the scalar types turn literal text and native values into constants. Make builds a
// constant through NewGlobalVarStr of the chosen type, and Value copies the stored bytes back as a
// host type, so the tests compare the actual storage and not a printed form. Rejected text shows
// up as an exception, checked by its class or its message. The remaining tests build constants
// from native values and check that a copied type still works like the original.
class ScalarTypesTest : public ::testing::Test {
 protected:
  TestCompiler C;
  // The caller owns the result. Within one expression the temporary lives until the expression
  // ends, so Value(Make(...).get()) copies the bytes before they are freed.
  std::unique_ptr<TZaroGlobalVar> Make(EZaroBaseType B, const char* AText) {
    return std::unique_ptr<TZaroGlobalVar>(C.T(B)->NewGlobalVarStr(AText, "", nullptr));
  }
  // T has to match the size of the stored type, as sizeof(T) bytes are copied without a check.
  template <typename T>
  T Value(const TZaroGlobalVar* V) {
    T v;
    std::memcpy(&v, V->Ptr(), sizeof v);
    return v;
  }
};

TEST_F(ScalarTypesTest, Integers) {
  struct Case {
    EZaroBaseType Type;
    const char* Text;
    // Bits is the raw storage widened with zeros. Values too large for a small type are cut to its
    // width: 256 becomes 0 in 8 bits, 65537 becomes 1 in 16 bits, and 200 is kept as 0xC8. A
    // leading $ marks hexadecimal.
    uint64_t Bits;
  } cases[] = {
      {ltUInt8, "256", 0},
      {ltInt8, "200", 0xC8},  // -56
      {ltUInt16, "65537", 1},
      {ltInt16, "-2", 0xFFFE},
      {ltUInt32, "4294967295", 0xFFFFFFFFu},
      {ltInt32, "-2147483648", 0x80000000u},
      {ltUInt64, "18446744073709551615", UINT64_MAX},
      {ltInt64, "-9223372036854775808", 0x8000000000000000ull},
      {ltInt64, "$FF", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ZaroTypeToString(c.Type)) + " " + c.Text);
    auto v = Make(c.Type, c.Text);
    // Starting from zero matters, since only GetSize bytes are overwritten and the rest must not
    // contribute. Comparing the result as a number relies on a little-endian host.
    uint64_t bits = 0;
    std::memcpy(&bits, v->Ptr(), static_cast<std::size_t>(C.T(c.Type)->GetSize()));
    EXPECT_EQ(bits, c.Bits);
    EXPECT_TRUE(v->GetConstant());
    EXPECT_EQ(v->VarType, C.T(c.Type));
  }
  // The same byte read as a signed number: 200 - 256 = -56.
  EXPECT_EQ(Make(ltInt8, "200")->GetAsInt(), -56);
  // The unsigned types read the text as unsigned: beyond the signed range.
  EXPECT_EQ(Value<uint64_t>(Make(ltUInt64, "9223372036854775808").get()), 9223372036854775808ull);
  // Rejected text: the conversion's error.
  for (const char* bad : {"12x", "", "1.5", " 1"}) {
    try {
      Make(ltInt32, bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), "EConvertError") << bad;
    }
  }
  // A minus sign is refused for an unsigned type rather than wrapped, unlike a positive value that
  // is too large.
  EXPECT_EQ(MessageOf([&] { Make(ltUInt8, "-1"); }), "\"-1\" is an invalid integer");
}

TEST_F(ScalarTypesTest, Floats) {
  EXPECT_EQ(Value<double>(Make(ltDouble, "1.5").get()), 1.5);
  EXPECT_EQ(Value<float>(Make(ltSingle, "0.1").get()), 0.1f);
  EXPECT_EQ(Value<double>(Make(ltDouble, "1e-3").get()), 1e-3);
  // Extended is read with LoadExtended instead of Value, because its stored form is 10 bytes and
  // need not match a host type in size.
  EXPECT_EQ(LoadExtended(Make(ltExtended, "0.1").get()->Ptr()), 0.1L);
  // Currency: times 10000, half to even.
  struct Case {
    const char* Text;
    // Count is the stored integer. 1.23456 gives 12345.6, rounded to 12346; 0.00005 gives 0.5 and
    // goes to 0; 0.00015 gives 1.5 and 0.00025 gives 2.5, and both go to 2.
    int64_t Count;
  } cur[] = {{"1.23456", 12346}, {"0.00005", 0}, {"0.00015", 2}, {"0.00025", 2}, {"-1.5", -15000}, {"0", 0}};
  for (const Case& c : cur) EXPECT_EQ(Value<int64_t>(Make(ltCurrency, c.Text).get()), c.Count) << c.Text;
  EXPECT_EQ(MessageOf([&] { Make(ltSingle, "1e39"); }), "Floating point overflow");
  EXPECT_EQ(MessageOf([&] { Make(ltDouble, "1e309"); }), "Floating point overflow");
  // Scaled by 10000 this value is far beyond 64 bits. The failure is reported as an invalid
  // operation, not as the overflow of the binary float types.
  EXPECT_EQ(MessageOf([&] { Make(ltCurrency, "1e30"); }), "Invalid floating point operation");
  EXPECT_EQ(MessageOf([&] { Make(ltDouble, "1,5"); }), "\"1,5\" is an invalid float");
}

TEST_F(ScalarTypesTest, FloatsIgnoreTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr)
      << "no comma-decimal locale installed (scripts/install-deps generates de_DE.UTF-8)";
  double d = Value<double>(Make(ltDouble, "1.5").get());
  int64_t c = Value<int64_t>(Make(ltCurrency, "2.25").get());
  // The locale is restored before the comparisons, so that their output and the tests that follow
  // run under the former one.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(c, 22500);
}

TEST_F(ScalarTypesTest, Characters) {
  struct Case {
    const char* Text;
    // A single character stands for itself, so "5" is 53 and a lone "#" is 35, while several
    // digits are a code, with or without "#". Codes are cut to 8 bits: 300 - 256 = 44.
    int Code;
  } ansi[] = {{"A", 65}, {"#65", 65}, {"65", 65}, {"5", 53}, {"#", 35}, {"#300", 44}, {"#$41", 65}};
  for (const Case& c : ansi) EXPECT_EQ(Value<uint8_t>(Make(ltAnsiChar, c.Text).get()), c.Code) << c.Text;
  for (const char* bad : {"", "AB", "#x"})
    EXPECT_EQ(MessageOf([&] { Make(ltAnsiChar, bad); }), "Invalid value for type \"AnsiChar\"") << bad;
  EXPECT_EQ(Value<uint16_t>(Make(ltWideChar, "#8364").get()), 8364);
  EXPECT_EQ(Value<uint16_t>(Make(ltWideChar, "\xE2\x82\xAC").get()), 0x20AC);  // one UTF-16 unit
  // 65601 - 65536 = 65.
  EXPECT_EQ(Value<uint16_t>(Make(ltWideChar, "#65601").get()), 65);            // cut to 16 bits
  EXPECT_EQ(MessageOf([&] { Make(ltWideChar, "xy"); }), "Invalid value for type \"WideChar\"");
  // A character an 8-bit code cannot hold.
  EXPECT_EQ(Value<uint8_t>(Make(ltAnsiChar, "\xE2\x82\xAC").get()), '?');
}

TEST_F(ScalarTypesTest, VariantFromText) {
  auto v = Make(ltVariant, "abc");
  // Text becomes a wide string inside the Variant, even though the literal was given as UTF-8.
  EXPECT_EQ(VarType(v->Ptr()), VarOleStr);
  EXPECT_EQ(VarToUtf8(v->Ptr()), "abc");
  if (!GridHas(op_Assign, ltVariant, ltVariant)) {
    // Without the Variant assignment the constant cannot release its value
    // itself (grid II); release it here so that nothing leaks.
    VarClear(v->Ptr());
  }
}

TEST_F(ScalarTypesTest, NativeValues) {
  TDocPos pos{4, 2, "n.p"};
  auto* i16 = static_cast<TZaroType_Int16*>(C.T(ltInt16));
  std::unique_ptr<TZaroGlobalVar> a(i16->NewGlobalVar(-300, "a", &pos));
  EXPECT_EQ(a->GetAsInt(), -300);
  EXPECT_EQ(a->Name(), "a");
  EXPECT_EQ(a->GetDocPos(), pos);
  EXPECT_FALSE(a->GetReadable());  // named
  auto* ext = static_cast<TZaroType_Extended*>(C.T(ltExtended));
  std::unique_ptr<TZaroGlobalVar> e(ext->NewGlobalVar(2.5L, "", nullptr));
  EXPECT_EQ(LoadExtended(e->Ptr()), 2.5L);
  const auto* bytes = static_cast<const uint8_t*>(e->Ptr());
  // The storage is larger than the 10 bytes of the value, and the bytes behind it have to stay
  // zero.
  for (int k = 10; k < 16; ++k) EXPECT_EQ(bytes[k], 0) << "only 10 bytes are written";
  auto* cur = static_cast<TZaroType_Currency*>(C.T(ltCurrency));
  // The native Currency is built from its scaled count, so 15000 means 1.5 and is stored
  // unchanged.
  std::unique_ptr<TZaroGlobalVar> c(cur->NewGlobalVar(Currency{15000}, "", nullptr));
  EXPECT_EQ(Value<int64_t>(c.get()), 15000);
  auto* wc = static_cast<TZaroType_WideChar*>(C.T(ltWideChar));
  std::unique_ptr<TZaroGlobalVar> w(wc->NewGlobalVar(u'Ω', "", nullptr));
  EXPECT_EQ(Value<char16_t>(w.get()), u'Ω');
  // Text forms through the to-string routines.
  EXPECT_EQ(a->GetAsString(), "-300");
}

TEST_F(ScalarTypesTest, ClassesAndCopies) {
  std::unique_ptr<TZaroType> copy(C.T(ltCurrency)->CreateCopy(false));
  EXPECT_NE(dynamic_cast<TZaroType_Currency*>(copy.get()), nullptr);
  // The copy is a separate object, yet it equals the original even in the strict comparison.
  EXPECT_TRUE(copy->Equals(C.T(ltCurrency), false));
  EXPECT_EQ(copy->Name(), "Currency");
  std::unique_ptr<TZaroGlobalVar> k(copy->NewGlobalVarStr("1.5", "", nullptr));
  // The copy scales by 10000 as well, so 1.5 is stored as 15000.
  EXPECT_EQ(Value<int64_t>(k.get()), 15000);
  EXPECT_TRUE(TZaroType_Currency::ClassType()->InheritsFrom(TZaroType_Float<Currency>::ClassType()));
  // Equal size is not enough: the signed and the unsigned byte differ even when the looser
  // comparison is asked for.
  EXPECT_FALSE(C.T(ltInt8)->Equals(C.T(ltUInt8), true));
}

}  // namespace
}  // namespace vantrel::test
