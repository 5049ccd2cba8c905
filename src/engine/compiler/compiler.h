// TZaroCompiler: the object a host turns one script into runnable code with.
// It combines the compiler base (emitter, types, declarations, frames), the
// run context the virtual machine polls and fills (run flag, exception
// facts), the chain store, and the parser input (tokenizer stack, directive
// state, token access).  It drives one compilation from a fresh state to the
// last emitted instruction, and it can set its whole parsing state aside and
// restore it (temporary tokenizer states), which the text-based host
// registration and the importing state rely on.
//
// The parsers (blocks, routines, types, declarations, statements and
// expressions) are virtual operations; a derived compiler may supply them.
// The expression and statement parsers forward to the compiler's own
// TCompilerParser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/list.h"
#include "engine/base/stack.h"
#include "engine/base/string_list.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/chain_store.h"
#include "engine/compiler/directives.h"
#include "engine/compiler/main_stream.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parser_input.h"
#include "engine/types/compiler_base.h"
#include "engine/types/method_types.h"
#include "engine/vm/run_context.h"
#include "rtl/variant.h"

namespace vantrel {

class TZaroTree_Base;
class TZaroTree_ExprBase;
class TZaroTree_StatementList;
class TZaroTree_DelayedStatementList;
class TZaroTree_Method;
class TZaroTree_VarList;
class TZaroType_SystemUnit;
class TZaroType_Pointer;
class TZaroCompiler;

// ---------------------------------------------------------------------------
// Internal methods: the names the parser turns into intrinsic nodes.

// Makes the intrinsic node of one internal-method name at ADocPos.
using TInternalMethodMaker = TZaroTree_ExprBase* (*)(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos);

struct TInternalMethodEntry {
  std::string_view Name;
  TInternalMethodMaker Make;
};

// The thirty internal-method names, each with its maker (nil until the
// intrinsic nodes register one).
std::span<const TInternalMethodEntry> InternalMethods();
// Registers the maker of an internal-method name (compared without case);
// raises "It's impossible!" for a name that is not one.  Call at start-up,
// before compilers exist.
void SetInternalMethodMaker(std::string_view AName, TInternalMethodMaker AMake);

// ---------------------------------------------------------------------------
// Records

// The context a temporary tokenizer state puts aside.
struct TTempTokenizerState {
  TZaroStackInfo* OldStackInfo = nullptr;
  // The tokenizer that stood in slot 0 (the record holds its slot reference;
  // after the restore it holds the temporary tokenizer instead).
  TZaroTokenizerBase* OldTokenizer = nullptr;
  int32_t OldTokenizerIndex = -1;
  std::unique_ptr<TCompilerState> OldState;
};

// A host object declared as a script global by Compile: a variable of the
// script type TypeName over the host storage at Callback.
struct THostObjectRec {
  std::string TypeName;
  void* Callback = nullptr;
  std::string VarName;
};

// A unit namespace: the unit name and the type of its namespace constant
// (owned by the compiler).
struct TNamespaceRec {
  std::string UnitName;
  TZaroType_SystemUnit* Instance = nullptr;
};

// Routine variables declared forward and not yet resolved.
using TForwardList = TZaroList<TZaroGlobalVar*>;
// Pointer types of a type section waiting for their target, with the
// target's name, in the order met.
using TTypeForwards = std::vector<std::pair<std::string, TZaroType_Pointer*>>;

// ---------------------------------------------------------------------------
// Host events

// The host's native-library hook for a routine declared external.
using TZaroHandleExternal = std::function<bool(TZaroCompiler* Sender, TZaroGlobalVar* Header)>;
// A unit named in a uses clause (the name in lower case); false refuses it.
using TZaroHandleUses = std::function<bool(TZaroCompiler* Sender, const std::string& FileName)>;
using TAfterParsing = TZaroNotifier<TZaroCompiler*>;

// ---------------------------------------------------------------------------

// The expression and statement parsers of one compiler: names resolve
// through the compiler's lookup, var sections through its declaration
// parser, and positions are the compiler's.
class TCompilerParser : public TParser {
 public:
  TCompilerParser(TZaroCompiler* ACompiler, TParserInput& AInput);
  TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) override;
  TZaroTree_VarList* ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd) override;
  TDocPos CurrentPos() const override;

 private:
  TZaroCompiler& C;
};

