// The script unit "balancedtrees" (REGISTER_TBALANCEDTREES): the string tree
// of the utility library as the script class TBalancedStringTree.
#include "units/balancedtrees_unit.h"

#include "util/balanced_tree.h"

namespace vantrel {

namespace {

// Creates the native tree behind the script variable; TreeFree is its counterpart.
void TreeInit(PParamArray P) { InitHandle(P, new TBalancedStringTree); }
void TreeFree(PParamArray P) { FreeHandle(P); }
bool TreeIsEmpty(TBalancedStringTree& T) { return T.ISEMPTY(); }
// INSERT returns a pointer, of which the script learns only whether it is nil; the pointer itself
// is not handed out.
bool TreeInsert(TBalancedStringTree& T, std::string_view S) { return T.INSERT(S) != nullptr; }
// Gives no result, so a script that must know whether the key was there asks Exists beforehand.
void TreeDelete(TBalancedStringTree& T, std::string_view S) { T.DELETE(S); }
bool TreeExists(TBalancedStringTree& T, std::string_view S) { return T.SEARCHKEY(S); }

}  // namespace

// The parent class is Pointer. Init and Free take the raw parameter array, while the other methods
// go through Func or Proc, which supply the tree as a reference.
TUnitRows TBalancedTreeDeclarations() {
  TDeclarationList d("TBalancedStringTree");
  d.Class("Pointer")
      .Proc("TBalancedStringTree.Init()", &TreeInit)
      .Proc("TBalancedStringTree.Free()", &TreeFree)
      .Func("TBalancedStringTree.IsEmpty():Boolean", &Func<&TreeIsEmpty>)
      .Func("TBalancedStringTree.Insert(S:String):Boolean", &Func<&TreeInsert>)
      .Proc("TBalancedStringTree.Delete(S:String)", &Proc<&TreeDelete>)
      .Func("TBalancedStringTree.Exists(S:string):Boolean", &Func<&TreeExists>);
  return d.Take();
}

void REGISTER_TBALANCEDTREES(TZaroCompiler& C) { RegisterUnitRows(C, TBalancedTreeDeclarations()); }

}  // namespace vantrel
