// Compiler directives and conditional compilation: option switches, defines
// and macros, includes, conditional sections, messages, and the process
// directives.  The handler is installed as the directive callback of every
// tokenizer the compiler reads; it reaches the compiler through the small
// host interface below, so that it can be tested on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/tokenizer.h"
#include "engine/base/types.h"

namespace vantrel {

class TZaroCompiler;

// One open conditional section: whether its tokens are compiled (already
// combined with the sections around it) and where it was opened.
struct TZaroConditional {
  bool Eval = false;
  TDocPos Pos;
};

// A define list: entries of a name and a value (empty for most), names
// compared without regard to ASCII case, in the order they were added.
class TDefineList {
 public:
  bool Has(std::string_view Name) const { return IndexOf(Name) >= 0; }
  // The value of Name, or null when it is not defined.
  const std::string* Value(std::string_view Name) const;
  // Defines Name with Value, replacing an earlier value.
  void Set(std::string_view Name, std::string_view Value);
  // Defines Name with the empty value unless it is defined already.
  void Add(std::string_view Name);
  void Remove(std::string_view Name);
  void Clear() { FItems.clear(); }
  std::size_t Count() const { return FItems.size(); }
  // "NAME=VALUE", one entry a line.
  std::string Text() const;
  const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }

 private:
  std::ptrdiff_t IndexOf(std::string_view Name) const;
  std::vector<std::pair<std::string, std::string>> FItems;
};

using TConditionals = std::vector<TZaroConditional>;

// What the directive handler needs of the compiler that owns it.
class IZaroDirectiveHost {
 public:
  virtual ~IZaroDirectiveHost() = default;
  // The compiler handed to the host events as Sender (may be null).
  virtual TZaroCompiler* DirectiveSender() { return nullptr; }
  // The compiler's current position (the current tokenizer's).
  virtual TDocPos DirectiveCompilerPos() = 0;
  // The current options and record alignment; directives change them.
  virtual ECompilerOptionsSet& DirectiveOptions() = 0;
  virtual uint8_t& DirectivePackRecords() = 0;
  virtual void DirectiveSetHasHintDefine(bool Value) = 0;
  // Whether Name is declared in the current scope chain or globally.
  virtual bool DirectiveHasDeclaration(const std::string& Name) = 0;
  // The tokenizer stack: the current index (-1 for none) and the slot at
  // Index (null for an empty slot or an index outside the stack).
  virtual int32_t DirectiveTokenizerIndex() = 0;
  virtual TZaroTokenizerBase* DirectiveTokenizerAt(int32_t Index) = 0;
  // Makes ATokenizer current above the current one; the compiler owns it
  // from then on (also when it was found in the slot above the current one).
  virtual void DirectivePushTokenizer(TZaroTokenizerBase* ATokenizer) = 0;
};

// The host's first look at every directive: true when it dealt with it.
using TCompilerHandleDirective = std::function<bool(TZaroCompiler* Sender, const std::string& Directive,
                                                        const std::string& Argument, bool InPeek, bool InIgnore)>;
// Supplies an include file: may change FileName and may return a tokenizer
// (owned by the compiler from then on) or null.
using TZaroFindFile = std::function<TZaroTokenizerBase*(TZaroCompiler* Sender, std::string& FileName)>;

// A snapshot of the directive state that a look-ahead may change: shares
// the lists with the live state until one side changes them.
struct TDirectiveState {
  std::shared_ptr<const TDefineList> Defines;
  std::shared_ptr<const TConditionals> Conditionals;
};

// The fifteen option switches, in the order of the option summary.
struct TOptionSwitch {
  char Letter;
  std::string_view Word;
  ECompilerOption Option;
  std::string_view DefineWord;
  bool InSummary;  // listed by showopts
};
std::span<const TOptionSwitch> OptionSwitches();

// Open includes and macros at most; one more raises "Too many nested
// includes or macros".
inline constexpr int32_t kMaxNestedTokenizers = 64;

class TDirectives {
 public:
  explicit TDirectives(IZaroDirectiveHost& Host);
  TDirectives(const TDirectives&) = delete;
  TDirectives& operator=(const TDirectives&) = delete;

  // Makes this handler the directive callback of ATokenizer (both hooks).
  void Install(TZaroTokenizerBase* ATokenizer);

  // The tokenizer callback: true when the directive was dealt with (also
  // when it was skipped in a false branch); false for an unknown one.
  bool HandleDirective(TZaroTokenizerBase* Sender, const std::string& Directive, const std::string& Argument);

