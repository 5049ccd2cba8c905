// The token vocabulary of the script language, the keyword cache, and the
// helpers that turn literal text into numbers and integer types.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/base/types.h"
#include "rtl/extended.h"

namespace vantrel {

// X(member); the display name is the member name without its prefix
// ("tk_", "tk_kw_", "tk_sym_", "tk_typ_"; operators keep "op_"/"cmp_").
#define VANTREL_PARSER_TOKENS(X)                                                                         \
  X(tk_NULL) X(tk_Unkown) X(tk_Identifier) X(tk_Comment) X(tk_Directive) X(tk_WhiteSpace) X(tk_NewLine)  \
  X(tk_kw_Array) X(tk_kw_Begin) X(tk_kw_Case) X(tk_kw_Const) X(tk_kw_ConstRef) X(tk_kw_Do)               \
  X(tk_kw_DownTo) X(tk_kw_Else) X(tk_kw_End) X(tk_kw_Except) X(tk_kw_External) X(tk_kw_Finally)          \
  X(tk_kw_For) X(tk_kw_Forward) X(tk_kw_Function) X(tk_kw_If) X(tk_kw_Inline) X(tk_kw_Label)             \
  X(tk_kw_Of) X(tk_kw_Object) X(tk_kw_Operator) X(tk_kw_Out) X(tk_kw_Overload) X(tk_kw_Override)         \
  X(tk_kw_Packed) X(tk_kw_Private) X(tk_kw_Procedure) X(tk_kw_Program) X(tk_kw_Record) X(tk_kw_Repeat)   \
  X(tk_kw_Set) X(tk_kw_Static) X(tk_kw_Step) X(tk_kw_Then) X(tk_kw_To) X(tk_kw_Try) X(tk_kw_Type)        \
  X(tk_kw_Union) X(tk_kw_Until) X(tk_kw_Uses) X(tk_kw_Var) X(tk_kw_While) X(tk_kw_With)                  \
  X(tk_cmp_Equal) X(tk_cmp_EqualToo) X(tk_cmp_GreaterThan) X(tk_cmp_GreaterThanOrEqual)                  \
  X(tk_cmp_LessThan) X(tk_cmp_LessThanOrEqual) X(tk_cmp_NotEqual) X(tk_op_Addr) X(tk_op_AND)             \
  X(tk_op_Assign) X(tk_op_AssignDiv) X(tk_op_AssignMinus) X(tk_op_AssignMul) X(tk_op_AssignPlus)         \
  X(tk_op_Deref) X(tk_op_DIV) X(tk_op_Divide) X(tk_op_Dot) X(tk_op_IN) X(tk_op_IS) X(tk_op_Index)         \
  X(tk_op_Minus) X(tk_op_MOD) X(tk_op_Multiply) X(tk_op_NOT) X(tk_op_OR) X(tk_op_Plus) X(tk_op_Power)    \
  X(tk_op_SHL) X(tk_op_SHR) X(tk_op_XOR) X(tk_sym_BracketClose) X(tk_sym_Colon) X(tk_sym_Comma)          \
  X(tk_sym_DotDot) X(tk_sym_ParenthesisClose) X(tk_sym_ParenthesisOpen) X(tk_sym_SemiColon)              \
  X(tk_typ_Float) X(tk_typ_Integer) X(tk_typ_Integer_Oct) X(tk_typ_Integer_Hex) X(tk_typ_Integer_Bin)    \
  X(tk_typ_String) X(tk_typ_HereString) X(tk_typ_Char)

enum class EParserToken : uint32_t {
#define VANTREL_X(name) name,
  VANTREL_PARSER_TOKENS(VANTREL_X)
#undef VANTREL_X
};
using enum EParserToken;
inline constexpr std::size_t kParserTokenCount = 96;
static_assert(static_cast<std::size_t>(tk_typ_Char) + 1 == kParserTokenCount);
static_assert(static_cast<uint32_t>(tk_cmp_Equal) == 50 && static_cast<uint32_t>(tk_op_XOR) == 80);
static_assert(sizeof(EParserToken) == 4);

// A set of tokens, bit n for the token of ordinal n.
struct EParserTokenSet {
  uint64_t Bits[2] = {0, 0};

