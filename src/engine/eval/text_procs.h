// Class templates of the string and char procedures: comparisons,
// concatenation and assignment of the four string kinds and the two chars,
// with a Variant on the right.
//
// Every value goes through the run-time's string routines (rtl/strings.h,
// rtl/shortstring.h), which alone touch a string's header.  A temporary made
// while an operand is converted is an owning wrapper (AnsiString,
// UnicodeString, ScopedVariant), released on every path.  A lone AnsiChar
// becomes UTF-16 by the one-byte-char conversion (byte 200 is U+00C8), as in
// WideChar := AnsiChar and in the char comparisons; ShortStrings and other
// AnsiChars are text in the default system code page.  Both operands are
// read (and converted) before Dest is written.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/eval/eval_types.h"
#include "engine/eval/eval_variant.h"
#include "rtl/charset.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::eval {

constexpr bool IsUtf16String(EZaroBaseType t) { return t == ltWideString || t == ltUnicodeString; }
// ShortStrings and AnsiChars: 8-bit text held in place.
constexpr bool IsShortText(EZaroBaseType t) { return t == ltShortString || t == ltAnsiChar; }

// ---- Operands ---------------------------------------------------------------------

// A ShortString or AnsiChar operand as its bytes (in the operand's memory).
template <EZaroBaseType T>
inline std::string_view ShortTextOf(const void* p) {
  static_assert(IsShortText(T));
  if constexpr (T == ltShortString) return SStrView(p);
  else return std::string_view(static_cast<const char*>(p), 1);
}

// An operand as the slot of an 8-bit string: an AnsiString's own slot, a
// ShortString or AnsiChar as a temporary in the default system code page.
template <EZaroBaseType T>
class AnsiOperand {
 public:
  explicit AnsiOperand(const void* p) {
    if constexpr (T == ltAnsiString) {
      slot_ = p;
    } else {
      static_assert(IsShortText(T));
      tmp_ = AnsiString(ShortTextOf<T>(p), DefaultSystemCodePage());
      slot_ = tmp_.Slot();
    }
  }
  AnsiOperand(const AnsiOperand&) = delete;
  AnsiOperand& operator=(const AnsiOperand&) = delete;
  const void* Slot() const noexcept { return slot_; }

 private:
  AnsiString tmp_;
  const void* slot_;
};

// An operand as the slot of a UTF-16 string: a WideString's or
// UnicodeString's own slot, anything else converted into a temporary.
template <EZaroBaseType T>
class Utf16Operand {
 public:
  explicit Utf16Operand(const void* p) {
    if constexpr (IsUtf16String(T)) {
      slot_ = p;
      return;
    } else if constexpr (T == ltShortString) {
      SStrToUStr(tmp_.Slot(), p);
    } else if constexpr (T == ltAnsiString) {
      UStrFromAStr(tmp_.Slot(), p);
    } else if constexpr (T == ltAnsiChar) {
      UStrFromAnsiChar(tmp_.Slot(), Load<char>(p));
    } else {
      static_assert(T == ltWideChar);
      UStrFromWideChar(tmp_.Slot(), Load<char16_t>(p));
    }
    slot_ = tmp_.Slot();
  }
  Utf16Operand(const Utf16Operand&) = delete;
  Utf16Operand& operator=(const Utf16Operand&) = delete;
  const void* Slot() const noexcept { return slot_; }
  std::u16string_view View() const noexcept { return UStrView(slot_); }

 private:
  UnicodeString tmp_;
  const void* slot_;
};

// An operand as UTF-16 text for a comparison: a char is one code unit in
// place (no allocation), a string as in Utf16Operand.
template <EZaroBaseType T>
class Utf16Text {
 public:
  explicit Utf16Text(const void* p) : operand_(p) {}
  std::u16string_view View() const noexcept { return operand_.View(); }

 private:
  Utf16Operand<T> operand_;
};
template <>
class Utf16Text<ltWideChar> {
 public:
  explicit Utf16Text(const void* p) : unit_(Load<char16_t>(p)) {}
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;
  std::u16string_view View() const noexcept { return std::u16string_view(&unit_, 1); }

 private:
  char16_t unit_;
};
template <>
class Utf16Text<ltAnsiChar> {
 public:
  explicit Utf16Text(const void* p) : unit_(AnsiCharToWideChar(Load<unsigned char>(p))) {}
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;
  std::u16string_view View() const noexcept { return std::u16string_view(&unit_, 1); }

 private:
  char16_t unit_;
};

