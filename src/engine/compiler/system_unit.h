// The type of a unit namespace ("system" and one per unit a host loads): a
// dot expression on the unit's constant reaches any global declaration by
// its name.  The unit shares the compiler's global declaration list as its
// members; it never clears it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/base/string_list.h"
#include "engine/types/type_base.h"

namespace vantrel {

class TZaroType_SystemUnit : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_SystemUnit, TZaroType)

 public:
  // Nameless, ltUnknown; with a compiler its members are the compiler's
  // global declarations (shared, not owned).
  explicit TZaroType_SystemUnit(TZaroCompilerBase* ACompiler);
  ~TZaroType_SystemUnit() override;

  // Names the unit lists by itself (nothing adds any).
  TZaroStringList* Methods() const { return FMethods.get(); }

  // Never clears the shared global list.
  void ClearSubDeclarations() override {}
  bool CanHaveChild() const override;
  bool HasChild(std::string_view AName) override;
  bool HasChild(const TZaroDeclaration* ADecl) override;
  // True for a unit with a compiler: a dot on the unit constant folds
  // through EvalConst (the global, a type or routine carried as an
  // expression, or "Unknown declaration").
  bool HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName) override;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;

 protected:
  TZaroType* CreateSame() const override { return new TZaroType_SystemUnit(Compiler()); }

 private:
  std::unique_ptr<TZaroStringList> FMethods;
};

}  // namespace vantrel