// ---------------------------------------------------------------------------

class TZaroCompiler : public TZaroCompilerBase, public TRunContext {
 public:
  // The compiler reads ATokenizer (freed by the compiler with
  // ManageTokenizer); AEmitter nil makes the compiler create and own one.
  // It leaves the constructor in importing state.
  TZaroCompiler(TZaroTokenizerBase* ATokenizer, bool ManageTokenizer, TZaroCodeEmitter* AEmitter = nullptr,
                bool ManageEmitter = true);
  ~TZaroCompiler() override;

  // ---- life cycle and pipeline
  void Clear() override;
  void Reset(bool KeepUnits) override;
  // True when the program compiled; errors are raised.  On an error the
  // compiler is reset.
  virtual bool Compile(bool KeepUnits);
  // Parses the whole source of the current tokenizer.
  virtual TZaroTree_Base* ParseFile();
  using TZaroCompilerBase::EmitCode;
  void EmitCode(const std::string& ACode, int32_t& Offset, const TDocPos* Pos) override;
  // Queues Node in the delayed tree; returns Node.
  virtual TZaroTree_Base* AddDelayedExpression(TZaroTree_Base* Node, bool AfterCompilation, bool IsGlobal);
  // Raises "Conditional statement not properly closed" for an open section.
  virtual void CheckAfterCompile();
  // After a compile: every routine declared at program level that the code
  // can reach has its code: a script routine's value is a code position,
  // not the end-jump placeholder of a routine never given a body; an
  // imported routine's is a native address.  Raises "Forwarded declaration
  // "%s" not resolved" or "Routine "%s" has no native code" at the
  // routine's declaration otherwise.
  void CheckRoutineBodies();
  using TZaroCompilerBase::FinalizeVar;
  using TZaroCompilerBase::VarToDefault;
  void VarToDefault(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) override;
  bool SetsResultFirst(const TResVar& AMethod) override;
  void FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* Pos) override;
  // Declares the predefined words, namespaces and the system library (empty
  // here; the base definitions fill it in).
  virtual void InitBaseDefinitions();
  // Gives Typ the next unique type number.
  virtual void SetUniqueTypeID(TZaroType* Typ);
  int32_t TypeIDCounter() const { return FTypeID; }

  // ---- defines
  // Base define Define with the empty value; active from the next reset.
  void AddBaseDefine(std::string_view Define);
  void SetBaseDefines(const TDefineList& Defines);
  const TDefineList& BaseDefines() const { return FInput.Directives.BaseDefines(); }
  const TDefineList& Defines() const { return FInput.Directives.Defines(); }
  bool HasDefine(std::string_view Def) const { return FInput.Directives.HasDefine(Def); }
  const std::vector<std::string>& Includes() const { return FInput.Directives.Includes(); }

  // ---- positions and tokenizer stack
  TDocPos GetDocPos() const override { return FInput.GetDocPos(); }
  // The current position in a scratch field that changes on every call:
  // copy it at once.
  const TDocPos* GetPDocPos();
  bool HasTokenizer() const { return FInput.HasTokenizer(); }
  bool HasMoreTokenizers() const { return FInput.HasMoreTokenizers(); }
  static TZaroTokenizerBase* IncTokenizerLock(TZaroTokenizerBase* ATokenizer) {
    return TParserInput::IncTokenizerLock(ATokenizer);
  }
  static void DecTokenizerLock(TZaroTokenizerBase*& ATokenizer, bool DoFree) {
    TParserInput::DecTokenizerLock(ATokenizer, DoFree);
  }
  void SetTokenizersPeek(bool Peek) { FInput.SetTokenizersPeek(Peek); }
  virtual TZaroTokenizerBase* GetTokenizer() const { return FInput.GetTokenizer(); }
  virtual void SetTokenizer(TZaroTokenizerBase* ATokenizer) { FInput.SetTokenizer(ATokenizer); }
  virtual void PushTokenizer(TZaroTokenizerBase* ATokenizer) { FInput.PushTokenizer(ATokenizer); }
  // Releases the current tokenizer (see the parser input); returns nothing,
  // since the tokenizer may be freed.
  virtual void PopTokenizer() { FInput.PopTokenizer(); }
  int32_t TokenizerIndex() const { return FInput.TokenizerIndex(); }
  TZaroTokenizerBase* TokenizerAt(int32_t Index) const { return FInput.TokenizerAt(Index); }
  TParserInput& Input() { return FInput; }
  TDirectives& Directives() { return FInput.Directives; }

  // ---- conditionals and directives
  virtual void PushConditional(bool AEval, const TDocPos& ADocPos) { FInput.Directives.PushConditional(AEval, ADocPos); }
  virtual TDocPos PopConditional() { return FInput.Directives.PopConditional(); }
  virtual bool InIgnore() const { return FInput.Directives.InIgnore(); }

  // ---- token access
  virtual EParserToken Next() { return FInput.Next(); }
  virtual bool IsNext(const EParserTokenSet& Tokens, EParserToken& Token) { return FInput.IsNext(Tokens, Token); }
  virtual bool IsNext(const EParserTokenSet& Tokens) { return FInput.IsNext(Tokens); }
  virtual EParserToken Peek() { return FInput.Peek(); }
  virtual EParserToken Expect(EParserToken Token, bool NextBefore, bool NextAfter) {
    return FInput.Expect(Token, NextBefore, NextAfter);
  }
  virtual EParserToken Expect(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter) {
    return FInput.Expect(Tokens, NextBefore, NextAfter);
  }
  virtual void ParseExpressionEnd(EParserToken Token, bool NextBefore, bool NextAfter) {
    FInput.ParseExpressionEnd(Token, NextBefore, NextAfter);
  }
  virtual void ParseExpressionEnd(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter) {
    FInput.ParseExpressionEnd(Tokens, NextBefore, NextAfter);
  }
  EParserToken Tok() const { return FInput.Tok(); }
  std::string TokString() const { return FInput.TokString(); }

  // ---- state snapshots
  virtual std::unique_ptr<TCompilerState> GetState() { return FInput.GetState(); }
  virtual void SetState(TCompilerState& State) { FInput.SetState(State); }
  virtual void FreeState(std::unique_ptr<TCompilerState> State) { FInput.FreeState(std::move(State)); }
  // Sets the parsing context aside and makes ATokenizer (owned by the
  // compiler from then on) the only tokenizer; with ResetState also the
  // options, defines, conditionals and frame start afresh.  Nil when there
  // was nothing to save (importing, no pending script text).
  virtual TTempTokenizerState* GetTempTokenizerState(TZaroTokenizerBase* ATokenizer, bool ResetState);
  virtual TTempTokenizerState* GetTempTokenizerState(const std::string& AStr, const std::string& AFileName,
                                                     bool ResetState);
  // Restores the context State holds (nothing for nil); with DoFreeState
  // also releases the temporary tokenizer and frees State.
  virtual void ResetTokenizerState(TTempTokenizerState* State, bool DoFreeState);
  virtual void FreeTempTokenizerState(TTempTokenizerState* State);
  virtual void StartImporting();
  virtual void EndImporting();
  virtual bool GetImporting() const { return FImporting != nullptr; }
  virtual void SetImporting(bool Import);

  // ---- checks (over range_checks, at the current position)
  virtual TZaroTree_ExprBase* EnsureExpression(TZaroTree_ExprBase* Node);
  virtual TZaroTree_Base* EnsureTypeExpression(TZaroTree_Base* Node);

  // ---- parsers (filled in by the parser; here they raise)
  // Positions, when given, receives each name's position.
  virtual TStringArray ParseIdentifierList(bool FirstNext, std::vector<TDocPos>* Positions = nullptr);
  virtual TZaroTree_StatementList* ParseBlockList(bool StopAfterBeginEnd);
  virtual TZaroType_Method* ParseMethodHeader(std::string& Name, bool AddToScope);
  virtual TZaroTree_Method* ParseMethod(TForwardList* FuncForwards, bool IsExternal);
  virtual TZaroTree_Method* ParseMethod(TForwardList* FuncForwards, TZaroType_Method* FuncHeader,
                                        const std::string& FuncName, bool IsExternal);
  virtual TZaroTree_Method* ParseMethod(TForwardList* FuncForwards, TZaroType_Method* FuncHeader,
                                        const std::string& FuncName);
  virtual TZaroType* ParseType(TTypeForwards* TypeForwards, bool AddToStackOwner, bool ScopedEnums);
  virtual void ParseTypeBlock();
  virtual void ParseLabelBlock();
  virtual TZaroTree_VarList* ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd);
  virtual bool ParseUsesBlock();
  // Expressions and statements (through Parser()).
  virtual TZaroTree_ExprBase* ParseExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold);
  virtual TZaroTree_Base* ParseTypeExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold);
  virtual TZaroTree_Base* ParseStatement(bool FirstNext, const EParserTokenSet& ExprEnd);
  virtual TZaroTree_StatementList* ParseStatementList();
  virtual TZaroTree_StatementList* ParseBeginEnd(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Case* ParseCase(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_For* ParseFor(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_If* ParseIf(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Repeat* ParseRepeat(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Try* ParseTry(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_While* ParseWhile(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_With* ParseWith(const EParserTokenSet& ExprEnd);
  // The compiler's expression and statement parser.
  TCompilerParser& Parser() { return FParser; }

  // ---- lookup
  using TZaroCompilerBase::GetDeclaration;
  using TZaroCompilerBase::HasDeclaration;
  TZaroDeclaration* GetDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                   bool CheckWith) override;
  bool HasDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly, bool CheckWith) override;
  bool HasDeclaration(const TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo, bool LocalOnly,
                      bool CheckWith) override;
  // The declaration, never a with member: for one, the constant its type
  // holds under that name, or nil.
  virtual TZaroDeclaration* GetDeclarationNoWith(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly);
  virtual TZaroDeclaration* GetDeclarationNoWith(std::string_view AName, bool LocalOnly);
  // A new expression node for the name (owned by the caller), or nil.
  virtual TZaroTree_ExprBase* GetExpression(std::string_view AName, TZaroStackInfo* AStackInfo, const TDocPos* Pos,
                                            bool LocalOnly);
  virtual TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly);
  // AName is an internal-method name (compared without case).
  bool IsInternalMethod(std::string_view AName) const;
  // The maker registered for an internal-method name; nil for none.
  TInternalMethodMaker InternalMethodMaker(std::string_view AName) const;
  // A unit namespace: a new TNamespaceRec (owned by the compiler) over a new
  // unit type, declared as the constant global AUnitName.
  TNamespaceRec* AddNamespace(std::string_view AUnitName);

  // ---- host registration
  using TZaroCompilerBase::AddLocalDecl;
  TZaroDeclaration* AddLocalDecl(TZaroDeclaration* Decl, TZaroStackInfo* AStackInfo) override;
  virtual TZaroVar* AddLocalVar(TZaroType* AVar, std::string_view Name);
  // 1: names, checks and declares AVar as a global variable.
  virtual TZaroGlobalVar* AddGlobalVar(TZaroGlobalVar* AVar, std::string_view AName);
  // 2: from text: a variable of the script type Typ, initialised from the
  // script expression Value when it is not empty.
  virtual TZaroGlobalVar* AddGlobalVar(const std::string& Typ, const std::string& Value, const std::string& AName);
  // 3, 4: form 2 with the type's name (or text form when unnamed).
  virtual TZaroGlobalVar* AddGlobalVar(TZaroType* Typ, const std::string& AName, const std::string& Value);
  virtual TZaroGlobalVar* AddGlobalVar(EZaroBaseType Typ, const std::string& AName, const std::string& Value);
  // 5: a variable of the script type Typ over the host memory at Value.
  virtual TZaroGlobalVar* AddGlobalVar(const std::string& Typ, void* Value, const std::string& AName);
  // 6, 7: the same with a type object.
  virtual TZaroGlobalVar* AddGlobalVar(TZaroType* Typ, void* Value, const std::string& AName);
  virtual TZaroGlobalVar* AddGlobalVar(EZaroBaseType Typ, void* Value, const std::string& AName);
  // 8 to 20: a new variable of the matching base type owning a copy.
  TZaroGlobalVar* AddGlobalVar(int32_t Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(uint32_t Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(int64_t Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(uint64_t Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(long double Value, const std::string& AName);
  // LongBool (the Pascal Boolean of 4 bytes: 0 or 1 here).
  TZaroGlobalVar* AddGlobalVarLongBool(bool Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVarShortString(std::string_view Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVarAnsiString(std::string_view Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(std::u16string_view Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(char Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(char16_t Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVar(const Variant& Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalVarPointer(void* Value, const std::string& AName);

  virtual TZaroType* AddGlobalType(TZaroType* Typ, std::string_view AName, bool ACopy);
  virtual TZaroType* AddGlobalType(const std::string& Str, const std::string& AName);

  TZaroGlobalVar* AddGlobalFunction(const std::string& AHeader, void* Value);
  TZaroGlobalVar* AddGlobalProcedure(const std::string& AHeader, void* Value);
  // While the methods of a host type are registered on the first search for
  // their name (host/chains.cpp), that type: its methods stand as if
  // registered with it, so a routine the script has declared since for an
  // ancestor of the type (Pointer.Store) is not one they overload or meet.
  const TZaroType* LateMethodsOf = nullptr;
  virtual TZaroGlobalVar* AddGlobalFunc(const std::string& AHeader, void* Value);
  virtual TZaroTree_Method* AddGlobalFunc(TZaroType_Method* AHeader, const std::string& AName,
                                          const std::string& Body);
  virtual TZaroGlobalVar* AddGlobalFunc(std::span<TZaroType* const> AParams,
                                        std::span<const EZaroParameterType> AParTypes,
                                        std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes, void* Value,
                                        const std::string& AName);
  TZaroGlobalVar* AddGlobalFunc(std::span<TZaroType* const> AParams, std::span<const EZaroParameterType> AParTypes,
                                std::span<TZaroGlobalVar* const> AParDefaults, void* Value, const std::string& AName);

  virtual TZaroGlobalVar* AddGlobalMethod(TZaroGlobalVar* AFunc, const TMethod& Value, bool FreeFunc);
  virtual TZaroGlobalVar* AddGlobalMethod(const std::string& AHeader, const TMethod& Value);
  TZaroGlobalVar* AddGlobalMethod(const std::string& AHeader, void* AMethod, void* ASelf);
  virtual TZaroGlobalVar* AddGlobalMethod(std::span<TZaroType* const> AParams,
                                          std::span<const EZaroParameterType> AParTypes,
                                          std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes,
                                          const TMethod& Value, const std::string& AName);
  TZaroGlobalVar* AddGlobalMethod(std::span<TZaroType* const> AParams, std::span<const EZaroParameterType> AParTypes,
                                  std::span<TZaroGlobalVar* const> AParDefaults, const TMethod& Value,
                                  const std::string& AName);

  virtual TZaroTree_Base* AddDelayedCode(const std::string& ACode, const std::string& AFileName,
                                         bool AfterCompilation, bool IsGlobal);

  // ---- run state and chain store
  TInitBool DoContinue() const { return FRunState.DoContinue(); }
  void SetDoContinue(TInitBool Value) { FRunState.SetDoContinue(Value); }
  TRunState& RunState() { return FRunState; }
  void SetChainFilename(std::string_view S) { FRunState.SetChainFilename(S); }
  const std::string& ChainFileName() const { return FRunState.ChainFileName(); }
  void ChainSet(std::string_view Name, int32_t Size, const void* Value) { FRunState.ChainSet(Name, Size, Value); }
  void* ChainGet(std::string_view Name) const { return FRunState.ChainGet(Name); }
  bool ChainVarExists(std::string_view Name) const { return FRunState.ChainVarExists(Name); }
  void ChainRelease(std::string_view Name) { FRunState.ChainRelease(Name); }
  void ChainClear() { FRunState.ChainClear(); }
  void LoadChainArray(TChainArr& InArr) { FRunState.LoadChainArray(InArr); }
  void SaveChainArray(TChainArr& InArr) { FRunState.SaveChainArray(InArr); }

  // ---- trees
  TZaroTree_Base* Tree() const { return FTree; }
  TZaroTree_DelayedStatementList* DelayedTree() const { return FDelayedTree; }
  // Emits a long main block while it is parsed (its threshold can be set).
  TMainStream& MainStream() { return FMainStream; }
  // The method tree of a routine variable, nil for none.
  TZaroTree_Method* TreeMethod(const TZaroGlobalVar* AMethod) const;

  // ---- host events and lists
  TZaroHandleExternal OnHandleExternal;
  TZaroHandleUses OnHandleUses;
  TCompilerHandleDirective& OnHandleDirective() { return FInput.Directives.OnHandleDirective; }
  TZaroFindFile& OnFindFile() { return FInput.Directives.OnFindFile; }
  TAfterParsing AfterParsing;

  bool FreeTree = true;
  std::vector<std::string> LoadedUnits;
  // Freed by the compiler.
  std::vector<THostObjectRec*> HostObjects;
  std::vector<TNamespaceRec*> Namespaces;
  // Native library handles the host loaded for this run (closed by the
  // destructor through OnUnloadLibrary when set).
  std::vector<int64_t> DllHandles;
  std::function<void(int64_t Handle)> OnUnloadLibrary;

 protected:
  // The parser entry point stubs raise this.
  [[noreturn]] static void NotAvailable(const char* AName);
  // Runs Parse over AText installed as a temporary tokenizer named
  // AFileName (base state), then restores the parsing context, also on
  // error.
  void WithTempText(const std::string& AText, const std::string& AFileName, const std::function<void()>& Parse);
  // The global hints about global variables never used.
  void GiveGlobalHints();

 private:
  void ResetDefinesFromBase();
  void FreeTrees();

  TDocPos __tmp;
  int32_t FTypeID = 0;
  TParserInput FInput;
  TCompilerParser FParser;
  TRunState FRunState;
  // Routine bodies by the routine's variable (hashed: one entry per routine).
  std::unordered_map<const TZaroGlobalVar*, TZaroTree_Method*> FTreeMethodMap;
  // The members a set of overloads of an inner scope holds for an outer
  // set's: copies that share the outer routines' values, which an override
  // there replaces in the set instead of compiling into.
  std::unordered_set<const TZaroGlobalVar*> FOuterOverloadCopies;
  // What a forward declaration said, by the routine variable its forward
  // list holds (a member of a set of overloads has no name of its own, and
  // an override in place is its parent's variable): its name and header
  // for the message when it stays unresolved, and for an override the
  // parent's routine that its body reaches as `inherited`.
  struct TForwardDecl {
    std::string Name;
    TDocPos Pos;
    TZaroGlobalVar* Inherited = nullptr;
    TZaroType_Method* Parent = nullptr;
  };
  std::unordered_map<const TZaroGlobalVar*, TForwardDecl> FForwardDecls;
  // The frames that have nested routines (SetsResultFirst), as found for a
  // map of FNestingFramesFor routines.
  std::unordered_set<const TZaroStackInfo*> FNestingFrames;
  std::size_t FNestingFramesFor = SIZE_MAX;
  TZaroTree_Base* FTree = nullptr;
  TZaroTree_DelayedStatementList* FDelayedTree = nullptr;
  TMainStream FMainStream{this};
  TTempTokenizerState* FImporting = nullptr;
};

// The registration helpers of the class bindings.
class TZaroCompilerHelper : public TZaroCompiler {
 public:
  using TZaroCompiler::TZaroCompiler;
  // A distinct type with Parent's layout.
  virtual void AddClass(const std::string& Name, const std::string& Parent);
  // The property accessors Obj.get<Item> and Obj.set<Item> (with Arr, both
  // take a first parameter Index of type ArrType).
  virtual void AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ, void* Read,
                           void* Write, bool Arr, const std::string& ArrType);
  // The header texts AddClassVar registers (empty for a nil address).
  static std::string ClassVarGetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                          bool Arr, const std::string& ArrType);
  static std::string ClassVarSetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                          bool Arr, const std::string& ArrType);
};

}  // namespace vantrel
