// The registration tables of the math, date-time and strings units: kinds,
// counts and the routine names in the units' registration order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rtl/extended.h"
#include "units/datetime_unit.h"
#include "units/math_unit.h"
#include "units/strings_unit.h"

namespace vantrel {
namespace {

// The routine's name: the header up to "(", ":" or ";".
std::string NameOf(const TUnitRow& r) {
  std::string t = r.Text;
  // Cuts at whichever of the three characters comes first: "Round(d:Extended):Int64;overload"
  // gives "Round". A header with none of them is returned whole, since find_first_of then gives
  // npos. Overloads reduce to the same name, which is why names repeat in the lists below.
  return t.substr(0, t.find_first_of("(:;"));
}

// Drops constant, variable and type rows while keeping the order of the rest, so a position in the
// result isn't a row index. In the math table the first name, "Abs", comes from row 104.
std::vector<std::string> RoutineNames(std::span<const TUnitRow> rows) {
  std::vector<std::string> out;
  for (const TUnitRow& r : rows)
    if (r.Kind == EUnitRowKind::Function || r.Kind == EUnitRowKind::Procedure) out.push_back(NameOf(r));
  return out;
}

// Names alone don't show whether a routine returns a value. The string tests pair this with
// RoutineNames to pin the kinds too: a routine missing here must be a function.
std::vector<std::string> Procedures(std::span<const TUnitRow> rows) {
  std::vector<std::string> out;
  for (const TUnitRow& r : rows)
    if (r.Kind == EUnitRowKind::Procedure) out.push_back(NameOf(r));
  return out;
}

// Matches the whole declaration text, so it can pick out one overload where NameOf can't. The
// result points into the caller's rows and is valid only while they live; nullptr means no such
// text.
const TUnitRow* Find(std::span<const TUnitRow> rows, std::string_view text) {
  for (const TUnitRow& r : rows)
    if (text == r.Text) return &r;
  return nullptr;
}

TEST(MathUnitTable, ConstantsThenRandSeedThenRoutines) {
  const std::vector<TUnitRow> rows = MathUnitRows();
  // 103 constants, one variable and 128 routines. The test stops here on a wrong size because the
  // code below reads rows up to index 103.
  ASSERT_EQ(rows.size(), 103u + 1u + 128u);
  int longints = 0, int64s = 0, extendeds = 0;
  for (std::size_t i = 0; i < 103; ++i) {
    // Counts constants per kind, since a constant registered with the wrong type would leave the
    // row count unchanged. The three totals, 9, 6 and 88, add up to the 103 rows visited.
    switch (rows[i].Kind) {
      case EUnitRowKind::ConstLongInt: ++longints; break;
      case EUnitRowKind::ConstInt64: ++int64s; break;
      case EUnitRowKind::ConstExtended: ++extendeds; break;
      default: ADD_FAILURE() << "row " << i << " is not a constant";
    }
  }
  EXPECT_EQ(longints, 9);
  EXPECT_EQ(int64s, 6);
  EXPECT_EQ(extendeds, 88);
  // The first and last constant pin both ends of the block, so a shift by one row shows up even
  // when the counts still match.
  EXPECT_EQ(rows[0].Name, "ZeroValue");
  EXPECT_EQ(rows[102].Name, "Yocto");
  EXPECT_EQ(rows[103].Kind, EUnitRowKind::HostBaseVariable);
  // For a host variable this field carries the type code, not the variable's value; the variable
  // itself is reached through Address.
  EXPECT_EQ(rows[103].IntValue, static_cast<int64_t>(ltInt32));
  EXPECT_EQ(rows[103].Name, "RandSeed");
  // A 32-bit integer needs a four-byte boundary, so the address must be a multiple of 4.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rows[103].Address) % 4, 0u);
  // The NaN is the processor's default NaN (sign set, significand C000...).
  unsigned char bytes[10];
  // Compared as bytes because a NaN is unequal to everything, itself included, and a NaN test
  // would ignore its sign and payload.
  StoreExtended(bytes, rows[1].FloatValue);
  // Lowest byte first: eight significand bytes ending in C0, then the sign and exponent word FFFF,
  // which is exponent 7FFF with the sign bit set.
  const unsigned char nan[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(bytes, nan, 10), 0);
  EXPECT_EQ(rows[1].Name, std::string("NaN"));
}

TEST(MathUnitTable, RoutinesInRegistrationOrder) {
  const std::vector<TUnitRow> rows = MathUnitRows();
  // One entry per routine row, overloads included: iif appears five times and HighestBitOn four.
  // Adding an overload therefore means adding its name again at the position where it is
  // registered.
  const std::vector<std::string> expected = {
      "Abs", "Abs", "ArcCos", "ArcCosH", "ArcSin", "ArcSinH", "ArcTan", "ArcTan2", "ArcTanH", "Ceil", "Cos",
      "Cosecant", "CosH", "Cotan", "CycleToRad", "DegToGrad", "DegToRad", "DivMod", "DivMod", "DivMod",
      "Ensurerange", "Ensurerange", "Exp", "Floor", "Frac", "Frexp", "GradToDeg", "GradToRad", "Hypotenuse", "iif",
      "iif", "iif", "iif", "iif", "InRange", "InRange", "InRange", "InRange", "Int", "IntPower", "IsInfinite",
      "IsNaN", "IsZero", "LdExp", "Ln", "LnXp1", "Log10", "Log2", "LogN", "Mean", "MeanAndStdDev", "Norm",
      "PopAndStdDev", "PopAndVariance", "Power", "RadToCycle", "RadToDeg", "RadToGrad", "RandomGaussian", "Round",
      "Round", "Secant", "Sign", "Sin", "SinCos", "Sqr", "Sqr", "Sqrt", "StdDev", "Sum", "Tan", "TanH",
      "TotalVariance", "Trunc", "Variance", "isPrime", "ShuffleInt", "Euclidean", "CelsiusFahrenheit",
      "FahrenheitCelsius", "Cycle", "CalculateNextPrimeNumber", "SameFloat", "FloatIsZero", "FloatIsPositive",
      "FloatIsNegative", "Distance", "Polar2XY", "XY2Polar", "HiOf8bit", "LoOf8bit", "Join8Bit", "Swap8Bit", "RotL8",
      "RotR8", "Set8Bit", "Get8Bit", "HiOf16bit", "LoOf16bit", "Join16Bit", "Swap16Bit", "RotL16", "RotR16",
      "Set16Bit", "Get16Bit", "HiOf32bit", "LoOf32bit", "Join32Bit", "Swap32Bit", "RotL32", "RotR32", "Set32Bit",
      "Get32Bit", "HiOf64bit", "LoOf64bit", "Join64Bit", "Swap64Bit", "LRot64", "RRot64", "Set64Bit", "Get64Bit",
      "HighestBitOn", "HighestBitOn", "HighestBitOn", "HighestBitOn", "CircleArea", "BMIMetric", "BMIImperical"};
  EXPECT_EQ(RoutineNames(rows), expected);
  EXPECT_NE(Find(rows, "Norm(d:TExtendedArray):Extended"), nullptr);
  // Must hold for the order check below to mean anything. That check compares addresses inside one
  // vector, where a lower address is an earlier row; a missing row would give nullptr, which could
  // compare as lower and pass.
  EXPECT_NE(Find(rows, "Round(d:Extended;Precision:Int8):Extended;overload"), nullptr);
  // Round with Precision comes before the one without.
  EXPECT_LT(Find(rows, "Round(d:Extended;Precision:Int8):Extended;overload"),
            Find(rows, "Round(d:Extended):Int64;overload"));
}

TEST(DatetimeUnitTable, RoutinesInRegistrationOrder) {
  // GetDate and GetTime stand here twice, near the start and again near the end. They are separate
  // registrations, not a slip in the list.
  const std::vector<std::string> expected = {
      "SetDate", "SetTime", "GetDate", "GetTime", "GetDateTime", "AdjustYears", "AdjustMonths", "AdjustDays",
      "AdjustHours", "AdjustMinutes", "AdjustSeconds", "GetYears", "GetMonths", "GetDays", "GetDaysString",
      "GetHours", "GetMinutes", "GetSeconds", "GetAge", "Date", "Time", "Now", "GetTickCount", "GetTickCount64",
      "Sleep", "EncodeDate", "EncodeTime", "DecodeDate", "DecodeDateFully", "DecodeTime", "ReplaceTime",
      "ReplaceDate", "FormatTimestamp", "FormatDateTime", "StrToDate", "StrToDateDef", "StrToTime", "StrToTimeDef",
      "StrToDateTime", "StrToDateTimeDef", "NowAsString", "TimestampAsString", "DayOfWeek", "WeekOfYear",
      "DayOfYear", "FromFileTime", "ToFileTime", "TimestampToStr", "TimestampAsBuild", "ElapsedToStr",
      "ElapsedTime", "DaySpan", "DaysBetween", "MonthsBetween", "WithinPastDays", "WithinPastMonths",
      "DaysInThisMonth", "WeeksInThisYear", "DaysInThisYear", "WhenIsNewYearsDay", "WhenIsEaster",
      "WhenIsValentinesDay", "WhenIsIndependenceDay", "WhenIsChristmasEveDay", "WhenIsChristmasDay",
      "WhenIsNewYearsEveDay", "IsLeapYear", "IsLeapYear", "IsAM", "IsAM", "IsPM", "IsPM", "IsNoon", "IsMidnight",
      "IsWeekday", "IsWeekend", "ToJulian", "ToJulian", "JulianToTimeStamp", "ToApple", "ToApple",
      "AppleToTimestamp", "GetLocalTimeOffset", "DateTimeToUTC", "TimestampToUTC", "UTCToDateTime", "UTCToTimestamp",
      "CompareDatetime", "CompareTimestamp", "GetDate", "GetTime", "GetDOW", "GetDOWString"};
  const auto rows = DatetimeUnitRows();
  // The list above also has 93 names, so together the two checks leave no room for a row that
  // isn't a routine.
  EXPECT_EQ(rows.size(), 93u);
  EXPECT_EQ(RoutineNames(rows), expected);
  // The name comparison ignores parameters, so this pins one full signature, including its const
  // parameter.
  EXPECT_NE(Find(rows, "GetDOWString(Const DOW:Longint):String"), nullptr);
}

TEST(StringsUnitTables, RoutineLibraryInRegistrationOrder) {
  const auto rows = StringRoutineRows();
  // One type row and 87 routines. It stops the test early because rows[0] is read next.
  ASSERT_EQ(rows.size(), 88u);
  // A type row carries its name in Name and its definition in Text, whereas a routine's name has
  // to be cut out of Text. RoutineNames skips this row, so the names below start at row 1.
  EXPECT_EQ(rows[0].Kind, EUnitRowKind::Type);
  EXPECT_EQ(rows[0].Name, "TTextLineBreakStyle");
  EXPECT_EQ(rows[0].Text, "(tlbsLF, tlbsCRLF, tlbsCR)");
  const std::vector<std::string> expected = {
      "Squeeze", "FirstCapitalPos", "FirstCapital", "Last", "First", "Strip", "PosWord", "ExtractWords",
      "StrToDouble", "DoubleToStr", "CompareStr", "CompareText", "SameText", "AnsiUpperCase", "AnsiLowerCase",
      "AnsiCompareStr", "AnsiCompareText", "AnsiSameText", "AnsiSameStr", "Trim", "TrimLeft", "TrimRight",
      "PadLeft", "PadRight", "QuotedStr", "AnsiQuotedStr", "AnsiDequotedStr", "WrapText", "AdjustLineBreaks",
      "PrintF", "Format", "FormatFloat", "FormatCurr", "LastDelimiter", "IsDelimiter", "StringOfChar", "StrAlloc",
      "StrLen", "StrDispose", "StrPas", "PasStr", "StrPCopy", "StrPLCopy", "Center", "InStringArray", "ReverseStr",
      "StrPos", "CharPos", "LastCharPos", "Fetch", "Fetch", "Propercase", "Clean", "ExtractWord", "ExtractWordAt",
      "WordCount", "EncodeTabs", "DecodeTabs", "UniqueCharCount", "Explode", "Implode", "UppercaseCharCount",
      "SymbolCharCount", "NumberCharCount", "WildCompare", "Fatfinger", "SoundEx", "Metaphone", "Metaphone2",
      "Carverphone", "Levenshtein", "Similarity", "FuzzyMatch", "DropDoubleLetter", "SwapLetter", "binFindOrAdd",
      "binFindOrAdd", "HexDump", "IsWordSeparator", "DoubleQuote", "EscapedToString", "StrL", "StrLF", "StrR",
      "StrRF", "StrRFD", "StrUpper"};
  // Order matters for the repeated names too: the two Fetch rows and the two binFindOrAdd rows
  // must each stay side by side.
  EXPECT_EQ(RoutineNames(rows), expected);
  // With 87 names matched and three procedures found, the other 84 routines must be functions. The
  // result keeps table order, so StrUpper, the last row, comes last.
  EXPECT_EQ(Procedures(rows), (std::vector<std::string>{"PrintF", "StrDispose", "StrUpper"}));
}

TEST(StringsUnitTables, ExtrasInRegistrationOrder) {
  const auto rows = StringsExtrasRows();
  const std::vector<std::string> expected = {
      "PackStrEx", "UnpackStrEx", "AppendStr", "WordExpression", "ConvertToWords", "SortLetters", "ReplaceChar",
      "StringToBase64", "StrToBase64", "Base64ToString", "Base64ToStr", "AlphaOnly", "SpacesOnly",
      "OnlyNumericString", "IsNumericString", "ReverseString", "AlphaNumericSpacesOnly",
      "AlphaNumericSpacesPunctuationOnly", "RemovePunctuation", "Matches", "StrReadLn", "StrReadCR", "StrReadLF",
      "StrReadCRLF", "StrReadNull"};
  // Near twins such as StringToBase64 and StrToBase64 are separate rows and both must be present,
  // in this order.
  EXPECT_EQ(RoutineNames(rows), expected);
  // AppendStr is the single procedure; a second one, or AppendStr turned into a function, fails
  // here although the name list still matches.
  EXPECT_EQ(Procedures(rows), (std::vector<std::string>{"AppendStr"}));
}

}  // namespace
}  // namespace vantrel
