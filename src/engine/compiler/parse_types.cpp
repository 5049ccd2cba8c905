// The type parser: every place that expects a type reads it through
// ParseType (type sections, variables, parameters, results, fields, array
// elements, set bases, pointer targets), and the type section parser with
// its forward pointers.  Types made here are handed to the compiler's
// managed types or declarations; a type given by name is the existing
// object.
#include <memory>
#include <string>
#include <utility>

#include "engine/base/exceptions.h"
#include <cctype>
#include "engine/compiler/decl_parser.h"
#include "engine/compiler/range_checks.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/array_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"
#include "engine/types/stack_info.h"
#include "engine/types/string_types.h"
#include "engine/types/variables.h"
#include "rtl/object.h"

namespace vantrel {

// Deleting needs the complete node type, which is included here; code that holds nodes through
// this deleter can do with a forward declaration.
void TNodeDeleter::operator()(TZaroTree_Base* N) const { delete N; }

namespace {

using TNode = std::unique_ptr<TZaroTree_Base, TNodeDeleter>;

// The position is read when the error is raised, so it is that of the current token, not of the
// type's first one.
[[noreturn]] void RaiseAt(const char* Msg, TZaroCompiler* C) { ZaroException(Msg, C->GetDocPos()); }

// Runs F; an engine error it raises is raised again with its message at
// the current position.
template <typename F>
auto Relocated(TZaroCompiler* C, F&& Fn) -> decltype(Fn()) {
  // Only zrException is caught; anything else, such as std::bad_alloc, passes through unchanged.
  // ReRaiseAt must not return, since no value follows it.
  try {
    return Fn();
  } catch (const zrException& e) {
    ReRaiseAt(e, C->GetDocPos());
  }
}

// Nesting of type expressions (records in records, arrays of arrays,
// pointers to pointers): each level holds several large frames, so the
// limit is well below the statement parser's.
constexpr int32_t kMaxTypeDepth = 64;
// Kept outside the parse objects because each nested type gets a new TTypeParse; a count inside
// one would restart at every level.
thread_local int32_t GTypeDepth = 0;

class TTypeDepthGuard {
 public:
  // The count is taken back before the error is raised, because the destructor does not run for an
  // object whose constructor throws. Level 64 is accepted, level 65 is refused.
  explicit TTypeDepthGuard(TZaroCompiler* C) {
    if (++GTypeDepth > kMaxTypeDepth) {
      --GTypeDepth;
      ZaroException("Too deeply nested", C->GetDocPos());
    }
  }
  ~TTypeDepthGuard() { --GTypeDepth; }
  TTypeDepthGuard(const TTypeDepthGuard&) = delete;
  TTypeDepthGuard& operator=(const TTypeDepthGuard&) = delete;
};

// Reads one type expression; a nested type gets a new object from Sub with the same forwards and
// flags, so a pointer inside a record inside an array can still be noted as a forward. Parse
// starts by stepping to the type's first token, and each branch leaves the type's last token
// current. Callers rely on this when they Expect the following token with NextBefore set.
class TTypeParse {
 public:
  TTypeParse(TZaroCompiler* C, TTypeForwards* Forwards, bool AddToStackOwner, bool ScopedEnums)
      : C(C), FForwards(Forwards), FToOwner(AddToStackOwner), FScoped(ScopedEnums) {}

  // The first token picks the form. Whatever has no keyword or symbol of its own, such as a type
  // name, "1..10" or "string[20]", goes to ParseDef, which reads it as an expression and looks at
  // the node that comes out.
  TZaroType* Parse() {
    TTypeDepthGuard depth(C);
    EParserToken t = C->Next();
    switch (t) {
      case tk_kw_Array: return ParseArray();
      case tk_kw_Function:
      case tk_kw_Procedure:
      case tk_kw_Operator:
      case tk_kw_External:
      case tk_kw_Private: return ParseMethodType(t);
      case tk_kw_Packed:
        t = C->Expect(EParserTokenSet{tk_kw_Record, tk_kw_Array}, true, false);
        return t == tk_kw_Record ? ParseRecord(true) : ParseArray();
      case tk_kw_Record:
      case tk_kw_Union: return ParseRecord(false);
      case tk_kw_Set: return ParseSet();
      case tk_kw_Type: return ParseTypeType();
      case tk_op_Deref: return ParsePointer();
      case tk_sym_ParenthesisOpen: return ParseEnum();
      default: return ParseDef();
    }
  }

