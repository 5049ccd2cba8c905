// The string kinds: AnsiString, WideString and UnicodeString (one pointer to
// a reference-counted block, indexed from 1; WideString and UnicodeString
// share the UTF-16 form) and ShortString (a length byte and up to its
// capacity of 8-bit characters in place).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/types/array_types.h"

namespace vantrel {

class TZaroType_String : public TZaroType_DynArray {
  VANTREL_ZARO_DECL_CLASS(TZaroType_String, TZaroType_DynArray)

 public:
  // ABaseType is ltAnsiString (elements AnsiChar), ltWideString or
  // ltUnicodeString (elements WideChar).
  TZaroType_String(EZaroBaseType ABaseType, TZaroCompilerBase* ACompiler, std::string_view AName,
                   const TDocPos* ADocPos);

  // Makes the string at AVar the sole holder of its characters.
  virtual void VarUnique(void* AVar);
  // UniqueString(AVar) compiled through the tree operations.
  virtual void VarUnique(const TResVar& AVar, int32_t& AOffset, const TDocPos* APos);
  // New variables holding the text (8-bit text is UTF-8).  The caller owns them.
  virtual TZaroGlobalVar* NewGlobalVar(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos);
  virtual TZaroGlobalVar* NewGlobalVar(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos);
  TZaroGlobalVar* NewGlobalVarStr(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  // A double quote, the text (UTF-16 converted), a double quote; quotes
  // inside are not escaped.
  std::string VarToString(const void* AValue) const override;
  TZaroGlobalVar* VarLo(const void* AValue = nullptr) override;
  TZaroGlobalVar* VarHi(const void* AValue = nullptr) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  using TZaroType_DynArray::Eval;
  // A written character makes the string unique first; index i reaches
  // character i counted from 1.
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  void* ElementBase(const void* AValue) const override;
};

class TZaroType_AnsiString : public TZaroType_String {
  VANTREL_ZARO_DECL_CLASS(TZaroType_AnsiString, TZaroType_String)
 public:
  TZaroType_AnsiString(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
      : TZaroType_String(ltAnsiString, ACompiler, AName, ADocPos) {}

 protected:
  // A copy keeps the class ("string" is a copy of AnsiString).
  TZaroType* CreateSame() const override { return new TZaroType_AnsiString(Compiler(), Name(), &_DocPos); }
};

class TZaroType_WideString : public TZaroType_String {
  VANTREL_ZARO_DECL_CLASS(TZaroType_WideString, TZaroType_String)
 public:
  TZaroType_WideString(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
      : TZaroType_String(ltWideString, ACompiler, AName, ADocPos) {}

 protected:
  // A copy keeps the class ("string" is a copy of AnsiString).
  TZaroType* CreateSame() const override { return new TZaroType_WideString(Compiler(), Name(), &_DocPos); }
};

class TZaroType_UnicodeString : public TZaroType_String {
  VANTREL_ZARO_DECL_CLASS(TZaroType_UnicodeString, TZaroType_String)
 public:
  TZaroType_UnicodeString(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
      : TZaroType_String(ltUnicodeString, ACompiler, AName, ADocPos) {}

 protected:
  // A copy keeps the class ("string" is a copy of AnsiString).
  TZaroType* CreateSame() const override { return new TZaroType_UnicodeString(Compiler(), Name(), &_DocPos); }
};

class TZaroType_ShortString : public TZaroType_StaticArray {
  VANTREL_ZARO_DECL_CLASS(TZaroType_ShortString, TZaroType_StaticArray)

 public:
  // Range 0..ASize of AnsiChar (byte 0 is the length); base ltShortString.
  TZaroType_ShortString(TZaroCompilerBase* ACompiler, uint8_t ASize, std::string_view AName, const TDocPos* ADocPos);

  uint8_t Capacity() const { return static_cast<uint8_t>(FRange.Hi); }

  // "It's impossible!": a short string is never shared.
  void VarUnique(void* AVar);
  using TZaroType_StaticArray::NewGlobalVar;
  // A new variable holding AValue unchanged (it must fit the capacity).
  virtual TZaroGlobalVar* NewGlobalVar(const void* AValue, std::string_view AName, const TDocPos* ADocPos);
  // The text converted to 8-bit first, then at most the capacity in bytes
  // without splitting a character.
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  TZaroGlobalVar* NewGlobalVarStr(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToString(const void* AValue) const override;
  // None of an array's: ToString of any capacity is the text's own.
  std::string VarToStringBody(TZaroType_OverloadedMethod*) const override { return std::string(); }
  TZaroGlobalVar* VarLo(const void* AValue = nullptr) override;
  TZaroGlobalVar* VarHi(const void* AValue = nullptr) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  using TZaroType_StaticArray::Eval;
  // When AVar is a ShortString declared shorter than 255 characters, makes
  // it a ShortString temporary (locked once) holding its value cut to that
  // capacity, and says so.  Raw bytes (a record read from a file, FillChar,
  // a variant record's other member) can leave a length byte past the
  // string's room, and the string routines read as many bytes as it says.
  static bool CutToCapacity(TZaroCompilerBase& C, TResVar& AVar, int32_t& AOffset, const TDocPos* APos);
  // Assignment across capacities through the limited copy (a
  // ShortString[255] intermediate for other kinds).
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
};

}  // namespace vantrel
