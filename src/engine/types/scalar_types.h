// The fifteen built-in scalar script types: eight integer types, four
// floating-point types (Currency among them), two character types and
// Variant.  They use the base class's operator protocol unchanged; they add a
// fixed base type and two ways of making a constant: from a native value
// (NewGlobalVar) and from literal text (NewGlobalVarStr).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/types/type_base.h"
#include "engine/types/variables.h"
#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/variant.h"

namespace vantrel {

// Declares the class identity of a class template instance.
#define VANTREL_ZARO_DECL_CLASS_T(NameText, ParentClass)                                  \
 public:                                                                                \
  static inline const ::vantrel::TDeclClassInfo kClassInfo{NameText, &ParentClass::kClassInfo}; \
  static ::vantrel::TZaroDeclarationClass ClassType() { return &kClassInfo; }            \
  ::vantrel::TZaroDeclarationClass GetClass() const override { return &kClassInfo; }

// ---------------------------------------------------------------------------
// Integers: text converted as unsigned (the unsigned base types) or signed
// 64-bit, then cut to T's width without a range check.

template <typename T>
class TZaroType_Integer : public TZaroType {
  VANTREL_ZARO_DECL_CLASS_T("TZaroType_Integer", TZaroType)

 public:
  using TZaroType::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  virtual TZaroGlobalVar* NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos);

 protected:
  using TZaroType::TZaroType;
};

// ---------------------------------------------------------------------------
// Floats: "." is the decimal point on every locale; the value is read as an
// Extended, then narrowed (Single, Double: "Floating point overflow" beyond
// their range), scaled (Currency: times 10000, rounded half to even; "Invalid
// floating point operation" outside the count's range) or kept (Extended).

template <typename T>
class TZaroType_Float : public TZaroType {
  VANTREL_ZARO_DECL_CLASS_T("TZaroType_Float", TZaroType)

 public:
  using TZaroType::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  virtual TZaroGlobalVar* NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos);

 protected:
  using TZaroType::TZaroType;
};

// ---------------------------------------------------------------------------
// Characters: one code unit is the character itself; any other text is a
// character code ("#65" or "65"), cut to the type's width.  Text that is
// neither raises "Invalid value for type "<name>"".

template <typename T>
class TZaroType_Char : public TZaroType {
  VANTREL_ZARO_DECL_CLASS_T("TZaroType_Char", TZaroType)

 public:
  using TZaroType::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  virtual TZaroGlobalVar* NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos);

 protected:
  using TZaroType::TZaroType;
};

#define VANTREL_ZARO_SCALAR_CLASS(Cls, Generic, T, Base)                                         \
  class Cls : public Generic<T> {                                                                 \
    VANTREL_ZARO_DECL_CLASS(Cls, Generic<T>)                                                      \
                                                                                                  \
   public:                                                                                        \
    Cls(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)             \
        : Generic<T>(Base, ACompiler, AName, ADocPos) {}                                          \
                                                                                                  \
   protected:                                                                                     \
    TZaroType* CreateSame() const override { return new Cls(Compiler(), Name(), &_DocPos); }      \
  };

// X(class, generic class, native value type, base type)
#define VANTREL_ZARO_SCALAR_TYPES(X)                         \
  X(TZaroType_UInt8, TZaroType_Integer, uint8_t, ltUInt8)    \
  X(TZaroType_Int8, TZaroType_Integer, int8_t, ltInt8)       \
  X(TZaroType_UInt16, TZaroType_Integer, uint16_t, ltUInt16) \
  X(TZaroType_Int16, TZaroType_Integer, int16_t, ltInt16)    \
  X(TZaroType_UInt32, TZaroType_Integer, uint32_t, ltUInt32) \
  X(TZaroType_Int32, TZaroType_Integer, int32_t, ltInt32)    \
  X(TZaroType_UInt64, TZaroType_Integer, uint64_t, ltUInt64) \
  X(TZaroType_Int64, TZaroType_Integer, int64_t, ltInt64)    \
  X(TZaroType_Single, TZaroType_Float, Single, ltSingle)     \
  X(TZaroType_Double, TZaroType_Float, Double, ltDouble)     \
  X(TZaroType_Currency, TZaroType_Float, Currency, ltCurrency) \
  X(TZaroType_Extended, TZaroType_Float, Extended, ltExtended) \
  X(TZaroType_AnsiChar, TZaroType_Char, char, ltAnsiChar)    \
  X(TZaroType_WideChar, TZaroType_Char, char16_t, ltWideChar)

VANTREL_ZARO_SCALAR_TYPES(VANTREL_ZARO_SCALAR_CLASS)

// ---------------------------------------------------------------------------
// Variant: text becomes a variant holding it as a wide string.

class TZaroType_Variant : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Variant, TZaroType)

 public:
  TZaroType_Variant(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
      : TZaroType(ltVariant, ACompiler, AName, ADocPos) {}

  using TZaroType::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  // The value is copied with the variant copy (strings shared).
  virtual TZaroGlobalVar* NewGlobalVar(const Variant& AValue, std::string_view AName, const TDocPos* ADocPos);

 protected:
  TZaroType* CreateSame() const override { return new TZaroType_Variant(Compiler(), Name(), &_DocPos); }
};

}  // namespace vantrel