 private:
  TZaroType* Sub() { return TTypeParse(C, FForwards, FToOwner, FScoped).Parse(); }

  // A type expression from the current token.
  TNode TypeExpression(const EParserTokenSet& ReturnOn) {
    TDeclExprParser p(C);
    return TNode(p.ParseTypeExpression(ReturnOn, false, true));
  }

  TZaroType* ParseDef() {
    // Kept now because the expression parser moves past it; the label test below needs the word as
    // written.
    const std::string first = C->TokString();
    TNode n = TypeExpression(
        EParserTokenSet{tk_cmp_Equal, tk_op_Assign, tk_op_IN, tk_sym_ParenthesisClose, tk_sym_SemiColon});
    TZaroType* result = nullptr;
    if (auto* r = FastCast<TZaroTree_Range>(n.get())) {
      TZaroType* hiType = nullptr;
      // A range such as 1..10 must have constant bounds. The type of the upper bound comes back in
      // hiType and is handed to the subrange.
      TZaroRange range = EnsureConstantRange(C, r, hiType, C->GetDocPos());
      TDocPos at = C->GetDocPos();
      result = C->AddManagedType(new TZaroType_SubRange(range, C, hiType, "", &at));
    } else if (auto* op = FastCast<TZaroTree_Operator>(n.get()); op != nullptr && op->OperatorType() == op_Index) {
      // "string[20]" arrives as an index operator with the string type on the left and 20 on the
      // right. Another type on the left is refused.
      auto* left = FastCast<TZaroTree_VarType>(op->LeftNode());
      if (left == nullptr || left->VarType() == nullptr || left->VarType()->BaseType() != ltAnsiString)
        RaiseAt("Out of type range", C);
      TZaroTree_ExprBase* right = op->Right();
      TDocPos rp = right != nullptr ? right->GetDocPos() : C->GetDocPos();
      if (right == nullptr || !right->IsConstant()) ZaroException("Constant expression expected", rp);
      int64_t len = right->Evaluate()->GetAsInt();
      // The length is passed on as a uint8_t, so 255 is the largest it can hold; without this test
      // 256 would become 0.
      if (len < 0 || len > 255) ZaroException("Expression is not a valid range", rp);
      TDocPos at = C->GetDocPos();
      result = C->AddManagedType(new TZaroType_ShortString(C, static_cast<uint8_t>(len), "", &at));
    } else if (auto* tn = FastCast<TZaroTree_VarType>(n.get()); tn != nullptr && tn->VarType() != nullptr) {
      // A plain name yields the existing type object, which is not added to the managed types
      // again.
      result = tn->VarType();
    } else if (n != nullptr && TParserHooks::IsInternalMethod != nullptr &&
               FastCast<TZaroTree_ExprBase>(n.get()) != nullptr &&
               TParserHooks::IsInternalMethod(static_cast<TZaroTree_ExprBase*>(n.get())) &&
               SameTextAscii(first, "label")) {
      // The word "label" parses as an intrinsic call rather than a type node, so it is recognised
      // by its text, in any letter case, and mapped to the global type "!label".
      result = C->GetGlobalType("!label");
      if (result == nullptr) RaiseAt("Type expected", C);
    } else {
      RaiseAt("Type expected", C);
    }
    // The expression parser stopped on the token after the type. One step back makes the type's
    // last token current, as in the other branches.
    if (n != nullptr) StepBack();
    return result;
  }

  void StepBack() {
    if (TZaroTokenizerBase* t = C->GetTokenizer()) t->tempRollBack();
  }

  // "type X" makes a new type from X instead of another reference to it. The copy is unnamed and
  // managed, so ParseTypeBlock can name it directly without copying it a second time.
  TZaroType* ParseTypeType() {
    C->Next();
    TNode n = TypeExpression(EParserTokenSet{tk_cmp_Equal, tk_op_Assign, tk_sym_ParenthesisClose, tk_sym_SemiColon});
    auto* tn = FastCast<TZaroTree_VarType>(n.get());
    if (tn == nullptr || tn->VarType() == nullptr) RaiseAt("Type expected", C);
    TZaroType* copy = tn->VarType()->CreateCopy(true);
    copy->SetName("");
    C->SetUniqueTypeID(copy);
    C->AddManagedType(copy);
    StepBack();
    return copy;
  }

