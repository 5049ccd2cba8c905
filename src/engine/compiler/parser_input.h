// What the parser reads from: the stack of tokenizers (the script file, then
// includes and macro texts pushed above it), the directive handler they all
// report to, and the token access every parsing operation goes through:
// stepping over junk, include ends and false conditional sections, looking
// ahead without consuming, and demanding tokens with the engine's messages.
//
// Tokenizer lifetime: every tokenizer carries a lock count in its Tag (0
// when created).  A tokenizer stored in a slot holds no lock of its own:
// releasing it (DecTokenizerLock with DoFree) frees it unless a state
// snapshot still holds a lock on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/tokenizer.h"
#include "engine/compiler/directives.h"

namespace vantrel {

// A snapshot of the whole parsing state: the tokenizer stack with each
// tokenizer's own scanning state (each tokenizer holds one lock for the
// snapshot), the options and the directive state.
struct TCompilerState {
  int32_t Tokenizer = -1;
  std::vector<TZaroTokenizerBase*> Tokenizers;
  std::vector<std::optional<TTokenizerState>> TokStates;
  ECompilerOptionsSet Options;
  uint8_t Options_PackRecords = 0;
  TDirectiveState Directives;
};

class TParserInput : public IZaroDirectiveHost {
 public:
  // Options, PackRecords and HasHintDefine are the compiler's fields, which
  // directives change and snapshots save.
  TParserInput(ECompilerOptionsSet& Options, uint8_t& PackRecords, bool& HasHintDefine);
  ~TParserInput() override;
  TParserInput(const TParserInput&) = delete;
  TParserInput& operator=(const TParserInput&) = delete;

  // The tokenizer at index 0 is freed by this object.
  bool FreeTokenizer = false;
  // The compiler passed to host events, and its declaration test.
  TZaroCompiler* Sender = nullptr;
  std::function<bool(const std::string& Name)> OnHasDeclaration;

  TDirectives Directives;

  // --- lock counts
  static TZaroTokenizerBase* IncTokenizerLock(TZaroTokenizerBase* ATokenizer);
  static void DecTokenizerLock(TZaroTokenizerBase*& ATokenizer, bool DoFree);

  // --- the stack
  int32_t TokenizerIndex() const { return FTokenizer; }
  int32_t SlotCount() const { return static_cast<int32_t>(FTokenizers.size()); }
  TZaroTokenizerBase* TokenizerAt(int32_t Index) const {
    return Index >= 0 && Index < SlotCount() ? FTokenizers[static_cast<std::size_t>(Index)] : nullptr;
  }
  bool HasTokenizer() const { return FTokenizer >= 0; }
  bool HasMoreTokenizers() const { return FTokenizer > 0; }
  TZaroTokenizerBase* GetTokenizer() const { return TokenizerAt(FTokenizer); }
  // Stores ATokenizer in the current slot (index 0 when there is none),
  // releasing the one there (index 0 only under FreeTokenizer); installs
  // the directive handler and resets ATokenizer to its start.
  void SetTokenizer(TZaroTokenizerBase* ATokenizer);
  void PushTokenizer(TZaroTokenizerBase* ATokenizer);
  // Releases the current tokenizer and hands its last token to the one
  // beneath.
  void PopTokenizer();
  void SetTokenizersPeek(bool Peek);
  // Pops every pushed tokenizer and resets the one at index 0 to its start.
  void ResetStack();
  // Makes Index current (growing the stack to reach it) without touching
  // any slot.
  void SetTokenizerIndex(int32_t Index);
  // Stores ATokenizer in slot Index (growing the stack) and returns what
  // was there; no lock changes hands, nothing is released or installed.
  TZaroTokenizerBase* ExchangeSlot(int32_t Index, TZaroTokenizerBase* ATokenizer);
  // The current tokenizer's position, or the null position.
  TDocPos GetDocPos() const;

  // --- state snapshots (FreeState releases the snapshot's tokenizer locks
  // and keeps the object for the next GetState)
  std::unique_ptr<TCompilerState> GetState();
  void SetState(TCompilerState& State);
  void FreeState(std::unique_ptr<TCompilerState> State);

  // --- token access
  EParserToken Next();
  bool IsNext(const EParserTokenSet& Tokens, EParserToken& Token);
  bool IsNext(const EParserTokenSet& Tokens);
  EParserToken Peek();
  EParserToken Expect(EParserToken Token, bool NextBefore, bool NextAfter);
  EParserToken Expect(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter);
  void ParseExpressionEnd(EParserToken Token, bool NextBefore, bool NextAfter);
  void ParseExpressionEnd(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter);
  // The current token (tk_NULL without a tokenizer) and its text.
  EParserToken Tok() const;
  std::string TokString() const;
  // The current token's bytes without a copy (valid while the tokenizer
  // and its document stand).
  std::string_view TokView() const {
    TZaroTokenizerBase* t = GetTokenizer();
    return t ? t->GetTokView() : std::string_view();
  }

  // --- directive host
  TZaroCompiler* DirectiveSender() override { return Sender; }
  TDocPos DirectiveCompilerPos() override { return GetDocPos(); }
  ECompilerOptionsSet& DirectiveOptions() override { return FOptions; }
  uint8_t& DirectivePackRecords() override { return FPackRecords; }
  void DirectiveSetHasHintDefine(bool Value) override { FHasHintDefine = Value; }
  bool DirectiveHasDeclaration(const std::string& Name) override {
    return OnHasDeclaration ? OnHasDeclaration(Name) : false;
  }
  int32_t DirectiveTokenizerIndex() override { return FTokenizer; }
  TZaroTokenizerBase* DirectiveTokenizerAt(int32_t Index) override { return TokenizerAt(Index); }
  void DirectivePushTokenizer(TZaroTokenizerBase* ATokenizer) override { PushTokenizer(ATokenizer); }

 private:
  void ReleaseSlot(std::size_t Slot);
  void FillState(TCompilerState& State);
  // Snapshots given back by FreeState, whose vectors keep their room: a
  // look-ahead (IsNext, Peek) or a temporary tokenizer allocates nothing
  // once a few have run.
  std::vector<std::unique_ptr<TCompilerState>> FSpareStates;

  ECompilerOptionsSet& FOptions;
  uint8_t& FPackRecords;
  bool& FHasHintDefine;
  std::vector<TZaroTokenizerBase*> FTokenizers;
  int32_t FTokenizer = -1;
};

}  // namespace vantrel