  constexpr EParserTokenSet() = default;
  constexpr EParserTokenSet(std::initializer_list<EParserToken> tokens) {
    for (EParserToken t : tokens) Include(t);
  }
  // Every token from First to Last.
  static constexpr EParserTokenSet Range(EParserToken First, EParserToken Last) {
    EParserTokenSet s;
    for (uint32_t i = static_cast<uint32_t>(First); i <= static_cast<uint32_t>(Last); ++i)
      s.Include(static_cast<EParserToken>(i));
    return s;
  }
  constexpr bool Contains(EParserToken t) const {
    uint32_t i = static_cast<uint32_t>(t);
    return i < kParserTokenCount && ((Bits[i >> 6] >> (i & 63)) & 1) != 0;
  }
  constexpr void Include(EParserToken t) {
    uint32_t i = static_cast<uint32_t>(t);
    if (i < kParserTokenCount) Bits[i >> 6] |= uint64_t(1) << (i & 63);
  }
  constexpr void Exclude(EParserToken t) {
    uint32_t i = static_cast<uint32_t>(t);
    if (i < kParserTokenCount) Bits[i >> 6] &= ~(uint64_t(1) << (i & 63));
  }
  constexpr EParserTokenSet operator+(EParserTokenSet o) const {
    EParserTokenSet s = *this;
    s.Bits[0] |= o.Bits[0];
    s.Bits[1] |= o.Bits[1];
    return s;
  }
  friend constexpr bool operator==(const EParserTokenSet&, const EParserTokenSet&) = default;
};

// "SemiColon" for tk_sym_SemiColon, "Begin" for tk_kw_Begin, "op_AND" for
// tk_op_AND, "Identifier" for tk_Identifier.
std::string_view TokenName(EParserToken Token);
std::string ZaroTokenToString(EParserToken Token);

// The operator of an operator token (tk_cmp_Equal .. tk_op_XOR), else
// op_Unknown.
constexpr EOperator ParserTokenToOperator(EParserToken Token) {
  uint32_t v = static_cast<uint32_t>(Token);
  if (v >= static_cast<uint32_t>(tk_cmp_Equal) && v <= static_cast<uint32_t>(tk_op_XOR))
    return static_cast<EOperator>(v - 49);
  return op_Unknown;
}

// ---------------------------------------------------------------------------
// Keywords

struct TZaroKeyword {
  std::string_view Keyword;  // upper case
  EParserToken Token;
};
inline constexpr std::size_t kZaroKeywordCount = 54;
inline constexpr TZaroKeyword Zaro_Keywords[kZaroKeywordCount] = {
    {"AND", tk_op_AND},          {"DIV", tk_op_DIV},
    {"IN", tk_op_IN},            {"IS", tk_op_IS},
    {"MOD", tk_op_MOD},          {"NOT", tk_op_NOT},
    {"OR", tk_op_OR},            {"SHL", tk_op_SHL},
    {"SHR", tk_op_SHR},          {"XOR", tk_op_XOR},
    {"ARRAY", tk_kw_Array},      {"BEGIN", tk_kw_Begin},
    {"CASE", tk_kw_Case},        {"CLASS", tk_kw_Record},
    {"CONST", tk_kw_Const},      {"CONSTREF", tk_kw_ConstRef},
    {"DO", tk_kw_Do},            {"DOWNTO", tk_kw_DownTo},
    {"ELSE", tk_kw_Else},        {"END", tk_kw_End},
    {"EXCEPT", tk_kw_Except},    {"EXTERNAL", tk_kw_External},
    {"FINALLY", tk_kw_Finally},  {"FOR", tk_kw_For},
    {"FORWARD", tk_kw_Forward},  {"FUNCTION", tk_kw_Function},
    {"IF", tk_kw_If},            {"INLINE", tk_kw_Inline},
    {"LABEL", tk_kw_Label},      {"OBJECT", tk_kw_Object},
    {"OPERATOR", tk_kw_Operator}, {"OF", tk_kw_Of},
    {"OUT", tk_kw_Out},          {"OVERLOAD", tk_kw_Overload},
    {"OVERRIDE", tk_kw_Override}, {"PACKED", tk_kw_Packed},
    {"PRIVATE", tk_kw_Private},  {"PROCEDURE", tk_kw_Procedure},
    {"PROGRAM", tk_kw_Program},  {"RECORD", tk_kw_Record},
    {"REPEAT", tk_kw_Repeat},    {"SET", tk_kw_Set},
    {"STATIC", tk_kw_Static},    {"STEP", tk_kw_Step},
    {"THEN", tk_kw_Then},        {"TO", tk_kw_To},
    {"TRY", tk_kw_Try},          {"TYPE", tk_kw_Type},
    {"UNION", tk_kw_Union},      {"UNTIL", tk_kw_Until},
    {"USES", tk_kw_Uses},        {"VAR", tk_kw_Var},
    {"WHILE", tk_kw_While},      {"WITH", tk_kw_With},
};

// True with the keyword's token when Str (in any ASCII letter case) is one
// of the 54 keywords; Token is left alone otherwise.  The cache is built at
// compile time and is ready at program start; Clear/Init switch it off and
// on again (call them only while no tokenizer runs).
bool Zaro_IsKeyword(std::string_view Str, EParserToken& Token);
void Zaro_InitKeywordsCache();
void Zaro_ClearKeywordsCache();

// ---------------------------------------------------------------------------
// Literal conversions.  StrToUInt64 / StrToUInt64Def are the run-time
// layer's (rtl/convert.h: decimal, "$" and "0x" forms).

// Decimal text with "." as separator, whatever the locale; the conversion
// error (EConvertError) or the default for text that is not a number.
Extended StrToFloatDot(std::string_view Str);
Extended StrToFloatDotDef(std::string_view Str, Extended Default);

// ---------------------------------------------------------------------------
// The integer base type a literal, a value or a range needs.

EZaroBaseType DetermineIntType(std::string_view Str);
EZaroBaseType DetermineIntType(EZaroBaseType IntType, uint8_t MinSize);
EZaroBaseType DetermineIntType(EZaroBaseType Left, EZaroBaseType Right, bool DoGrow);
EZaroBaseType DetermineIntType(std::string_view Str, uint8_t MinSize);
EZaroBaseType DetermineIntType(std::string_view Str, EZaroBaseType MinType, bool DoGrow);
EZaroBaseType DetermineIntType(int64_t I);
EZaroBaseType DetermineIntType(int64_t I, uint8_t MinSize);
EZaroBaseType DetermineIntType(int64_t I, EZaroBaseType MinType, bool DoGrow);
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2);
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2, uint8_t MinSize);
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2, EZaroBaseType MinType, bool DoGrow);
// (Size in bytes, Signed): 1, 2, 4, 8 give the integer type; anything else
// ltUnknown.  Signed must be a bool (so that an (I1, I2) range of plain
// int literals cannot land here).
EZaroBaseType DetermineIntTypeBySize(int32_t Size, bool Signed);
template <typename B>
  requires std::same_as<B, bool>
inline EZaroBaseType DetermineIntType(int32_t Size, B Signed) {
  return DetermineIntTypeBySize(Size, Signed);
}

}  // namespace vantrel
