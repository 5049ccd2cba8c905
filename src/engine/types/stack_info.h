// Frames and scopes.
//
// TZaroStackInfo is one scope of the compiler and the description of one
// variable-stack frame of the virtual machine: its declarations, its
// variables (named variables, parameters, temporaries, inherited
// variables; packed in add order without gaps), its open `with` entries and
// what the compiler base needs to open and close it in code.
//
// TZaroDeclStack hands every declaration to a managing declaration (a type
// whose members a method body sees); TZaroEmptyStack accepts nothing and
// stands, as the shared EMPTYSTACKINFO, for no frame at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/declarations.h"
#include "engine/base/list.h"
#include "engine/types/operands.h"
#include "engine/types/variables.h"

namespace vantrel {

class TZaroType;

// An open `with` entry: the operand of the with expression and its type.
struct TZaroWithDeclRec {
  TResVar* WithVar = nullptr;
  TZaroType* WithType = nullptr;
  friend bool operator==(const TZaroWithDeclRec&, const TZaroWithDeclRec&) = default;
};
inline constexpr TZaroWithDeclRec NULLWITHDECL{};

// What a frame returns when a name resolves through an open `with` entry.
// The caller that asked owns it.
class TZaroWithDeclaration : public TZaroDeclaration {
  VANTREL_ZARO_DECL_CLASS(TZaroWithDeclaration, TZaroDeclaration)

 public:
  explicit TZaroWithDeclaration(const TZaroWithDeclRec& AWithDeclRec)
      : TZaroDeclaration("", nullptr, nullptr), WithDeclRec(AWithDeclRec) {}
  TZaroWithDeclRec WithDeclRec;
};

// Names that no frame accepts, each between bars.
inline constexpr std::string_view ZARORESERVEDLOCALS = "|system|";

class TZaroStackInfo : public TZaroDeclarationList {
 public:
  TZaroStackInfo(bool AlwaysInitialize, bool ForceDisposal, TZaroStackInfo* AOwner, bool ManageVars);
  // Frees its variables (FreeVars) or detaches them, then the lists.  Never
  // touches the declarations it holds (it does not own them).
  ~TZaroStackInfo() override;

  // The frame's variables in add order (not sorted, no duplicates).
  TStackVarList* VarStack;
  // The open `with` entries, newest last.
  TZaroList<TZaroWithDeclRec>* WithStack;
  // The emitter's operand-stack depth and maximum saved on entry.
  int32_t OldStackPos = 0;
  int32_t OldMaxStack = 0;
  // The enclosing frame; nil for the outermost.
  TZaroStackInfo* Owner;
  bool FreeVars;
  // Code offset of the first placeholder written on entry; -1 until then.
  int32_t CodePos = -1;
  bool ForceInitialization;
  bool FullDisposal;

  // With FreeDecls: frees the TZaroVar declarations first.  Without, the
  // declarations are only forgotten (never read: some may be gone).
  void Clear() override;
  // Declares ADecl in the frame (not linking it back); raises
  // "Duplicate declaration "%s"" for a declaration already here, a name
  // found here, along the parents or in an open `with` type, and a
  // reserved name.
  int32_t addDeclaration(TZaroDeclaration* ADecl) override;

  virtual TZaroStackVar* GetVar(int32_t Index) const;
  virtual int32_t GetVarCount() const;
  virtual int64_t GetTotalSize() const;
  // Parameters and inherited variables / everything else.
  virtual int64_t GetTotalParamSize() const;
  virtual int64_t GetTotalNoParamSize() const;
  virtual bool GetInitialization() const;
  virtual bool GetFinalization() const;
  // The `with` entries first (newest first: a new TZaroWithDeclaration the
  // caller frees), then the list; several declarations of the name raise
  // "Duplicate declaration "%s"".
  virtual TZaroDeclaration* GetDeclaration(std::string_view AName, TInitBool CheckParent, bool CheckWith);
  // GetDeclaration with the name already folded and hashed (AName as
  // written, for the messages and the `with` scopes).
  TZaroDeclaration* GetDeclaration(std::string_view AName, const TFoldedName& Folded, TInitBool CheckParent,
                                   bool CheckWith);
  virtual bool HasDeclaration(std::string_view AName, TInitBool CheckParent, bool CheckWith);
  virtual bool HasDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent, bool CheckWith);
  // The first unlocked temporary of an equal type (else a new one), with
  // ALock added to its count; nil for a nil type.
  virtual TZaroStackTempVar* GetTempVar(TZaroType* AVarType, int32_t ALock);
  // Moves the variable onto VarStack, then declares it.  A variable refused
  // as a duplicate stays on VarStack.
  virtual TZaroStackVar* AddVar(TZaroStackVar* AStackVar);
  // An empty name makes a temporary.
  virtual TZaroStackVar* AddVar(TZaroType* AVarType, std::string_view AName);
  virtual TZaroStackVar* AddVar(EZaroParameterType AParType, TZaroType* AVarType, std::string_view AName,
                                bool AIgnoreUsed);
  virtual TZaroStackVar* AddSelfVar(EZaroParameterType AParType, TZaroType* AVarType);
  virtual TZaroStackVar* InheritVar(TZaroStackVar* AStackVar);
  // AStackVar itself when it lives here, else the inherited variable that
  // stands for it, else nil.
  virtual TZaroStackVar* GetInheritedVar(TZaroStackVar* AStackVar);
  // -1 (nothing added) when an equal entry is open.
  virtual int32_t AddWith(const TZaroWithDeclRec& AWith);
  // Removes the ACount newest entries.
  virtual void DelWith(int32_t ACount);

 protected:
  // Adds a variable made by an AddVar form: the variable is freed when it
  // was refused before joining VarStack.
  TZaroStackVar* AddNewVar(TZaroStackVar* AVar);
};

class TZaroDeclStack : public TZaroStackInfo {
 public:
  TZaroDeclStack(TZaroManagingDeclaration* AList, TZaroStackInfo* AOwner);

  // Not owned.
  TZaroManagingDeclaration* ManagingList;

  // The declaration joins ManagingList's members.
  int32_t addDeclaration(TZaroDeclaration* ADecl) override;
  using TZaroStackInfo::AddVar;
  // "It's impossible!".
  TZaroStackVar* AddVar(TZaroStackVar* AStackVar) override;
};

class TZaroEmptyStack : public TZaroStackInfo {
 public:
  TZaroEmptyStack() : TZaroStackInfo(true, false, nullptr, true) {}
  // Every addition raises "It's impossible!"; nothing is ever stored, so
  // the one shared instance stays read-only.
  int32_t addDeclaration(TZaroDeclaration* ADecl) override;
  using TZaroStackInfo::AddVar;
  TZaroStackVar* AddVar(TZaroStackVar* AStackVar) override;
  int32_t AddWith(const TZaroWithDeclRec& AWith) override;
};

// The shared empty frame; made by InitTypesUnit (engine/types/types_unit.h).
extern TZaroEmptyStack* EMPTYSTACKINFO;

}  // namespace vantrel