  // A plain function or procedure type gets the base type ltPointer. With "external" or "private"
  // in front the base type changes, and the function or procedure keyword must follow before the
  // header is read.
  TZaroType* ParseMethodType(EParserToken First) {
    EZaroBaseType base = ltPointer;
    if (First == tk_kw_External || First == tk_kw_Private) {
      base = First == tk_kw_External ? ltImportedMethod : ltScriptMethod;
      C->Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure}, true, false);
    }
    std::string name;
    TZaroType_Method* header = C->ParseMethodHeader(name, false);
    // A method type has no name of its own, so "procedure Foo(x: Integer)" is refused here.
    if (header == nullptr || !name.empty()) RaiseAt("Type expected", C);
    // The base type is set on a copy, which leaves the parsed header as it was.
    auto* copy = new TZaroType_Method(header);
    C->AddManagedType(copy);
    copy->SetBaseType(base);
    TZaroType* result = copy;
    // Peek leaves the header's last token current, so without "of" the type ends where its callers
    // expect it to. With "of object" the method type is wrapped, and both objects are managed.
    if (C->Peek() == tk_kw_Of) {
      C->Next();
      C->Expect(tk_kw_Object, true, false);
      result = C->AddManagedType(new TZaroType_MethodOfObject(copy));
    }
    return result;
  }