// TEXT (8-bit, in the default system code page) against the 8-bit string
// BLOCK, as the run-time compares a string of TEXT with BLOCK: byte order
// when the code pages agree (or either is empty), else both as UTF-8.  Only
// that last case needs a temporary.
inline int CompareDefaultTextWithBlock(std::string_view text, const void* block) {
  if (block && !text.empty() && !SameCodePage(StrBlockCodePage(block), kCodePageDefault)) {
    const AnsiString tmp(text, DefaultSystemCodePage());
    return AStrBlockCompare(tmp.Block(), block);
  }
  const int c = text.compare(AStrBlockView(block));  // unsigned byte order
  return c < 0 ? -1 : c > 0;
}

// ---- Comparisons -----------------------------------------------------------------------

// The kind in which a pair is compared.
enum class TextKind : uint8_t { Short, Ansi, Utf16, Variant };

constexpr TextKind CommonTextKind(EZaroBaseType l, EZaroBaseType r) {
  if (r == ltVariant) return TextKind::Variant;
  if (IsUtf16String(l) || IsUtf16String(r) || l == ltWideChar || r == ltWideChar) return TextKind::Utf16;
  if (l == ltAnsiString || r == ltAnsiString) return TextKind::Ansi;
  return TextKind::Short;
}

template <EOperator Op>
constexpr bool RelationOfOrder(int c) {
  return Relation<Op>(c, 0);
}

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct TextCompare {
  static_assert(IsTextType(L) && (IsTextType(R) || R == ltVariant) && !(IsCharType(L) && IsCharType(R)));
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static constexpr TextKind kKind = CommonTextKind(L, R);
  static constexpr bool kEquality = Op == op_cmp_Equal || Op == op_cmp_NotEqual;

  static bool Evaluate(const void* l, const void* r) {
    if constexpr (kKind == TextKind::Variant) {
      const VariantOperand<L> a(l);
      return VariantRelation<Op>(a.get(), r);
    } else if constexpr (kKind == TextKind::Short) {
      const std::string_view a = ShortTextOf<L>(l), b = ShortTextOf<R>(r);
      if constexpr (kEquality) return Relation<Op>(a == b, true);
      else return RelationOfOrder<Op>(a.compare(b));
    } else if constexpr (kKind == TextKind::Ansi) {
      if constexpr (L == ltAnsiString && R == ltAnsiString) {
        if constexpr (kEquality) return Relation<Op>(AStrEqual(l, r), true);
        else return RelationOfOrder<Op>(AStrCompare(l, r));
      } else if constexpr (L == ltAnsiString) {
        return RelationOfOrder<Op>(-CompareDefaultTextWithBlock(ShortTextOf<R>(r), StrSlotGet(l)));
      } else {
        return RelationOfOrder<Op>(CompareDefaultTextWithBlock(ShortTextOf<L>(l), StrSlotGet(r)));
      }
    } else if constexpr (IsUtf16String(L) && IsUtf16String(R)) {
      if constexpr (kEquality) return Relation<Op>(UStrEqual(l, r), true);
      else return RelationOfOrder<Op>(UStrCompare(l, r));
    } else {
      const Utf16Text<L> a(l);
      const Utf16Text<R> b(r);
      if constexpr (kEquality) return Relation<Op>(a.View() == b.View(), true);
      else return RelationOfOrder<Op>(a.View().compare(b.View()));  // char16_t is unsigned
    }
  }

  static void Run(void* d, const void* l, const void* r) { StoreEvalBool(d, Evaluate(l, r)); }
};

// ---- Concatenation ----------------------------------------------------------------------

// The kind of the result of Left + Right, rows and columns in the order
// ShortString, AnsiString, WideString, UnicodeString, AnsiChar, WideChar (a
// Variant on the right always gives a Variant).
namespace concat {
inline constexpr EZaroBaseType S = ltShortString, A = ltAnsiString, W = ltWideString, U = ltUnicodeString;
inline constexpr EZaroBaseType kTable[6][6] = {
    {S, A, W, U, A, U},  // ShortString
    {A, A, W, U, A, U},  // AnsiString
    {W, W, W, W, W, W},  // WideString
    {U, U, U, U, U, U},  // UnicodeString
    {A, A, W, U, A, U},  // AnsiChar
    {U, U, W, U, U, U},  // WideChar
};
constexpr int Index(EZaroBaseType t) {
  return t == ltAnsiChar ? 4 : t == ltWideChar ? 5 : static_cast<int>(t) - static_cast<int>(ltShortString);
}
}  // namespace concat

