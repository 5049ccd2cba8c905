// Routine headers and declarations: parameters and results, methods of
// types, operators, nested routines with their implicit parameters,
// overloads, overrides, forward and external declarations, and the body
// that becomes a method node for delayed compilation.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/compiler/decl_parser.h"
#include "engine/compiler/system_unit.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/stack_info.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"
#include "rtl/object.h"

namespace vantrel {

namespace {

using TExprNode = std::unique_ptr<TZaroTree_ExprBase, TNodeDeleter>;

bool Overloadable(EParserToken T) {
  switch (T) {
    case tk_cmp_EqualToo:
    case tk_op_Addr:
    case tk_op_Deref:
    case tk_op_Dot:
    case tk_op_Index:
    case tk_op_NOT: return false;
    default: return T >= tk_cmp_Equal && T <= tk_op_XOR;
  }
}

}  // namespace

TZaroType_Method* TZaroCompiler::ParseMethodHeader(std::string& Name, bool AddToScope) {
  Name.clear();
  TDocPos pos = GetDocPos();
  const bool isOperator = Tok() == tk_kw_Operator;
  const bool isFunction = Tok() == tk_kw_Function || isOperator;
  std::unique_ptr<TZaroType_Method> header(
      new TZaroType_Method(this, std::make_shared<TParameterList>(), nullptr, "", &pos));
  header->IsOperator = isOperator;
  EOperator op = op_Unknown;
  if (isOperator) {
    EParserToken t = Next();
    if (!Overloadable(t)) ZaroExceptionFmt("Cannot overload operator \"%s\"", {TokString()}, GetDocPos());
    op = ParserTokenToOperator(t);
    Name = std::string("!op_") + std::string(OP_NAME[op]);
  } else if (IsNext(EParserTokenSet{tk_Identifier})) {
    Name = TokString();
  }

  // A parameter's variable stands where its name is written (the place of
  // a hint about it); Result has none of its own.
  auto addVar = [&](EZaroParameterType ParType, TZaroType* VarType, const std::string& AVar,
                    const TDocPos* At = nullptr) {
    if (!AddToScope) return;
    if (StackInfo == nullptr) ZaroException("It's impossible!", GetDocPos());
    if (SameTextAscii(AVar, Name) || HasDeclaration(AVar, StackInfo, true, true))
      ZaroExceptionFmt("Duplicate declaration \"%s\"", {AVar}, GetDocPos());
    TZaroStackVar* v = StackInfo->AddVar(ParType, VarType, AVar, !Options.Contains(lcoHints));
    if (v != nullptr && At != nullptr) v->_DocPos = *At;
  };

  // Method of a type: Type.Name.
  if (!Name.empty() && !isOperator && IsNext(EParserTokenSet{tk_op_Dot})) {
    Expect(tk_Identifier, true, false);
    std::string typeName = Name;
    Name = TokString();
    TZaroDeclaration* d = GetDeclaration(typeName, StackInfo, false, true);
    TZaroType* objType = DeclAs<TZaroType>(d);
    if (auto* v = DeclAs<TZaroVar>(d)) objType = v->VarType;
    auto* unitType = DeclAs<TZaroType_SystemUnit>(objType);
    if (unitType == nullptr) {
      if (objType == nullptr || objType->GetSize() < 1) ZaroException("Type expected", GetDocPos());
      if (AddToScope) {
        if (StackInfo == nullptr) ZaroException("It's impossible!", GetDocPos());
        StackInfo->AddSelfVar(zrtVar, objType);
      }
      header.reset(new TZaroType_MethodOfType(this, objType, std::make_shared<TParameterList>(), nullptr, "", &pos));
      header->IsOperator = isOperator;
    }
  }

  // Parameters.
  if (IsNext(EParserTokenSet{tk_sym_ParenthesisOpen})) {
    bool first = true;
    // The names' positions, for the variables a header in scope adds (one
    // room for every group of the header).
    std::vector<TDocPos> at;
    for (;;) {
      TZaroParameter par = NULLPARAMETER;
      EParserToken t = Next();
      bool keyword = true;
      switch (t) {
        case tk_kw_Const: par.ParType = zrtConst; break;
        case tk_kw_ConstRef: par.ParType = zrtConstRef; break;
        case tk_kw_Out: par.ParType = zrtOut; break;
        case tk_kw_Var: par.ParType = zrtVar; break;
        default: keyword = false;
      }
      if (!keyword && t == tk_NULL) break;
      if (!keyword && t == tk_sym_ParenthesisClose && first) break;
      first = false;
      at.clear();
      TStringArray names = ParseIdentifierList(keyword, AddToScope ? &at : nullptr);
      EParserToken e =
          Expect(EParserTokenSet{tk_sym_Colon, tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
      if (e == tk_sym_Colon) {
        par.VarType = ParseType(nullptr, true, false);
        if (par.VarType == nullptr) ZaroException("Type expected", GetDocPos());
        e = Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false);
        if (e == tk_cmp_Equal) {
          TDeclExprParser parser(this);
          TExprNode x(parser.ParseExpression(EParserTokenSet{tk_sym_ParenthesisClose}, true, true));
          TDocPos xp = x != nullptr ? x->GetDocPos() : GetDocPos();
          if (x != nullptr) {
            TZaroTree_Base* n = x.release()->SetExpectedType(par.VarType);
            x.reset(FastCast<TZaroTree_ExprBase>(n));
            if (x == nullptr) delete n;
          }
          TZaroGlobalVar* def = nullptr;
          if (par.ParType == zrtVar || par.ParType == zrtOut) {
            // By reference: the default is a writeable global variable.
            auto* gv = FastCast<TZaroTree_GlobalVar>(x.get());
            def = gv != nullptr ? gv->GlobalVar() : nullptr;
            if (def == nullptr || !def->GetWriteable()) ZaroException("Variable expected", xp);
          } else if (x != nullptr && x->IsConstant()) {
            def = x->Evaluate();
          }
          if (def == nullptr) ZaroException("Constant expression expected", xp);
          // A value the parameter's type does not take is refused here, at
          // the value, as a call without the argument would refuse it (and
          // a routine never called that way would carry it unnoticed).
          if (par.ParType != zrtVar && par.ParType != zrtOut && def->VarType != nullptr &&
              def->VarType != par.VarType && !def->VarType->Equals(par.VarType, true) &&
              !par.VarType->CompatibleWith(def->VarType))
            ZaroExceptionFmt("Expected variable of type \"%s\", got \"%s\"",
                             {TypeNameOf(par.VarType), TypeNameOf(def->VarType)}, xp);
          par.Default = def;
          Expect(EParserTokenSet{tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
        }
      } else if (par.ParType == zrtNormal || par.ParType == zrtConst) {
        Expect(tk_sym_Colon, false, false);
      }
      for (std::size_t k = 0; k < names.size(); ++k) {
        addVar(par.ParType, par.VarType, names[k], k < at.size() ? &at[k] : nullptr);
        header->AddParam(par);
      }
      if (Tok() == tk_sym_ParenthesisClose) break;
    }
  }

  if (isOperator) {
    if (header->Params().size() != 2)
      ZaroExceptionFmt("Operator \"%s\" expects %d parameters", {std::string(OP_NAME[op]), 2}, pos);
    TZaroType* l = header->Params()[0].VarType;
    TZaroType* r = header->Params()[1].VarType;
    if (l != nullptr && r != nullptr && l->EvalRes(op, r, EZaroEvalFlags{}) != nullptr)
      ZaroExceptionFmt("Cannot override operator \"%s\" with types \"%s\" and \"%s\"",
                       {std::string(OP_NAME[op]), l->GetAsString(), r->GetAsString()}, pos);
  }
  if (isFunction) {
    Expect(tk_sym_Colon, true, false);
    header->Res = ParseType(nullptr, false, false);
    if (header->Res == nullptr) ZaroException("Type expected", GetDocPos());
    addVar(zrtOut, header->Res, "Result");
  }
  TZaroType_Method* result = header.release();
  AddManagedType(result);
  return result;
}

TZaroTree_Method* TZaroCompiler::ParseMethod(TForwardList* FuncForwards, bool IsExternal) {
  TDeclDepthGuard guard(this);
  IncStackInfo(false);
  TZaroStackInfo* frame = StackInfo;
  TZaroTree_Method* node = nullptr;
  try {
    std::string name;
    TZaroType_Method* header = ParseMethodHeader(name, !IsExternal);
    ParseExpressionEnd(tk_sym_SemiColon, true, false);
    node = ParseMethod(FuncForwards, header, name, IsExternal);
  } catch (...) {
    while (StackInfo != nullptr && StackInfo != frame) StackInfo = StackInfo->Owner;
    DecStackInfo(true, false, true);
    throw;
  }
  DecStackInfo(true, false, node == nullptr);
  return node;
}

TZaroTree_Method* TZaroCompiler::ParseMethod(TForwardList* FuncForwards, TZaroType_Method* FuncHeader,
                                             const std::string& FuncName) {
  TDeclDepthGuard guard(this);
  IncStackInfo(false);
  TZaroTree_Method* node = nullptr;
  try {
    if (FuncHeader != nullptr) {
      if (auto* mt = DeclAs<TZaroType_MethodOfType>(FuncHeader))
        StackInfo->AddSelfVar(mt->SelfParam == zrtNormal ? zrtVar : mt->SelfParam, mt->ObjectType);
      const auto& params = FuncHeader->Params();
      for (std::size_t i = 0; i < params.size(); ++i)
        StackInfo->AddVar(params[i].ParType, params[i].VarType, "Param" + std::to_string(i), true);
      if (FuncHeader->Res != nullptr) StackInfo->AddVar(zrtOut, FuncHeader->Res, "Result", true);
    }
    node = ParseMethod(FuncForwards, FuncHeader, FuncName, false);
  } catch (...) {
    DecStackInfo(true, false, true);
    throw;
  }
  DecStackInfo(true, false, node == nullptr);
  return node;
}

TZaroTree_Method* TZaroCompiler::ParseMethod(TForwardList* FuncForwards, TZaroType_Method* FuncHeader,
                                             const std::string& FuncName, bool IsExternal) {
  if (FuncHeader == nullptr || FuncName.empty()) ZaroException("Block expected", GetDocPos());
  TZaroStackInfo* frame = StackInfo;
  TZaroStackInfo* outer = frame != nullptr ? frame->Owner : nullptr;
  TDocPos pos = FuncHeader->GetDocPos();
  auto* ofType = DeclAs<TZaroType_MethodOfType>(FuncHeader);
  if (ofType != nullptr && !HasDeclaration(ofType->ObjectType, outer, true, false))
    ZaroException("Parent declaration is out of scope", GetDocPos());

  // Members of the type are found inside the body through a frame over its
  // declarations between the routine's frame and the enclosing one.
  std::unique_ptr<TZaroDeclStack> typeFrame;
  if (ofType != nullptr) {
    auto* managing = DeclAs<TZaroManagingDeclaration>(ofType->ObjectType);
    if (managing != nullptr) {
      typeFrame.reset(new TZaroDeclStack(managing, outer));
      frame->Owner = typeFrame.get();
      TDeclChanges::Note();
    }
  }
  struct TUnlink {
    TZaroStackInfo* Frame;
    TZaroStackInfo* Outer;
    bool Active;
    ~TUnlink() {
      if (Active && Frame != nullptr) {
        Frame->Owner = Outer;
        TDeclChanges::Note();
      }
    }
  } unlink{frame, outer, typeFrame != nullptr};
  // Where the routine is declared: the type's own declarations for a method
  // of a type, else the enclosing frame.
  TZaroStackInfo* encl = typeFrame != nullptr ? typeFrame.get() : outer;

  EParserToken directive = tk_NULL;
  auto readDirective = [&](const EParserTokenSet& Set) {
    EParserToken t = tk_NULL;
    if (IsNext(Set, t)) return t;
    return tk_NULL;
  };
  const EParserTokenSet after{tk_kw_External, tk_kw_Forward, tk_kw_Overload, tk_kw_Override};
  directive = readDirective(
      EParserTokenSet{tk_kw_ConstRef, tk_kw_External, tk_kw_Forward, tk_kw_Overload, tk_kw_Override, tk_kw_Static});

  TZaroDeclaration* oldDecl = nullptr;
  bool localDecl = false;
  auto findOld = [&] {
    oldDecl = GetDeclarationNoWith(FuncName, encl, false);
    localDecl = oldDecl != nullptr && HasDeclaration(oldDecl, encl, true, false);
    if (ofType != nullptr && oldDecl != nullptr && !ofType->ObjectType->HasSubDeclaration(oldDecl, bTrue)) {
      oldDecl = nullptr;
      localDecl = false;
    }
  };
  findOld();
  // A host type's method registered late meets no routine declared since
  // the type for one of its ancestors.
  if (IsExternal && ofType != nullptr && oldDecl != nullptr && !localDecl && LateMethodsOf != nullptr &&
      LateMethodsOf == ofType->ObjectType && oldDecl->DeclaredAfter(LateMethodsOf))
    oldDecl = nullptr;

  TZaroType_Method* header = FuncHeader;
  if (directive == tk_kw_ConstRef) {
    ParseExpressionEnd(tk_sym_SemiColon, true, false);
    if (ofType == nullptr) ZaroException("Expected method of object", GetDocPos());
    ofType->SelfParam = zrtConstRef;
    directive = readDirective(after);
  } else if (directive == tk_kw_Static) {
    ParseExpressionEnd(tk_sym_SemiColon, true, false);
    if (header->IsMethodOfObject()) {
      if (ofType != nullptr && frame->GetVarCount() > 0) frame->Delete(frame->GetVar(0), true);
      auto* plain = new TZaroType_Method(this, std::make_shared<TParameterList>(header->Params()), header->Res,
                                         "", &pos);
      plain->IsOperator = header->IsOperator;
      header = static_cast<TZaroType_Method*>(AddManagedType(plain));
      ofType = nullptr;
    }
    directive = readDirective(after);
  } else if (!IsExternal && outer != nullptr && outer->Owner != nullptr && ofType == nullptr) {
    // A routine nested in another: the enclosing routine's variables become
    // leading implicit by-reference parameters.
    int32_t count = 0;
    for (int32_t i = 0; i < outer->GetVarCount(); ++i) {
      TZaroStackVar* v = outer->GetVar(i);
      if (v == nullptr || v->Name().empty() || DeclAs<TZaroStackTempVar>(v) != nullptr) continue;
      TZaroParameter p;
      p.ParType = v->GetConstant() ? zrtConstRef : zrtVar;
      p.VarType = v->VarType;
      p.Default = v;
      header->Params().insert(header->Params().begin() + count, p);
      TZaroStackVar* inh = frame->InheritVar(v);
      int32_t at = frame->VarStack->IndexOf(inh);
      if (at >= 0 && at != count) frame->VarStack->MoveItem(at, count);
      ++count;
    }
    header->ImplicitParams += count;
  }

  // Overriding a host method of an object (not a method of a script type):
  // the new routine is a method of an object too, with the object word as a
  // constref Self of type ConstPointer before the parameters.
  if (directive == tk_kw_Override && ofType == nullptr && !header->IsMethodOfObject()) {
    auto* parent = DeclAs<TZaroGlobalVar>(oldDecl);
    if (parent != nullptr)
      if (auto* ot = DeclAs<TZaroType_OverloadedMethod>(parent->VarType)) parent = ot->GetMethod(header);
    auto* ptype = parent != nullptr ? DeclAs<TZaroType_Method>(parent->VarType) : nullptr;
    if (ptype != nullptr && ptype->IsMethodOfObject() && DeclAs<TZaroType_MethodOfType>(ptype) == nullptr) {
      header = static_cast<TZaroType_Method*>(AddManagedType(new TZaroType_MethodOfObject(header)));
      TZaroType* selfType = GetGlobalType("ConstPointer");
      TZaroStackVar* self = frame->AddSelfVar(zrtConstRef, selfType != nullptr ? selfType : GetBaseType(ltPointer));
      const int32_t at = frame->VarStack->IndexOf(self);
      if (at > 0) frame->VarStack->MoveItem(at, 0);
    }
  }

  // The routine variable.
  TZaroGlobalVar* var = header->NewGlobalVar(static_cast<uint64_t>(ENDJUMP), "", &pos);
  DeclareLocal(this, var, encl);
  std::unique_ptr<TZaroTree_Method> node(new TZaroTree_Method(var, frame, this, &pos));
  node->FreeStackInfo = false;
  if (ofType != nullptr) {
    node->SelfVar = TResVar::New(frame->GetVar(0));
    if (typeFrame != nullptr) typeFrame->AddWith(TZaroWithDeclRec{&node->SelfVar, ofType->ObjectType});
  }
  auto relocate = [&](auto&& Fn) {
    try {
      Fn();
    } catch (const zrException& e) {
      ReRaiseAt(e, GetDocPos());
    }
  };

  // A set of overloads declared here under the name, holding what the name
  // meant so far (a routine, or copies of an outer set's members).
  auto localSet = [&](TZaroGlobalVar* Old, TZaroType_OverloadedMethod* OldSet) {
    auto* set = new TZaroType_OverloadedMethod(this, "", &pos);
    DeclareLocal(this, set, encl);
    if (Old != nullptr && OldSet == nullptr) {
      TZaroGlobalVar* first = Old;
      if (!localDecl && Old->DeclarationList() != nullptr) first = Old->CreateCopy(false);
      relocate([&] { set->AddMethod(first, false); });
    } else if (OldSet != nullptr) {
      for (int32_t i = 0; i < OldSet->MemberCount(); ++i) {
        TZaroGlobalVar* m = OldSet->Member(i)->CreateCopy(false);
        FOuterOverloadCopies.insert(m);
        relocate([&] { set->AddMethod(m, false); });
      }
    }
    // An inherited routine stays visible through the type: the new set
    // hides it here instead of clashing with it.
    TZaroGlobalVar* g = set->NewGlobalVar(localDecl ? FuncName : std::string(), &pos);
    DeclareLocal(this, g, encl);
    if (!localDecl) g->SetName(FuncName);
    return set;
  };

  // Declares `inherited` in the routine's frame over Base, the parent's
  // routine as this scope reaches it (of type PType).  Called without
  // arguments, it passes the routine's own.  A method of a type calls its
  // parent with its own Self, passed first as an implicit parameter: the
  // routine's value has no object of its own.  Kept: Base belongs to the
  // compiler (a forward declaration made it), and `inherited` is a second
  // view of it.
  auto declareInherited = [&](TZaroGlobalVar* Base, TZaroType_Method* PType, bool InPlace, bool Kept) {
    TZaroGlobalVar* inherited = Kept ? Base->CreateCopy(false) : Base;
    if (frame->GetTotalParamSize() == header->GetParamSize()) {
      const bool withSelf = ofType != nullptr && DeclAs<TZaroType_MethodOfType>(PType) != nullptr;
      auto* ih = static_cast<TZaroType_Method*>(
          AddManagedType(withSelf ? new TZaroType_Method(PType) : PType->CreateCopy(true)));
      const int32_t first = header->IsMethodOfObject() ? 1 : 0;
      for (std::size_t i = 0; i < ih->Params().size(); ++i)
        if (TZaroStackVar* v = frame->GetVar(first + static_cast<int32_t>(i))) ih->Params()[i].Default = v;
      if (withSelf) {
        TZaroParameter self;
        self.ParType = ofType->SelfParam == zrtConstRef ? zrtConstRef : zrtVar;
        self.VarType = ofType->ObjectType;
        self.Default = frame->GetVar(0);
        ih->Params().insert(ih->Params().begin(), self);
        ++ih->ImplicitParams;
        // The old body stays a method of its type (its checks of Self are
        // its own); `inherited` names its code through a second view.
        if (InPlace && !Kept) {
          AddManagedDecl(Base);
          inherited = Base->CreateCopy(false);
        }
      }
      inherited->VarType = ih;
    }
    DeclareLocal(this, inherited, frame);
  };

  TZaroGlobalVar* resolved = nullptr;
  // The body resolves the forward F: the routine variable made for the
  // header gives way to F's.
  auto takeForward = [&](TZaroGlobalVar* F) {
    var->SetList(nullptr);
    if (encl != nullptr) encl->Delete(var, false);
    delete var;
    var = F;
    node->Method = F;
    resolved = F;
  };
  if (directive == tk_kw_Override && FuncForwards != nullptr) {
    auto* g = DeclAs<TZaroGlobalVar>(oldDecl);
    auto* ot = g != nullptr ? DeclAs<TZaroType_OverloadedMethod>(g->VarType) : nullptr;
    if (ot != nullptr) g = ot->GetMethod(header);
    auto it = g != nullptr && FuncForwards->IndexOf(g) >= 0 ? FForwardDecls.find(g) : FForwardDecls.end();
    if (it != FForwardDecls.end() && it->second.Inherited != nullptr && localDecl) {
      // The body of an override declared forward may say override again:
      // it resolves the forward, as a body without a directive does (an
      // override of it in a descendant type is an override of its own).
      ParseExpressionEnd(tk_sym_SemiColon, true, false);
      directive = tk_NULL;
    } else if (it != FForwardDecls.end() && ot == nullptr && localDecl && g->VarType != nullptr &&
               g->VarType->Equals(header, true)) {
      // A routine declared forward and given as an override: the body
      // overrides what the name meant where the forward stands, and it is
      // the forward's routine, which the calls made since then run.
      takeForward(g);
      g->SetName("");
      // Looked up as before the body's own scope over Self was opened.
      if (typeFrame != nullptr) typeFrame->DelWith(1);
      findOld();
      if (typeFrame != nullptr) typeFrame->AddWith(TZaroWithDeclRec{&node->SelfVar, ofType->ObjectType});
    }
  }

  TZaroGlobalVar* forwardInherited = nullptr;
  TZaroType_Method* forwardParent = nullptr;
  if (directive == tk_kw_Overload || (header->IsOperator && directive != tk_kw_Override)) {
    if (directive == tk_kw_Overload) ParseExpressionEnd(tk_sym_SemiColon, true, false);
    auto* ovl = oldDecl != nullptr ? DeclAs<TZaroGlobalVar>(oldDecl) : nullptr;
    auto* ovlType = ovl != nullptr ? DeclAs<TZaroType_OverloadedMethod>(ovl->VarType) : nullptr;
    if (oldDecl == nullptr || !localDecl || (ovl != nullptr && DeclAs<TZaroType_Method>(ovl->VarType))) {
      ovlType = localSet(ovl, ovlType);
    } else if (ovlType == nullptr || ovlType->GetMethod(header) != nullptr) {
      ZaroException("Cannot overload function", GetDocPos());
    }
    relocate([&] { ovlType->AddMethod(var, !localDecl); });
    directive = readDirective(EParserTokenSet{tk_kw_External, tk_kw_Forward});
  } else if (directive == tk_kw_Override) {
    ParseExpressionEnd(tk_sym_SemiColon, true, false);
    TZaroGlobalVar* parent = DeclAs<TZaroGlobalVar>(oldDecl);
    auto* parentSet = parent != nullptr ? DeclAs<TZaroType_OverloadedMethod>(parent->VarType) : nullptr;
    if (parentSet != nullptr) parent = parentSet->GetMethod(header);
    auto* ptype = parent != nullptr ? DeclAs<TZaroType_Method>(parent->VarType) : nullptr;
    if (parent == nullptr || parent->GetReadable() || parent->GetWriteable() || ptype == nullptr)
      ZaroException("Cannot find parent declaration", GetDocPos());
    if (!ptype->EqualParams(header, false, false) || ptype->IsMethodOfObject() != header->IsMethodOfObject())
      ZaroException("Forwarded declaration doesn't match", GetDocPos());
    if (frame->HasDeclaration("inherited", bFalse, false))
      ZaroExceptionFmt("Duplicate declaration \"%s\"", {"inherited"}, GetDocPos());
    if (CoreState != nullptr) CoreState->Overriding(parent);
    // The new body answers to the name; the old routine stays reachable as
    // `inherited` inside it.  Here the old body compiles into a copy of the
    // parent (its variable takes the new body).  An outer routine is shared
    // instead, as its body may not be compiled yet: its value is read when
    // the call runs.
    TZaroGlobalVar* inherited = nullptr;
    // A member of this scope's set that stands for an outer routine (an
    // earlier override or overload here made the set) is replaced in the
    // set, as the outer set's member is: its value is the outer routine's.
    const bool outerMember = localDecl && parentSet != nullptr && FOuterOverloadCopies.count(parent) != 0;
    const bool inPlace = localDecl && !outerMember;
    if (inPlace) {
      inherited = parent->CreateCopy(true);
      // All of the parent's value: a method of an object is its code and its
      // object word.
      if (inherited->Ptr() != nullptr && parent->Ptr() != nullptr && ptype->GetSize() > 0)
        std::memcpy(inherited->Ptr(), parent->Ptr(), static_cast<std::size_t>(ptype->GetSize()));
    } else if (parentSet != nullptr) {
      // One overload of an outer set: the new routine takes its place in a
      // set of this scope, where the other overloads stay visible.  The
      // member it replaces is a copy of the parent's, and ours.
      TZaroType_OverloadedMethod* set = outerMember ? parentSet : localSet(nullptr, parentSet);
      relocate([&] { inherited = set->OverrideMethod(var); });
      if (inherited == nullptr) ZaroException("Cannot find parent declaration", GetDocPos());
    } else {
      inherited = parent->CreateCopy(false);
    }
    inherited->SetReadWrite(false, false);
    inherited->SetName("inherited");
    // What a parent declared here compiles its body into.
    TZaroGlobalVar* oldBody = inherited;
    directive = readDirective(EParserTokenSet{tk_kw_External, tk_kw_Forward});
    if (directive == tk_kw_Forward || directive == tk_kw_External) {
      // The frame goes with the declaration: the parent's routine is kept
      // for the body that resolves the forward.
      AddManagedDecl(oldBody);
      forwardInherited = oldBody;
      forwardParent = ptype;
    } else {
      declareInherited(oldBody, ptype, inPlace, false);
    }
    if (inPlace) {
      if (TZaroTree_Method* old = TreeMethod(parent)) {
        old->Method = oldBody;
        FTreeMethodMap.insert_or_assign(oldBody, old);
      }
      // The node compiles into the parent's variable, so earlier references
      // run the new body.
      var->SetList(nullptr);
      if (encl != nullptr) encl->Delete(var, false);
      delete var;
      var = parent;
      node->Method = parent;
    } else if (parentSet == nullptr) {
      var->SetName(FuncName);
    }
  } else {
    TZaroDeclaration* here = GetDeclarationNoWith(FuncName, encl, true);
    // A method of a type finds a routine the script already declared for the
    // type under the name (an earlier body, or its forward), which the
    // frame over the type's declarations does not hold as its own.  (A
    // host type's own methods stay replaceable by the script's.)
    if (here == nullptr && ofType != nullptr && oldDecl != nullptr &&
        ofType->ObjectType->HasSubDeclaration(oldDecl, bFalse)) {
      auto* g = DeclAs<TZaroGlobalVar>(oldDecl);
      // In a set of overloads, the one of this routine's parameters; a set
      // of the script's own with none of them is a duplicate name, as it is
      // for a plain routine.
      if (g != nullptr)
        if (auto* ot = DeclAs<TZaroType_OverloadedMethod>(g->VarType)) {
          g = ot->GetMethod(header);
          if (g == nullptr)
            for (int32_t i = 0; i < ot->MemberCount(); ++i) {
              auto* mm = DeclAs<TZaroType_Method>(ot->Member(i)->VarType);
              if (mm != nullptr && mm->BaseType() == ltScriptMethod) {
                here = oldDecl;
                break;
              }
            }
        }
      auto* mt = g != nullptr ? DeclAs<TZaroType_Method>(g->VarType) : nullptr;
      if (mt != nullptr && mt->BaseType() == ltScriptMethod) here = oldDecl;
    }
    if (auto* g = DeclAs<TZaroGlobalVar>(here)) {
      if (auto* ot = DeclAs<TZaroType_OverloadedMethod>(g->VarType)) {
        here = ot->GetMethod(header);
        if (here == nullptr) ZaroExceptionFmt("Duplicate declaration \"%s\"", {FuncName}, GetDocPos());
      }
    }
    auto* fwd = DeclAs<TZaroGlobalVar>(here);
    if (fwd != nullptr && FuncForwards != nullptr && FuncForwards->IndexOf(fwd) >= 0) {
      if (fwd->VarType == nullptr || !fwd->VarType->Equals(header, true))
        ZaroException("Forwarded declaration doesn't match", GetDocPos());
      takeForward(fwd);
      // The body of an override reaches the parent's routine.
      auto it = FForwardDecls.find(fwd);
      if (it != FForwardDecls.end() && it->second.Inherited != nullptr) {
        if (frame->HasDeclaration("inherited", bFalse, false))
          ZaroExceptionFmt("Duplicate declaration \"%s\"", {"inherited"}, GetDocPos());
        declareInherited(it->second.Inherited, it->second.Parent, false, true);
      }
    } else if (here != nullptr) {
      ZaroExceptionFmt("Duplicate declaration \"%s\"", {FuncName}, GetDocPos());
    } else {
      var->SetName(FuncName);
    }
  }
  var->SetReadWrite(false, false);
  if (auto* mt = DeclAs<TZaroType_Method>(var->VarType)) mt->SetImported(var, IsExternal);

  if (directive == tk_kw_External) {
    if (!OnHandleExternal) ZaroException("Block expected", GetDocPos());
    if (!OnHandleExternal(this, var)) ZaroException("Cannot find parent declaration", GetDocPos());
    ParseExpressionEnd(tk_sym_SemiColon, false, true);
    return nullptr;
  }
  if (directive == tk_kw_Forward) {
    ParseExpressionEnd(tk_sym_SemiColon, true, true);
    if (FuncForwards == nullptr) ZaroException("Block expected", GetDocPos());
    if (FuncForwards->IndexOf(var) >= 0) ZaroExceptionFmt("Duplicate declaration \"%s\"", {FuncName}, GetDocPos());
    FuncForwards->Add(var);
    FForwardDecls.insert_or_assign(var, TForwardDecl{FuncName, pos, forwardInherited, forwardParent});
    return nullptr;
  }
  if (IsExternal) {
    // Nothing refers to a native routine's frame once it is declared.
    node->FreeStackInfo = true;
    return node.release();
  }

  if (resolved != nullptr && FuncForwards != nullptr) {
    FuncForwards->DeleteItem(resolved);
    FForwardDecls.erase(resolved);
  }
  Next();
  TZaroTree_StatementList* body = ParseBlockList(true);
  node->SetStatements(body);
  if (body == nullptr || body->Count() == 0 ||
      FastCast<TZaroTree_StatementList>(body->Statement(body->Count() - 1)) == nullptr)
    Expect(tk_kw_Begin, false, false);
  node->FreeStackInfo = true;
  return node.release();
}

}  // namespace vantrel
