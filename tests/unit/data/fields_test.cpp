// Field classes: native forms, text conversions, nulls and range checks.
#include "data/fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/db_messages.h"
#include "data/mem_dataset.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// One memory data set with a field of every supported type, in edit state
// on its only record.
class FieldsTest : public ::testing::Test {
 protected:
  // Gives every test the same start: the definitions in this order take field numbers 1 to 17,
  // CreateDataset leaves the set open, and Append starts a record in which all fields are null and
  // can be written.
  void SetUp() override {
    struct Def {
      const char* name;
      TFieldType type;
      // Counts characters for the text types; the others are declared with 0.
      int32_t size;
    } defs[] = {
        {"S", ftString, 5},     {"FC", ftFixedChar, 3}, {"W", ftWideString, 4}, {"SI", ftSmallint, 0},
        {"WO", ftWord, 0},      {"I", ftInteger, 0},    {"AI", ftAutoInc, 0},   {"L", ftLargeint, 0},
        {"B", ftBoolean, 0},    {"F", ftFloat, 0},      {"C", ftCurrency, 0},   {"BCD", ftBCD, 0},
        {"D", ftDate, 0},       {"T", ftTime, 0},       {"DT", ftDateTime, 0},  {"M", ftMemo, 0},
        {"BL", ftBlob, 0},
    };
    for (const Def& d : defs) ds.FieldDefs()->Add(d.name, d.type, d.size);
    ds.CreateDataset();
    ds.Append();
  }
  TField* F(const char* name) { return ds.FieldByName(name); }
  // T must match the field's native form in width, because GetData is given a bare pointer and no
  // size. A null field fails the expectation and returns the zero value.
  template <typename T>
  T Native(const char* name) {
    T v{};
    EXPECT_TRUE(F(name)->GetData(&v));
    return v;
  }
  TMemDataset ds{nullptr};
};

TEST_F(FieldsTest, DataSizesAndClasses) {
  // Text sizes include a terminator: S takes 5 + 1 = 6 bytes, and W takes (4 + 1) * 2 = 10 in
  // 16-bit units. Booleans take 2 bytes, BCD values 8, and memo and blob fields report 0.
  struct Case {
    const char* name;
    int32_t size;
    const char* cls;
  } cases[] = {
      {"S", 6, "TStringField"},     {"FC", 4, "TStringField"},  {"W", 10, "TWideStringField"},
      {"SI", 2, "TSmallintField"},  {"WO", 2, "TWordField"},    {"I", 4, "TIntegerField"},
      {"AI", 4, "TAutoIncField"},   {"L", 8, "TLargeintField"}, {"B", 2, "TBooleanField"},
      {"F", 8, "TFloatField"},      {"C", 8, "TCurrencyField"}, {"BCD", 8, "TBCDField"},
      {"D", 4, "TDateField"},       {"T", 4, "TTimeField"},     {"DT", 8, "TDateTimeField"},
      {"M", 0, "TMemoField"},       {"BL", 0, "TBlobField"},
  };
  int32_t no = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(F(c.name)->DataSize(), c.size);
    EXPECT_STREQ(F(c.name)->ClassName(), c.cls);
    // Relies on the cases being in the same order as the definitions in SetUp.
    EXPECT_EQ(F(c.name)->FieldNo(), no++);
    EXPECT_EQ(F(c.name)->DataType(), F(c.name)->FieldType());
    EXPECT_EQ(F(c.name)->DisplayName(), c.name);
  }
  EXPECT_TRUE(F("M")->IsBlob());
  EXPECT_FALSE(F("S")->IsBlob());
}

TEST_F(FieldsTest, NullFieldsReadAsEmptyValues) {
  for (TField* f : *ds.Fields()) {
    SCOPED_TRACE(f->FieldName());
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), "");
    EXPECT_EQ(f->Text(), "");
    EXPECT_EQ(f->DisplayText(), "");
    EXPECT_EQ(f->AsInteger(), 0);
    EXPECT_EQ(f->AsLargeint(), 0);
    EXPECT_EQ(f->AsFloat(), 0.0);
    EXPECT_EQ(f->AsCurrency().count, 0);
    EXPECT_EQ(f->AsDateTime(), 0.0);
    EXPECT_FALSE(f->AsBoolean());
    EXPECT_EQ(f->AsVariant().Type(), VarNull);
    // A null buffer turns GetData into a plain test for a value, with nothing copied.
    EXPECT_FALSE(f->GetData(nullptr));
  }
}