  // Reads the members up to the closing parenthesis. Scoped members live only in the enumeration;
  // unscoped ones are also declared as constants in the chosen frame, so that they can be used by
  // their bare names.
  TZaroType* ParseEnum() {
    TDocPos at = C->GetDocPos();
    auto* e = new TZaroType_Enum(C, nullptr, "", &at);
    if (FScoped)
      C->AddManagedType(e);
    else
      C->AddManagedDecl(e);
    TZaroStackInfo* frame = C->StackInfo;
    // AddToStackOwner moves the constants one frame outward, if there is an outer frame.
    if (FToOwner && frame != nullptr && frame->Owner != nullptr) frame = frame->Owner;
    do {
      C->Expect(tk_Identifier, true, false);
      std::string name = C->TokString();
      const TDocPos namePos = C->GetDocPos();
      // The scope decides what counts as a duplicate: the enumeration's own members when scoped,
      // the target frame's declarations when not.
      if (FScoped ? e->HasMember(name) : C->HasDeclaration(name, frame, true, true))
        ZaroExceptionFmt("Duplicate declaration \"%s\"", {name}, namePos);
      EParserToken t = C->Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_Comma, tk_sym_ParenthesisClose}, true, false);
      int64_t value = 0;
      if (t == tk_cmp_Equal) {
        TDeclExprParser p(C);
        std::unique_ptr<TZaroTree_ExprBase, TNodeDeleter> x(
            p.ParseExpression(EParserTokenSet{tk_sym_Comma, tk_sym_ParenthesisClose}, true, true));
        TZaroGlobalVar* v = nullptr;
        // A failed evaluation is treated like a missing or non-constant value, so each of them
        // ends in the one error below.
        try {
          if (x != nullptr && x->IsConstant()) v = x->Evaluate();
        } catch (const zrException&) {
          v = nullptr;
        }
        if (v == nullptr || v->VarType == nullptr || !v->VarType->IsOrdinal(false) || !v->GetReadable())
          RaiseAt("Expression expected1", C);
        int64_t iv = v->GetAsInt();
        // In "(A = 5, B)" A passes 5 here, while B takes the other branch and leaves the choice of
        // its value to the enumeration.
        value = Relocated(C, [&] { return e->AddMember(iv, name); });
      } else {
        value = Relocated(C, [&] { return e->AddMember(name); });
      }
      if (!FScoped) {
        TZaroGlobalVar* g = e->NewGlobalVar(value, name, &namePos);
        // Declared where its name stands (an ordinal constant is made
        // without a position).
        g->_DocPos = namePos;
        g->SetConstant(true);
        DeclareLocal(C, g, frame);
      }
    } while (C->Tok() == tk_sym_Comma);
    return e;
  }

  // Reads "^T" or "^const T", where T must be a name. An unknown T is accepted only when a
  // forwards list was given; a name that is known but is not a type is refused either way.
  TZaroType* ParsePointer() {
    TDocPos at = C->GetDocPos();
    bool isConst = C->Expect(EParserTokenSet{tk_Identifier, tk_kw_Const}, true, false) == tk_kw_Const;
    if (isConst) C->Expect(tk_Identifier, true, false);
    std::string name = C->TokString();
    TZaroDeclaration* d = C->GetDeclarationNoWith(name, false);
    auto* target = DeclAs<TZaroType>(d);
    if ((d == nullptr && FForwards == nullptr) || (d != nullptr && target == nullptr)) RaiseAt("Type expected", C);
    if (d == nullptr) {
      // In "PNode = ^TNode; TNode = record ..." TNode is unknown at this point. The pointer is
      // made without a target and noted with the name, and ParseTypeBlock fills in PType at the
      // end of the block.
      auto* p = new TZaroType_Pointer(C, nullptr, isConst, "", &at);
      C->AddManagedType(p);
      FForwards->emplace_back(name, p);
      return p;
    }
    return C->GetPointerType(target, isConst);
  }

  TZaroType* ParseSet() {
    C->Expect(tk_kw_Of, true, false);
    TZaroType* elem = Sub();
    // The element type is turned into a range first, since the set is built over a subrange.
    // Errors from either step are raised again at the current position.
    auto* range = DeclAs<TZaroType_SubRange>(Relocated(C, [&] { return EnsureRange(C, elem); }));
    if (range == nullptr) RaiseAt("Expression is not a valid range", C);
    TDocPos at = C->GetDocPos();
    auto* s = Relocated(C, [&] { return new TZaroType_Set(range, C, "", &at); });
    return C->AddManagedType(s);
  }

  TZaroType* ParseRecord(bool IsPacked) {
    // Read before Next moves off the keyword; "packed record" arrives here with "record" as the
    // current token too.
    bool isRecord = C->Tok() == tk_kw_Record;
    TZaroType_Record* r = nullptr;
    if (C->Next() == tk_sym_ParenthesisOpen) {
      TZaroType* parent = Sub();
      auto* pr = DeclAs<TZaroType_Record>(parent);
      bool parentIsUnion = DeclAs<TZaroType_Union>(parent) != nullptr;
      // The parent must be of the same kind: a record cannot extend a union, nor a union a plain
      // record.
      if (pr == nullptr || parentIsUnion == isRecord) RaiseAt("Cannot find parent declaration", C);
      C->Expect(tk_sym_ParenthesisClose, true, true);
      // The new type starts as an unnamed copy of the parent, and its own fields are added after
      // those it copied. The parent object is not changed.
      r = static_cast<TZaroType_Record*>(pr->CreateCopy(true));
      r->SetName("");
    } else {
      TDocPos at = C->GetDocPos();
      r = isRecord ? new TZaroType_Record(C, nullptr, "", &at) : new TZaroType_Union(C, nullptr, "", &at);
    }
    C->AddManagedType(r);
    // The alignment is taken once, before the fields, and applies to each of them; 1 leaves no
    // padding between them.
    uint16_t align = IsPacked ? 1 : C->Options_PackRecords;
    while (C->Tok() != tk_kw_End && C->Tok() != tk_NULL) {
      TStringArray names = C->ParseIdentifierList(false);
      C->Expect(tk_sym_Colon, false, false);
      TZaroType* ft = Sub();
      C->Expect(tk_sym_SemiColon, true, false);
      for (const std::string& n : names) Relocated(C, [&] { r->AddField(ft, n, align); });
      C->Next();
    }
    return r;
  }

  // "array of T" gives a dynamic array and "array[Lo..Hi] of T" a static one. The bounds must be
  // constant, and the element type is read last, so it may itself be an array.
  TZaroType* ParseArray() {
    TDocPos at = C->GetDocPos();
    EParserToken t = C->Expect(EParserTokenSet{tk_kw_Of, tk_op_Index}, true, false);
    if (t == tk_op_Index) {
      C->Next();
      TNode n = TypeExpression(EParserTokenSet{tk_sym_BracketClose});
      TZaroRange range = EnsureConstantRange(C, n.get(), C->GetDocPos());
      n.reset();
      C->Expect(tk_sym_BracketClose, false, false);
      C->Expect(tk_kw_Of, true, false);
      TZaroType* elem = Sub();
      // A count or a size that no 64-bit integer holds would wrap to a small
      // block, which the index checks (they see the whole range) run past.
      const __int128 count = static_cast<__int128>(range.Hi) - range.Lo + 1;
      const int64_t elemSize = elem != nullptr ? elem->GetSize() : 0;
      // The count is tested first, so both factors are below 2^63 and their product fits in 128
      // bits. For 0..9 with 4-byte elements it is 10 * 4 = 40; a count of 2^62 with the same
      // elements gives 2^64 and is refused.
      if (count > INT64_MAX || (elemSize > 0 && count * elemSize > INT64_MAX)) ZaroException("Data type too large", at);
      return C->AddManagedType(new TZaroType_StaticArray(range, elem, C, "", &at));
    }
    TZaroType* elem = Sub();
    return C->AddManagedType(new TZaroType_DynArray(elem, C, "", &at));
  }

  TZaroCompiler* C;
  TTypeForwards* FForwards;
  bool FToOwner;
  bool FScoped;
};

}  // namespace