constexpr EZaroBaseType ConcatResult(EZaroBaseType l, EZaroBaseType r) {
  return r == ltVariant ? ltVariant : concat::kTable[concat::Index(l)][concat::Index(r)];
}

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct TextConcat {
  static_assert(IsTextType(L) && (IsTextType(R) || R == ltVariant));
  static constexpr EZaroBaseType kResult = ConcatResult(L, R);
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    if constexpr (kResult == ltVariant) {
      // The left operand as a Variant, then the run-time's addition.
      const VariantOperand<L> a(l);
      ScopedVariant sum;
      VarAdd(sum.get(), a.get(), r);
      StoreVariantResult(d, sum);
    } else if constexpr (kResult == ltShortString) {
      // All of the left operand, then as much of the right as fits in 255.
      SStrConcat(d, l, r);
    } else if constexpr (kResult == ltAnsiString && IsShortText(L) && IsShortText(R)) {
      // ShortString or AnsiChar with ShortString or AnsiChar: joined whole
      // into the AnsiString (an AnsiString holds every character of both).
      const std::string_view a = ShortTextOf<L>(l), b = ShortTextOf<R>(r);
      char buf[2 * kShortStringCapacity];
      std::memcpy(buf, a.data(), a.size());
      std::memcpy(buf + a.size(), b.data(), b.size());
      AStrSetText(d, std::string_view(buf, a.size() + b.size()), DefaultSystemCodePage());
    } else if constexpr (kResult == ltAnsiString && L == ltAnsiString && IsShortText(R)) {
      // The char or ShortString joins as it lies, without a block of its own.
      AStrConcatText(d, l, ShortTextOf<R>(r), false, DefaultSystemCodePage());
    } else if constexpr (kResult == ltAnsiString && IsShortText(L) && R == ltAnsiString) {
      AStrConcatText(d, r, ShortTextOf<L>(l), true, DefaultSystemCodePage());
    } else if constexpr (kResult == ltAnsiString) {
      const AnsiOperand<L> a(l);
      const AnsiOperand<R> b(r);
      AStrConcat(d, a.Slot(), b.Slot(), DefaultSystemCodePage());
    } else {
      const Utf16Operand<L> a(l);
      const Utf16Operand<R> b(r);
      UStrConcat(d, a.Slot(), b.Slot());
    }
  }
};

// ---- Assignment ---------------------------------------------------------------------------

// Dest (a string kind) := Left (text or Variant).  TextAssign<op_Assign,
// ltShortString, ltUInt8> is the maximum-length form: Dest receives the
// first min(N, length) characters of the ShortString at Left, N being the
// byte at Right, and needs room for N characters only.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct TextAssign {
  static constexpr bool kMaxLength = L == ltShortString && R == ltUInt8;
  static_assert(kMaxLength || (IsStringType(L) && (IsTextType(R) || R == ltVariant)));
  // The maximum-length cell is reached by a fixed lookup only.
  static constexpr EZaroBaseType kResult = kMaxLength ? ltUnknown : L;
  static constexpr int32_t kDestSize = ZaroTypeSize[L];

  static void Run(void* d, const void* l, const void* r) {
    if constexpr (kMaxLength) {
      SStrCopyMax(d, l, Load<uint8_t>(r));
    } else if constexpr (L == ltShortString) {
      if constexpr (R == ltShortString) SStrAssign(d, l);
      else if constexpr (R == ltAnsiString) SStrFromAStr(d, l);  // the first 255 bytes, no conversion
      // Converted and cut at the last whole character within 255 bytes.
      else if constexpr (IsUtf16String(R)) SStrFromUStr(d, l, kShortStringCapacity);
      else if constexpr (R == ltVariant) VarToShortString(d, l);
      else if constexpr (R == ltAnsiChar) SStrFromChar(d, Load<char>(l));
      else SStrFromWideChar(d, Load<char16_t>(l));
    } else if constexpr (L == ltAnsiString) {
      if constexpr (R == ltShortString) SStrToAStr(d, l);
      else if constexpr (R == ltAnsiString) AStrAssign(d, l);
      else if constexpr (IsUtf16String(R)) AStrFromUStr(d, l, DefaultSystemCodePage());
      else if constexpr (R == ltVariant) VarToAStr(d, l);
      else if constexpr (R == ltAnsiChar) AStrSetText(d, ShortTextOf<R>(l), DefaultSystemCodePage());
      else AStrFromWideChar(d, Load<char16_t>(l), DefaultSystemCodePage());
    } else {
      if constexpr (R == ltShortString) SStrToUStr(d, l);
      else if constexpr (R == ltAnsiString) UStrFromAStr(d, l);
      else if constexpr (IsUtf16String(R)) UStrAssign(d, l);
      else if constexpr (R == ltVariant) VarToUStr(d, l);
      else if constexpr (R == ltAnsiChar) UStrFromAnsiChar(d, Load<char>(l));
      else UStrFromWideChar(d, Load<char16_t>(l));
    }
  }
};

}  // namespace vantrel::eval
