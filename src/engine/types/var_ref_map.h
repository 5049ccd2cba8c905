// TZaroType_VarRefMap: a scope type mapping names to existing variables or
// operands.  Pushed as a `with` entry, it lets generated source refer to the
// caller's storage by name (TZaroCompilerBase::EmitCode with names).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/string_list.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

struct TZaroVarRef {
  // The lock count a pinned temporary had before; -1 when nothing was pinned.
  int32_t Lock = -1;
  // The operand the name stands for (when RefVar is nil).
  TResVar ResVar;
  // The variable the name stands for; nil for an operand.
  TZaroVar* RefVar = nullptr;
  friend bool operator==(const TZaroVarRef&, const TZaroVarRef&) = default;
};
inline const TZaroVarRef NULLVARREF{};

class TZaroType_VarRefMap : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_VarRefMap, TZaroType)

 public:
  explicit TZaroType_VarRefMap(TZaroCompilerBase* ACompiler);
  // Gives every pinned temporary its lock count back.
  ~TZaroType_VarRefMap() override;

  // Name -> binding; sorted, case-insensitive, a second binding of a name
  // raises "Duplicate declaration "%s"".
  TZaroStringMap<TZaroVarRef> VarMap;

  // Binds AName, pinning a temporary (lock 65536) while the map lives.
  virtual void AddVar(TZaroVar* ARefVar, std::string_view AName);
  virtual void AddVar(const TResVar& ARefVar, std::string_view AName);

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  using TZaroType::HasChild;
  bool CanHaveChild() const override { return true; }
  bool HasChild(std::string_view AName) override;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) override;
  bool CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 private:
  // The binding a dot with field name ARight reaches; nullptr when unbound.
  bool Lookup(const TZaroGlobalVar* ARight, TZaroVarRef& ARef) const;
  void Bind(TZaroVarRef ARef, TZaroStackTempVar* ATemp, std::string_view AName);
};

}  // namespace vantrel
