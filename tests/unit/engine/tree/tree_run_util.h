// Building small trees by hand and running their code on the machine.
#pragma once

#include <memory>
#include <string>

#include "engine/tree/tree_control.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/vm/interpreter.h"
#include "tree_test_util.h"

namespace vantrel::test {

// A compact tree builder over one compiler.
struct TreeBuilder {
  TZaroCompilerBase& C;
  TDocPos At{1, 1, ""};

  TZaroTree_Integer* Int(int64_t V) {
    TZaroTree_Integer src("0", &C, &At);
    return new TZaroTree_Integer(V, &src);
  }
  // A writeable global of a base type, zeroed.
  TZaroGlobalVar* Global(EZaroBaseType B, const std::string& Name) {
    auto* g = new TZaroGlobalVar(C.GetBaseType(B), true, true, Name, &At, nullptr);
    g->SetReadWrite(false, true);
    C.AddGlobalDecl(g);
    return g;
  }
  TZaroTree_GlobalVar* Var(TZaroGlobalVar* G) { return new TZaroTree_GlobalVar(G, &C, &At); }
  TZaroTree_Operator* Op(EOperator O, TZaroTree_ExprBase* L, TZaroTree_ExprBase* R = nullptr) {
    auto* n = new TZaroTree_Operator(O, &C, &At);
    n->SetLeft(L);
    if (R) n->SetRight(R);
    return n;
  }
  TZaroTree_Operator* Assign(TZaroGlobalVar* G, TZaroTree_ExprBase* R) { return Op(op_Assign, Var(G), R); }
  TZaroTree_StatementList* List(std::initializer_list<TZaroTree_Base*> S) {
    auto* l = new TZaroTree_StatementList(&C, &At);
    for (TZaroTree_Base* s : S) l->AddStatement(s);
    return l;
  }
};

// Compiles ARoot inside a global frame and runs the code.
inline void CompileAndRun(TZaroCompilerBase& C, TZaroTree_Base* ARoot) {
  C.IncStackInfo(true);
  TResVar r = ARoot->Compile();
  r.Spill(1);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  TRunContext ctx;
  RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
}

template <typename T>
T ValueOf(TZaroGlobalVar* G) {
  return *static_cast<T*>(G->Ptr());
}

}  // namespace vantrel::test
