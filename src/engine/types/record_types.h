// Records and unions: named fields laid out with alignment
// (TZaroType_Record), or all at offset 0 (TZaroType_Union).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

struct TRecordField {
  uint16_t Offset = 65535;
  TZaroType* FieldType = nullptr;
};

// Fields in the order they were added; names compare without regard to
// case.  Shared by shallow copies of a record.
class TFieldMap {
 public:
  int32_t Count() const { return static_cast<int32_t>(FFields.size()); }
  const std::string& NameAt(int32_t I) const { return FFields[static_cast<std::size_t>(I)].first; }
  const TRecordField& FieldAt(int32_t I) const { return FFields[static_cast<std::size_t>(I)].second; }
  bool Has(std::string_view AName) const;
  // The field (Offset 65535, no type) when missing.
  TRecordField Get(std::string_view AName) const;
  void Add(std::string_view AName, const TRecordField& AField);

 private:
  std::vector<std::pair<std::string, TRecordField>> FFields;
  std::map<std::string, int32_t> FIndex;
};
using PZaroFieldMap = std::shared_ptr<TFieldMap>;

class TZaroType_Record : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Record, TZaroType)

 public:
  // Nil AFieldMap gives a map of its own.
  TZaroType_Record(TZaroCompilerBase* ACompiler, PZaroFieldMap AFieldMap, std::string_view AName,
                   const TDocPos* ADocPos);

  uint16_t Alignment() const { return FAlignment; }
  const TFieldMap& FieldMap() const { return *FFieldMap; }

  // Appends a field aligned to min(AAlign, its natural alignment) (1:
  // packed).  "Duplicate declaration "%s"", and "Out of type range (value:%d,
  // low:0, high:65535)" for a field starting at 65536 or later.
  virtual void AddField(TZaroType* AFieldType, std::string_view AName, uint16_t AAlign);
  // A zeroed record variable.  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(std::string_view AName, const TDocPos* ADocPos);

  int64_t GetPadding() const override;
  int64_t GetSize() const override;
  bool GetInitialization() const override;
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  void ClearCache() override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  std::string VarToString(const void* AValue) const override;
  using TZaroType::HasChild;
  bool HasChild(std::string_view AName) override;

  using TZaroType::Eval;
  using TZaroType::Finalize;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  // Field access on operands; assignment and comparison as one integer,
  // through "!move" / "!cmp", or field by field (record_eval.cpp).
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;
  // Every field at its offset (a global or frame operand only: "It's
  // impossible!" elsewhere).
  void Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) override;

  // The natural alignment of a field type (APack for the types without
  // one; never 0).
  static int64_t NaturalAlignment(const TZaroType* AType, int64_t APack);

 protected:
  TZaroType* CreateSame() const override;
  TZaroGlobalVar* FieldConst(TZaroGlobalVar* ARecord, int32_t AIndex) const;

  PZaroFieldMap FFieldMap;
  uint16_t FAlignment = 1;
  int64_t FRunSize = 0;
  TInitBool FRecInit = bUnknown;
};

class TZaroType_Union : public TZaroType_Record {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Union, TZaroType_Record)

 public:
  TZaroType_Union(TZaroCompilerBase* ACompiler, PZaroFieldMap AFieldMap, std::string_view AName,
                  const TDocPos* ADocPos);

  // "Invalid union type" for a field type that is missing or managed.
  void AddField(TZaroType* AFieldType, std::string_view AName, uint16_t AAlign) override;
  std::string GetAsString() const override;

 protected:
  TZaroType* CreateSame() const override;
};

}  // namespace vantrel
