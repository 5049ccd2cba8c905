// Derived ordinal types and sets: subranges (TZaroType_SubRange),
// enumerations (TZaroType_Enum) with Boolean, the integer-sized booleans
// ByteBool, WordBool and LongBool (TZaroType_Bool), and sets over an
// ordinal range of at most 256 elements (TZaroType_Set).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

class TZaroType_SubRange : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_SubRange, TZaroType)

 public:
  // Without AVarType a compiler supplies the integer type that holds both
  // bounds; with one the base type is the var type's.
  TZaroType_SubRange(TZaroRange ARange, TZaroCompilerBase* ACompiler, TZaroType* AVarType, std::string_view AName,
                     const TDocPos* ADocPos);

  const TZaroRange& Range() const { return FRange; }
  TZaroType* VarType() const { return FVarType; }

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  std::string VarToString(const void* AValue) const override;
  TZaroGlobalVar* VarLo(const void* AValue = nullptr) override;
  TZaroGlobalVar* VarHi(const void* AValue = nullptr) override;
  using TZaroType::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  // A constant holding AValue ("Out of type range (...)" outside the
  // range).  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos* ADocPos);

  // A subrange of an enumeration (ftBlob..ftMemo) works as its enumeration:
  // the operation is carried out by the enumeration with this type as the
  // left side, and a result of the enumeration's type becomes this type.
  using TZaroType::Eval;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  TZaroGlobalVar* Bound(int64_t AValue);
  // The enumeration this subrange is cut from; nil for any other subrange
  // (and for an enumeration itself).
  class TZaroType_Enum* CutFrom() const;

  TZaroRange FRange;
  TZaroType* FVarType = nullptr;
};

// Member names by value, stored sparsely; a value without a member has an
// empty name.  Names compare without regard to case.  Shared by shallow
// copies of an enumeration.
class TEnumMembers {
 public:
  // Number of positions (gaps included).
  int64_t Count() const { return FCount; }
  // The name at a position; empty for a gap or outside.
  std::string NameAt(int64_t APos) const;
  // The position of a name; -1 when not held.
  int64_t IndexOf(std::string_view AName) const;
  void Append(int64_t APos, std::string_view AName);
  void SetCount(int64_t ACount) { FCount = ACount; }
  const std::map<int64_t, std::string>& Names() const { return FNames; }

 private:
  std::map<int64_t, std::string> FNames;
  std::map<std::string, int64_t> FIndex;  // folded name -> position
  int64_t FCount = 0;
};
using PZaroEnumMembers = std::shared_ptr<TEnumMembers>;

class TZaroType_Enum : public TZaroType_SubRange {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Enum, TZaroType_SubRange)

 public:
  // Nil AMembers gives a list of its own.
  TZaroType_Enum(TZaroCompilerBase* ACompiler, PZaroEnumMembers AMembers, std::string_view AName,
                 const TDocPos* ADocPos);

  const TEnumMembers& MemberMap() const { return *FMembers; }
  bool Small() const { return FSmall; }

  int64_t GetSize() const override { return 4; }
  EZaroBaseType GetBaseIntType() const override;
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  std::string VarToString(const void* AValue) const override;
  using TZaroType_SubRange::NewGlobalVarStr;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;

  virtual bool HasMember(std::string_view AName) const;
  // Appends a member ("Expression is not a valid range" when AValue is not
  // above the last member, "Duplicate declaration "%s"" for an empty or
  // held name); the value.
  virtual int64_t AddMember(int64_t AValue, std::string_view AName);
  virtual int64_t AddMember(std::string_view AName);
  // The operator is carried out on the integer storage types.
  virtual bool EvalAsSubType(EOperator Op, const TZaroType* ARight) const;

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  void SetEnumBaseType();

  PZaroEnumMembers FMembers;
  bool FSmall = true;
};

class TZaroType_Boolean : public TZaroType_Enum {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Boolean, TZaroType_Enum)

 public:
  TZaroType_Boolean(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);

  int64_t GetSize() const override { return 1; }
  EZaroBaseType GetBaseIntType() const override { return ltUInt8; }
  // Any non-zero value is 1.
  TZaroGlobalVar* NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos* ADocPos) override;
  bool EvalAsSubType(EOperator Op, const TZaroType* ARight) const override;

 protected:
  // A shallow copy shares the member names (TZaroType_Enum's layout).
  TZaroType* CreateSame() const override;
};