// Returns the old count so that the caller can put it back: at depth 5, ExchangeTypeNesting(0)
// gives 5 and counting restarts from 0. The old value must be restored before the outer guards
// end, because they lower whatever count is then current.
int32_t ExchangeTypeNesting(int32_t ACount) { return std::exchange(GTypeDepth, ACount); }

// Call it with the token before the type current; on return the type's last token is current.
// Without TypeForwards an unknown pointer target is an error. The two flags affect enumerations
// only.
TZaroType* TZaroCompiler::ParseType(TTypeForwards* TypeForwards, bool AddToStackOwner, bool ScopedEnums) {
  return TTypeParse(this, TypeForwards, AddToStackOwner, ScopedEnums).Parse();
}

// Reads declarations for as long as an identifier follows. One forwards list serves the whole
// block, so a pointer may name a type declared later in the same block, but not one from a later
// block.
void TZaroCompiler::ParseTypeBlock() {
  TTypeForwards forwards;
  Next();
  do {
    Expect(tk_Identifier, false, false);
    std::string name = TokString();
    if (HasDeclaration(name, StackInfo, true, true)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {name}, GetDocPos());
    Expect(tk_cmp_Equal, true, false);
    TZaroType* t = ParseType(&forwards, false, Options.Contains(lcoScopedEnums));
    bool forward = false;
    for (const auto& f : forwards)
      if (f.second == t) forward = true;
    // In "TCount = Integer" ParseType returns the existing Integer object, and naming that would
    // rename Integer itself, so a copy takes the new name. A type just made for this declaration
    // is managed and unnamed and is used as it is.
    if ((t->DeclarationList() != ManagedDeclarations || !t->Name().empty()) && !forward) {
      t = t->CreateCopy(false);
      AddManagedType(t);
    }
    // The type moves from the managed list to its scope.
    t->SetList(nullptr);
    t->SetName(name);
    try {
      // The type's own text may have declared the name (an enumeration
      // member named like the type): that member is the duplicate.
      if (HasDeclaration(name, StackInfo, true, true)) {
        TZaroDeclaration* d = GetDeclarationNoWith(name, StackInfo, true);
        ZaroExceptionFmt("Duplicate declaration \"%s\"", {name}, d != nullptr ? d->GetDocPos() : GetDocPos());
      }
      DeclareLocal(this, t, StackInfo);
    } catch (...) {
      // The type was taken off its list above and is not yet in the scope; putting it back among
      // the managed types gives it an owner before the error goes on.
      AddManagedType(t);
      throw;
    }
    // The type's last token is the current one.  A missing ";" (loose
    // semicolons) leaves the next declaration or block at the token after
    // it, whatever the type's kind.
    if (Options.Contains(lcoLooseSemicolon)) {
      if (Next() == tk_sym_SemiColon) Next();
    } else {
      Expect(tk_sym_SemiColon, true, true);
    }
  } while (Tok() == tk_Identifier);
  for (const auto& [name, ptr] : forwards) {
    // Looked up only now that the whole block is declared. A name that belongs to something other
    // than a type also gives null here and is reported as unresolved, at the pointer's own
    // position.
    auto* target = DeclAs<TZaroType>(GetDeclarationNoWith(name, false));
    ptr->PType = target;
    // A text asked for before the target was known said "Pointer".
    ptr->ClearCache();
    if (target == nullptr) {
      TDocPos at = ptr->GetDocPos();
      ZaroExceptionFmt("Forwarded declaration \"%s\" not resolved", {name}, at);
    }
  }
}

}  // namespace vantrel