  // --- conditionals
  void PushConditional(bool AEval, const TDocPos& ADocPos);
  // Raises "Found conditional without matching opening statement" at the
  // compiler's position when none is open.
  TDocPos PopConditional();
  bool InIgnore() const { return !FConditionals->empty() && !FConditionals->back().Eval; }
  std::size_t ConditionalCount() const { return FConditionals->size(); }
  // Raises "Conditional statement not properly closed" at the opening of a
  // section still open.
  void CheckAfterCompile() const;

  // --- defines
  bool HasDefine(std::string_view Def) const;
  // Opt trimmed and lower-cased: "r+", "$r-", ...
  bool HasOption(std::string_view Opt) const;
  // Base list (an existing entry gets the empty value): active from the
  // next Reset.
  void AddBaseDefine(std::string_view Define) {
    FBaseDefines.Set(Define, "");
    FBaseSnapshot.reset();
  }
  void SetBaseDefines(const TDefineList& Defines) {
    FBaseDefines = Defines;
    FBaseSnapshot.reset();
  }
  const TDefineList& BaseDefines() const { return FBaseDefines; }
  const TDefineList& Defines() const { return *FDefines; }
  TDefineList& MutableDefines();
  const std::vector<std::string>& Includes() const { return FIncludes; }

  // Active defines from the base list, no conditionals, no includes.
  void Reset();
  TDirectiveState GetState() const { return {FDefines, FConditionals}; }
  // The base list and no conditionals, as lists kept here and shared by
  // every fresh state until a directive changes them (MutableDefines and
  // MutableConditionals copy a shared list first).
  TDirectiveState FreshState();
  void SetState(const TDirectiveState& State);

  // A file name for an include, searched beside the files on the tokenizer
  // stack and then in the working directory; empty when not found.
  std::string FindFile(const std::string& AFileName);

  // --- host events and process hooks
  TCompilerHandleDirective OnHandleDirective;
  TZaroFindFile OnFindFile;
  // Where "u", "note", "info" and "showopts" write (standard output when
  // null).
  std::ostream* Output = nullptr;
  // "stop": ends the process (default: flush standard output, exit 0).
  std::function<void()> OnStop;
  // "wait": waits for one key (default: one key in raw mode from a
  // terminal; nothing when standard input is not a terminal).
  std::function<void()> OnWait;

  // The option summary line of "showopts", without the line end.
  std::string OptionSummary() const;

 private:
  using TAction = void (TDirectives::*)(TZaroTokenizerBase* Sender, const std::string& Argument);
  struct TDirectiveEntry;
  static std::span<const TDirectiveEntry> Table();

  void Opener(TZaroTokenizerBase* Sender, bool Test);
  void DoIfDef(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIfNDef(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIfDecl(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIfNDecl(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIfOpt(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIfNOpt(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoElse(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoEndIf(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoDefine(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoUndef(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoMacro(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoI(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoInclude(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoIncludeOnce(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoAlign(TZaroTokenizerBase* Sender, const std::string& Argument);
  template <uint8_t N>
  void DoAlignN(TZaroTokenizerBase*, const std::string&) {
    FHost.DirectivePackRecords() = N;
  }
  void DoNothing(TZaroTokenizerBase*, const std::string&) {}
  void DoStop(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoU(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoNote(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoInfo(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoWait(TZaroTokenizerBase* Sender, const std::string& Argument);
  void DoShowOpts(TZaroTokenizerBase* Sender, const std::string& Argument);

  void SetOption(ECompilerOption Option, std::string_view Argument);
  void Include(TZaroTokenizerBase* Sender, const std::string& Argument, bool Once);
  void PushText(TZaroTokenizerBase* Sender, std::string Text, std::string_view FileName);
  void CheckDepth(TZaroTokenizerBase* Sender);
  TConditionals& MutableConditionals();
  std::ostream& Out();
  // The position of the directive being handled (its opening brace).
  TDocPos DirectivePos(TZaroTokenizerBase* Sender) const;

  IZaroDirectiveHost& FHost;
  TDefineList FBaseDefines;
  std::shared_ptr<TDefineList> FBaseSnapshot;  // made again after a change of FBaseDefines
  std::shared_ptr<TConditionals> FNoConditionals;
  std::shared_ptr<TDefineList> FDefines;
  std::shared_ptr<TConditionals> FConditionals;
  std::vector<std::string> FIncludes;
  TDocPos FDirectivePos;
  const TZaroTokenizerBase* FDirectiveTokenizer = nullptr;
};

}  // namespace vantrel