class TZaroType_Bool : public TZaroType_SubRange {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Bool, TZaroType_SubRange)

 public:
  // The compiler must hold its Boolean base type.
  TZaroType_Bool(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);
  ~TZaroType_Bool() override;

  int64_t GetSize() const override { return FBoolSize; }
  EZaroBaseType GetBaseIntType() const override;
  // The private Boolean that stores and prints a value.
  TZaroType* PrivateBoolean() const { return FVarType; }

  TZaroType* CreateCopy(bool ADeepCopy) const override;
  // Any non-zero value is all bits set.
  TZaroGlobalVar* NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos* ADocPos) override;

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  // Fixes range, base type and size (the private Boolean's size too).
  void Setup(EZaroBaseType ABaseType, int64_t AHigh, int64_t ASize);
  virtual TZaroType_Bool* CreateBool() const = 0;

  int64_t FBoolSize = 1;
};

#define VANTREL_ZARO_BOOL_CLASS(Cls, Base, High, Size)                                         \
  class Cls : public TZaroType_Bool {                                                          \
    VANTREL_ZARO_DECL_CLASS(Cls, TZaroType_Bool)                                               \
                                                                                               \
   public:                                                                                     \
    Cls(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)          \
        : TZaroType_Bool(ACompiler, AName, ADocPos) {                                          \
      Setup(Base, High, Size);                                                                 \
    }                                                                                          \
                                                                                               \
   protected:                                                                                  \
    TZaroType* CreateSame() const override { return new Cls(Compiler(), Name(), &_DocPos); }   \
    TZaroType_Bool* CreateBool() const override { return new Cls(Compiler(), Name(), &_DocPos); } \
  };

VANTREL_ZARO_BOOL_CLASS(TZaroType_ByteBool, ltByteBool, 255, 1)
VANTREL_ZARO_BOOL_CLASS(TZaroType_WordBool, ltWordBool, 65535, 2)
VANTREL_ZARO_BOOL_CLASS(TZaroType_LongBool, ltLongBool, 4294967295LL, 4)

class TZaroType_Set : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Set, TZaroType)

 public:
  // "Out of type range (...)" when the elements reach outside 0..255.
  TZaroType_Set(TZaroType_SubRange* ARange, TZaroCompilerBase* ACompiler, std::string_view AName,
                const TDocPos* ADocPos);

  TZaroType_SubRange* Range() const { return FRange; }
  bool Small() const { return FSmall; }

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  std::string VarToString(const void* AValue) const override;
  // A constant holding the listed elements ("Out of type range (value:%d,
  // low:0, high:31)" for an element above 31 in a small set).
  virtual TZaroGlobalVar* NewGlobalVar(std::span<const uint8_t> AValues, std::string_view AName,
                                       const TDocPos* ADocPos);

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  // A set of Boolean takes True, a comparison or any LongBool, WordBool or
  // ByteBool as an element: the Boolean it stands for.
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;

 private:
  // Whether the elements are Booleans.
  bool OfBoolean() const;

  TZaroType_SubRange* FRange;
  bool FSmall;
};

// The enumeration of an enumeration type (Boolean excluded) or of a
// subrange of one, followed through nested subranges; nil for any other.
TZaroType_Enum* EnumerationOf(const TZaroType* AType);

// The ordinal value of a constant.  A LongBool, WordBool or ByteBool (the
// constant True is a LongBool of -1; any value but 0 is true) counts as the
// Boolean it stands for, 0 or 1.
int64_t OrdinalValueOf(const TZaroGlobalVar* V);
// Whether V is a UInt64 past High(Int64): its bits, read as the Int64 that
// ranges and bounds hold, would be negative.
bool UInt64PastInt64(const TZaroGlobalVar* V);

// Whether a type is a LongBool, WordBool or ByteBool.
bool IsWideBoolean(const TZaroType* T);

// A LongBool, WordBool or ByteBool operand X as the Boolean it stands for: an
// Int64 constant 0 or 1 for a constant, else a Boolean temporary assigned
// from X, which ATemp receives and the caller spills.
TResVar AsBooleanOperand(TZaroCompilerBase& C, TResVar X, TResVar& ATemp, int32_t& AOffset, const TDocPos* APos);

// The bounds of an ordinal type: a subrange's range, else its integer
// storage type's limits.  False for a type that is not ordinal.
bool OrdinalBounds(const TZaroType* AType, int64_t& ALo, int64_t& AHi);

}  // namespace vantrel