TEST_F(FieldsTest, NativeFormsAndTexts) {
  // Text beyond the declared size is cut off without an error: seven characters go in and five are
  // kept.
  F("S")->SetAsString("abcdefg");
  EXPECT_EQ(F("S")->AsString(), "abcde");
  char s[6];
  ASSERT_TRUE(F("S")->GetData(s));
  EXPECT_EQ(std::memcmp(s, "abcde\0", 6), 0);
  // The size counts 16-bit units and not UTF-8 bytes: the accented letter takes two bytes here but
  // one unit, so four characters remain and just the final "o" is lost.
  F("W")->SetAsString("h\xC3\xA9llo");
  EXPECT_EQ(F("W")->AsString(), "h\xC3\xA9ll");
  char16_t w[5];
  ASSERT_TRUE(F("W")->GetData(w));
  EXPECT_EQ(std::u16string(w, 4), u"h\u00e9ll");
  EXPECT_EQ(w[4], 0);

  F("SI")->SetAsInteger(-2);
  EXPECT_EQ(Native<int16_t>("SI"), -2);
  F("WO")->SetAsInteger(65535);
  EXPECT_EQ(Native<uint16_t>("WO"), 65535);
  F("I")->SetAsString("-123");
  EXPECT_EQ(Native<int32_t>("I"), -123);
  EXPECT_EQ(F("I")->AsString(), "-123");
  F("L")->SetAsLargeint(int64_t{1} << 40);
  EXPECT_EQ(Native<int64_t>("L"), int64_t{1} << 40);
  EXPECT_EQ(F("L")->AsString(), "1099511627776");

  F("B")->SetAsBoolean(true);
  // True is stored as -1, with all 16 bits set, so native code must test for nonzero and not for
  // 1.
  EXPECT_EQ(Native<int16_t>("B"), -1);
  EXPECT_EQ(F("B")->AsString(), "True");
  F("B")->SetAsBoolean(false);
  EXPECT_EQ(Native<int16_t>("B"), 0);
  EXPECT_EQ(F("B")->AsString(), "False");

  F("F")->SetAsFloat(2.5);
  EXPECT_EQ(Native<double>("F"), 2.5);
  EXPECT_EQ(F("F")->AsString(), "2.5");
  F("F")->SetAsFloat(1.0 / 3.0);
  // Text keeps 15 significant digits, so reading a float back from its text may not give the same
  // double.
  EXPECT_EQ(F("F")->AsString(), "0.333333333333333");
  F("C")->SetAsString("1.25");
  EXPECT_EQ(Native<double>("C"), 1.25);
  F("BCD")->SetAsFloat(2.5);
  // The native form is an integer scaled by 10000: 2.5 becomes 25000.
  EXPECT_EQ(Native<int64_t>("BCD"), 25000);
  EXPECT_EQ(F("BCD")->AsString(), "2.5");

  F("D")->SetAsString("2024-01-05");
  // The native date counts days from a much earlier start than TDateTime does: 45296 + 693594 =
  // 738890. Writing TDateTime 0 below shows the offset by itself.
  EXPECT_EQ(Native<int32_t>("D"), 738890);
  EXPECT_EQ(F("D")->AsDateTime(), 45296.0);
  EXPECT_EQ(F("D")->AsString(), "2024-01-05");
  F("D")->SetAsDateTime(0);
  EXPECT_EQ(Native<int32_t>("D"), 693594);
  F("T")->SetAsString("13:05:07.042");
  // The native time is in milliseconds since midnight: 13 * 3600 + 5 * 60 + 7 = 47107 seconds,
  // times 1000, plus 42.
  EXPECT_EQ(Native<int32_t>("T"), 47107042);
  EXPECT_EQ(F("T")->AsString(), "13:05:07.042");
  // Seconds may be left out on input. The text always shows them, but drops the milliseconds when
  // they are zero.
  F("T")->SetAsString("13:05");
  EXPECT_EQ(F("T")->AsString(), "13:05:00");
  F("DT")->SetAsString("2024-01-05 13:05:07.042");
  // Native date and time are joined into one count of milliseconds: 738890 * 86400000 + 47107042 =
  // 63840143107042, which a double holds exactly.
  EXPECT_EQ(Native<double>("DT"), 63840143107042.0);
  EXPECT_EQ(F("DT")->AsString(), "2024-01-05 13:05:07.042");
  // The compact date and the T separator are accepted too, but the text read back has the dashed
  // form with a space.
  F("DT")->SetAsString("20240105T13:05:07");
  EXPECT_EQ(F("DT")->AsString(), "2024-01-05 13:05:07");

  // The length is passed because a plain literal would end at the embedded NUL; the memo must keep
  // all three bytes.
  F("M")->SetAsString(std::string("a\0b", 3));
  EXPECT_EQ(F("M")->AsString(), std::string("a\0b", 3));
  EXPECT_EQ(static_cast<TBlobField*>(F("M"))->BlobSize(), 3);
}

