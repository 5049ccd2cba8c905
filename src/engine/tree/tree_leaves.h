// Leaf nodes (operands already known: placed operands, globals, types,
// literals, with entries), the range node, the type that carries an
// expression and the lookup of compiler-internal routines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/tree/tree_base.h"

namespace vantrel {

// An operand already placed (a temporary, a stack slot, a frame variable).
// The node never releases it.
class TZaroTree_ResVar : public TZaroTree_NoFold {
 public:
  ZARO_TREE_KIND(TZaroTree_NoFold, tkResVar)
  TZaroTree_ResVar(const TResVar& AResVar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_ResVar(const TResVar& AResVar, const TZaroTree_Base* ASource);

  const TResVar& ResVar() const { return FResVar; }
  // The caches follow the operand again.
  void ClearCache() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  void Init();
  TResVar FResVar;
};
ZARO_TREE_CAST_KIND(TZaroTree_ResVar, tkResVar);

// A global declaration: constant, global variable, routine, type value.
class TZaroTree_GlobalVar : public TZaroTree_NoFold {
 public:
  ZARO_TREE_KIND(TZaroTree_NoFold, tkGlobalVar)
  TZaroTree_GlobalVar(TZaroGlobalVar* AGlobalVar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_GlobalVar(TZaroGlobalVar* AGlobalVar, const TZaroTree_Base* ASource);
  // The compiler's shared constant for literal text forced to BaseType.
  TZaroTree_GlobalVar(std::string_view Ident, EZaroBaseType BaseType, TZaroCompilerBase* ACompiler,
                      const TDocPos* ADocPos = nullptr);
  TZaroTree_GlobalVar(std::string_view Ident, EZaroBaseType BaseType, const TZaroTree_Base* ASource);

  TZaroGlobalVar* GlobalVar() const { return FGlobalVar; }
  // The caches follow the variable again.
  void ClearCache() override;
  virtual std::string GetVarAsString() const;
  virtual int64_t GetVarAsInt() const;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 protected:
  void SetVar(TZaroGlobalVar* AGlobalVar);

 private:
  TZaroGlobalVar* FGlobalVar = nullptr;
};
ZARO_TREE_CAST_KIND(TZaroTree_GlobalVar, tkGlobalVar);

// A type used as an expression.
class TZaroTree_VarType : public TZaroTree_GlobalVar {
 public:
  TZaroTree_VarType(TZaroType* AVarType, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_VarType(TZaroType* AVarType, const TZaroTree_Base* ASource);
  TZaroType* VarType() const { return FVarType; }

 private:
  TZaroType* FVarType;
};

class TZaroTree_Integer : public TZaroTree_GlobalVar {
 public:
  // Text with "_" separators; Int64, or UInt64 above the largest Int64.
  TZaroTree_Integer(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_Integer(std::string_view AText, const TZaroTree_Base* ASource);
  TZaroTree_Integer(int64_t AValue, const TZaroTree_Base* ASource);
};

class TZaroTree_Float : public TZaroTree_GlobalVar {
 public:
  TZaroTree_Float(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
};

class TZaroTree_String : public TZaroTree_GlobalVar {
 public:
  TZaroTree_String(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_String(std::string_view AText, const TZaroTree_Base* ASource);
};

// A field name as the right operand of a field selection.
class TZaroTree_Field : public TZaroTree_String {
 public:
  using TZaroTree_String::TZaroTree_String;
};

class TZaroTree_Char : public TZaroTree_GlobalVar {
 public:
  // AnsiChar for codes up to 255, else WideChar.
  TZaroTree_Char(char16_t AChar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
};

// The object of an enclosing with statement, used implicitly.  The entry
// points at a slot the with node keeps at a fixed address.
class TZaroTree_WithVar : public TZaroTree_ExprBase {
 public:
  TZaroTree_WithVar(const TZaroWithDeclRec& AWithDeclRec, TZaroCompilerBase* ACompiler,
                    const TDocPos* ADocPos = nullptr);
  TZaroTree_WithVar(const TZaroWithDeclRec& AWithDeclRec, const TZaroTree_Base* ASource);

  const TZaroWithDeclRec& WithDeclRec() const { return FWithDeclRec; }
  void ClearCache() override;
  bool IsConstant() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroWithDeclRec FWithDeclRec;
};

// A range written with ".." (bracket literals, case labels).
class TZaroTree_Range : public TZaroTree_Base {
 public:
  TZaroTree_Range(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_Range(const TZaroTree_Base* ASource);
  ~TZaroTree_Range() override;

  TZaroTree_ExprBase* Lo() const { return FLo; }
  TZaroTree_ExprBase* Hi() const { return FHi; }
  // A different node frees the old bound.
  virtual void SetLo(TZaroTree_ExprBase* Node);
  virtual void SetHi(TZaroTree_ExprBase* Node);
  void DeleteChild(TZaroTree_Base* Node) override;
  // The number of values for constant global bounds (0 when empty), else -1.
  virtual int64_t GetDiff();

 private:
  TZaroTree_ExprBase* FLo = nullptr;
  TZaroTree_ExprBase* FHi = nullptr;
};

// A nameless type (ltUnknown) whose content is an expression: a constant
// evaluation can hand back an expression through it.
class TZaroTreeType : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroTreeType, TZaroType)

 public:
  TZaroTreeType(TZaroTree_ExprBase* ADecl, TZaroCompilerBase* ACompiler);
  ~TZaroTreeType() override;

  TZaroTree_ExprBase* Decl() const { return FDecl; }
  // Hands the expression to the caller.
  TZaroTree_ExprBase* GetDecl();
  using TZaroType::EvalRes;
  // No operator applies.
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;

 private:
  TZaroTree_ExprBase* FDecl;
};

// The operand of a compiler-internal routine, typed as the ltPointer base
// type; a nil pointer constant when nothing of that name and signature was
// declared; NULLRESVAR without a compiler.
TResVar GetMagicMethodOrNil(TZaroCompilerBase* Compiler, std::string_view AName,
                            std::span<TZaroType* const> AParams, TZaroType* AResult);

}  // namespace vantrel