TEST_F(FieldsTest, TextParsingAndErrors) {
  struct Case {
    const char* field;
    const char* text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"I", "12a", "\"12a\" is an invalid integer"},
      {"F", "1,5", "\"1,5\" is an invalid float"},
      {"D", "2024-13-01", "\"2024-13-01\" is not a valid date"},
      {"D", "05.01.2024", "\"05.01.2024\" is not a valid date"},
      {"D", "20240105", nullptr},
      {"T", "25:00", "\"25:00\" is not a valid time"},
      {"T", "1:2", "\"1:2\" is not a valid time"},
      {"DT", "2024-01-05X13:00", "\"2024-01-05X13:00\" is not a valid date and time"},
      {"DT", "2024-01-05", nullptr},
      {"B", "maybe", "\"maybe\" is not a valid boolean"},
  };
  // Rejected text raises EConvertError and quotes the input unchanged. Range errors, in the next
  // test, are EDatabaseError instead, so the two catch clauses are not interchangeable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(F(c.field)->SetAsString(c.text));
      continue;
    }
    try {
      F(c.field)->SetAsString(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  struct Bool {
    const char* text;
    bool value;
  } bools[] = {{"true", true}, {"FALSE", false}, {"t", true}, {"F", false}, {"y", true},
               {"N", false},   {"j", true},      {"J", true}};
  // Whole words and single letters are accepted in either case, with "j" counting as true next to
  // "y" and "t".
  for (const Bool& b : bools) {
    F("B")->SetAsString(b.text);
    EXPECT_EQ(F("B")->AsBoolean(), b.value) << b.text;
  }
  // '' makes a non-string field null.
  F("I")->SetAsInteger(5);
  F("I")->SetAsString("");
  EXPECT_TRUE(F("I")->IsNull());
  F("S")->SetAsString("x");
  // Empty text makes a string field null as well, so the field cannot tell an empty string from no
  // value.
  F("S")->SetAsString("");
  EXPECT_TRUE(F("S")->IsNull());
  F("I")->SetAsInteger(5);
  F("I")->Clear();
  EXPECT_TRUE(F("I")->IsNull());
}

TEST_F(FieldsTest, RangeChecks) {
  struct Case {
    const char* field;
    int64_t value;
    const char* error;
  } cases[] = {
      {"SI", 32768, "Value 32768 is out of range for field 'SI'"},
      {"SI", -32769, "Value -32769 is out of range for field 'SI'"},
      {"WO", -1, "Value -1 is out of range for field 'WO'"},
      {"WO", 65536, "Value 65536 is out of range for field 'WO'"},
      {"I", int64_t{1} << 31, "Value 2147483648 is out of range for field 'I'"},
  };
  // Each value lies one step past a limit, such as 32768 where a 16-bit field ends at 32767.
  for (const Case& c : cases) {
    try {
      // Goes in through the 64-bit setter, so the field sees the full value and no narrower
      // parameter has already wrapped it.
      F(c.field)->SetAsLargeint(c.value);
      ADD_FAILURE() << c.error;
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // The lowest value a Smallint holds is still accepted, which fixes the limit from the other
  // side.
  F("SI")->SetAsInteger(-32768);
  EXPECT_EQ(F("SI")->AsInteger(), -32768);

  // Reading a value into a type that cannot hold it gives the same error;
  // the wider readings stay exact.
  struct Read {
    const char* field;
    double value;
    bool large;  // read AsLargeint, else AsInteger
    const char* error;
  } reads[] = {
      {"L", 12345678901.0, false, "Value 12345678901 is out of range for field 'L'"},
      {"F", 12345678901.0, false, "Value 12345678901 is out of range for field 'F'"},
      {"C", -3000000000.0, false, "Value -3000000000 is out of range for field 'C'"},
      {"F", 1e20, true, "Value 1E20 is out of range for field 'F'"},
  };
  for (const Read& r : reads) {
    F(r.field)->SetAsFloat(r.value);
    try {
      // The first three values pass the 32-bit range, with 2147483647 at its top, so AsInteger
      // must refuse them. 1E20 exceeds even the 64-bit limit of about 9.2E18.
      if (r.large) F(r.field)->AsLargeint(); else F(r.field)->AsInteger();
      ADD_FAILURE() << r.error;
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), r.error);
    }
    // A refused reading must not disturb the stored value, which still comes back exactly as a
    // double.
    EXPECT_EQ(F(r.field)->AsFloat(), r.value) << r.field;
  }
  F("L")->SetAsFloat(12345678901.0);
  EXPECT_EQ(F("L")->AsLargeint(), 12345678901LL);
  EXPECT_EQ(F("L")->AsString(), "12345678901");
}

TEST_F(FieldsTest, ConversionsBetweenKinds) {
  F("F")->SetAsFloat(2.5);
  EXPECT_EQ(F("F")->AsInteger(), 2);  // ties to even
  // 3.5 goes up to 4 while 2.5 above goes down to 2: both move to the even neighbour. Rounding
  // halves up would give 3 for the first.
  F("F")->SetAsFloat(3.5);
  EXPECT_EQ(F("F")->AsLongint(), 4);
  F("I")->SetAsInteger(7);
  EXPECT_TRUE(F("I")->AsBoolean());
  EXPECT_EQ(F("I")->AsFloat(), 7.0);
  F("I")->SetAsLongint(-9);
  EXPECT_EQ(F("I")->AsInteger(), -9);
  F("S")->SetAsInteger(42);
  EXPECT_EQ(F("S")->AsString(), "42");
  EXPECT_EQ(F("S")->AsInteger(), 42);
  // Writing a float into an integer field rounds the same way as reading one, so 2.5 is stored as
  // 2.
  F("I")->SetAsFloat(2.5);
  EXPECT_EQ(F("I")->AsInteger(), 2);
  ScopedVariant v;
  VarFromText(v.get(), "17");
  // The field converts the text to its own type, so the variant read back is VarInteger and not
  // the string that was put in.
  F("I")->SetAsVariant(v.get());
  EXPECT_EQ(F("I")->AsInteger(), 17);
  EXPECT_EQ(F("I")->AsVariant().Type(), VarInteger);
  // The fraction is the part of the day gone by, so .5 is noon.
  F("DT")->SetAsFloat(45296.5);
  EXPECT_EQ(F("DT")->AsString(), "2024-01-05 12:00:00");
  F("W")->SetAsWideString(u"xyz");
  EXPECT_EQ(F("W")->AsWideString(), u"xyz");
  EXPECT_EQ(F("W")->AsVariant().Type(), VarOleStr);
}

TEST_F(FieldsTest, DataConvertMovesDatesAndCopiesTheRest) {
  const TDateTime dt = 45296.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0 + 0.042 / 86400.0;
  double native = 0;
  // The last argument gives the direction: true turns a TDateTime into the native form, false
  // turns it back.
  ds.DataConvert(F("DT"), &dt, &native, true);
  EXPECT_EQ(native, 63840143107042.0);
  TDateTime back = 0;
  ds.DataConvert(F("DT"), &native, &back, false);
  // The tolerance of 1e-9 days is about 0.09 ms, finer than the one-millisecond step of the native
  // form but wide enough for rounding in the day fraction.
  EXPECT_NEAR(back, dt, 1e-9);
  int32_t day = 0;
  const TDateTime d = 45296.0;
  ds.DataConvert(F("D"), &d, &day, true);
  EXPECT_EQ(day, 738890);
  int32_t i = 77, j = 0;
  // Types other than dates and times have the same form on both sides, so their bytes are simply
  // copied.
  ds.DataConvert(F("I"), &i, &j, true);
  EXPECT_EQ(j, 77);
}

TEST_F(FieldsTest, AssignTakesValueAndSettings) {
  F("S")->SetAsString("abc");
  F("I")->SetDisplayLabel("Label");
  F("I")->SetVisible(false);
  F("I")->SetAsInteger(12);
  // The value is converted to the target's type, so integer 12 becomes "12". The label and
  // visibility come along, while the target keeps its own name.
  F("S")->Assign(F("I"));
  EXPECT_EQ(F("S")->AsString(), "12");
  EXPECT_EQ(F("S")->DisplayName(), "Label");
  EXPECT_FALSE(F("S")->Visible());
  F("I")->Clear();
  // Null is passed on as null; going through AsFloat would have stored 0.
  F("F")->Assign(F("I"));
  EXPECT_TRUE(F("F")->IsNull());
  // Ends the insert, so the raw write below meets a data set in browse state.
  ds.Post();
  // A raw write outside edit state is refused as the field's is.
  const int32_t x = 5;
  try {
    ds.SetFieldData(F("I"), &x);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
  }
}

TEST(FieldsFree, UnsupportedTypeAndFreeStandingField) {
  TMemDataset ds(nullptr);
  // Add takes any type without complaint; the refusal comes at Open, where the field has to be
  // created.
  ds.FieldDefs()->Add("X", ftADT);
  try {
    ds.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Unsupported field type ftADT for field 'X'");
  }
  EXPECT_FALSE(ds.Active());
  TMemDataset huge(nullptr);
  // One past the largest size allowed: 1048576 + 1 is the 1048577 in the message.
  huge.FieldDefs()->Add("S", ftString, kMaxFieldSize + 1);
  try {
    huge.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Invalid field size 1048577 for field 'S'");
  }
  EXPECT_FALSE(huge.Active());
  // A failed Open must also undo its partial work, so no field objects stay behind on the closed
  // set.
  EXPECT_EQ(huge.FieldCount(), 0);
  TField plain(nullptr);
  EXPECT_TRUE(plain.IsNull());
  plain.SetFieldType(ftString);
  // The base class ignores SetFieldType, so its type remains ftUnknown.
  EXPECT_EQ(plain.DataType(), ftUnknown);
  TBlobField blob(nullptr);
  blob.SetFieldType(ftMemo);
  EXPECT_EQ(blob.DataType(), ftMemo);
  blob.SetFieldType(ftInteger);
  // A blob field can switch to a blob type such as ftMemo, but ignores one that is not and keeps
  // the type it had.
  EXPECT_EQ(blob.DataType(), ftMemo);
}

TEST(FieldsFree, FreeingAFieldTakesItOutOfItsDataSet) {
  TMemDataset ds(nullptr);
  auto* f = new TIntegerField(&ds);
  f->SetFieldName("A");
  f->SetDataSet(&ds);
  auto* g = new TStringField(&ds);
  g->SetFieldName("B");
  g->SetDataSet(&ds);
  EXPECT_EQ(ds.FieldCount(), 2);
  delete f;
  EXPECT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.FindField("A"), nullptr);
  // Persistent fields describe the records themselves.
  ds.Open();
  ds.Append();
  g->SetAsString("x");
  ds.Post();
  EXPECT_EQ(g->AsString(), "x");
  try {
    (void)ds.Fields()->Fields(5);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index 5 out of range");
  }
  // FieldByName raises for an unknown name, whereas FindField above returned null for the freed
  // field.
  try {
    (void)ds.FieldByName("nosuch");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'nosuch' not found");
  }
}

}  // namespace
}  // namespace vantrel
