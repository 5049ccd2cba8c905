/*
 * Supplies the parsers with significant tokens from a stack of tokenizers, with the main text in
 * slot 0 and includes and macro texts above it. Next reads from the slot that FTokenizer points
 * at, skips junk and ignored text, and goes on in the slot below when a text runs out. Peek and
 * IsNext look ahead by taking a snapshot, switching the tokenizers to peek mode, calling Next and
 * then restoring or keeping the new position. Slots and snapshots share tokenizers through the
 * lock count in Tag, so each snapshot from GetState must go back through FreeState.
 */
#include "engine/compiler/parser_input.h"

#include "engine/base/exceptions.h"

namespace vantrel {

namespace {

bool IsJunk(EParserToken Tok) {
  return Tok == tk_Comment || Tok == tk_Directive || Tok == tk_WhiteSpace || Tok == tk_NewLine;
}

}  // namespace

TParserInput::TParserInput(ECompilerOptionsSet& Options, uint8_t& PackRecords, bool& HasHintDefine)
    : Directives(*this), FOptions(Options), FPackRecords(PackRecords), FHasHintDefine(HasHintDefine) {}

// Slot 0 is released only when FreeTokenizer is set; otherwise its tokenizer stays with whoever
// supplied it.
TParserInput::~TParserInput() {
  for (std::size_t i = FTokenizers.size(); i-- > 0;)
    if (i > 0 || FreeTokenizer) ReleaseSlot(i);
}

TZaroTokenizerBase* TParserInput::IncTokenizerLock(TZaroTokenizerBase* ATokenizer) {
  if (ATokenizer) ++ATokenizer->Tag;
  return ATokenizer;
}

// Tag counts the holders beyond the first. With Tag 0 for a slot alone, a snapshot raises it to 1,
// freeing the snapshot brings it back to 0, and releasing the slot gives -1, which deletes the
// tokenizer.
void TParserInput::DecTokenizerLock(TZaroTokenizerBase*& ATokenizer, bool DoFree) {
  if (ATokenizer == nullptr) return;
  if (--ATokenizer->Tag < 0 && DoFree) {
    delete ATokenizer;
    ATokenizer = nullptr;
  }
}

void TParserInput::ReleaseSlot(std::size_t Slot) {
  TZaroTokenizerBase* t = FTokenizers[Slot];
  FTokenizers[Slot] = nullptr;
  DecTokenizerLock(t, true);
}

// Replaces the tokenizer in the current slot, using slot 0 if none is selected. Setting the same
// tokenizer again only reinstalls the directives and resets it, without releasing it.
void TParserInput::SetTokenizer(TZaroTokenizerBase* ATokenizer) {
  if (FTokenizer >= 0 && FTokenizer < SlotCount()) {
    TZaroTokenizerBase* old = FTokenizers[static_cast<std::size_t>(FTokenizer)];
    if (old != nullptr && old != ATokenizer && (FreeTokenizer || FTokenizer > 0))
      ReleaseSlot(static_cast<std::size_t>(FTokenizer));
  }
  if (FTokenizer < 0) FTokenizer = 0;
  if (SlotCount() < FTokenizer + 1) FTokenizers.resize(static_cast<std::size_t>(FTokenizer) + 1, nullptr);
  FTokenizers[static_cast<std::size_t>(FTokenizer)] = ATokenizer;
  if (ATokenizer != nullptr) {
    Directives.Install(ATokenizer);
    ATokenizer->Reset(false);
  }
}

void TParserInput::PushTokenizer(TZaroTokenizerBase* ATokenizer) {
  TZaroTokenizerBase* cur = GetTokenizer();
  bool peek = cur != nullptr && cur->InPeek();
  ++FTokenizer;
  SetTokenizer(ATokenizer);
  // A text opened during a look-ahead must be in peek mode as well, or Next would pop it at its
  // end instead of only stepping down.
  if (peek && ATokenizer != nullptr) {
    TTokenizerState s = ATokenizer->getState();
    s.InPeek = true;
    ATokenizer->setState(s);
  }
}

void TParserInput::PopTokenizer() {
  TZaroTokenizerBase* cur = GetTokenizer();
  EParserToken last = cur ? cur->LastTok() : tk_NULL;
  // The slot is emptied before the index moves, since SetTokenizer works on the current slot. The
  // last token is then carried down, so LastTok still answers correctly after the text has ended.
  SetTokenizer(nullptr);
  --FTokenizer;
  if (TZaroTokenizerBase* below = GetTokenizer()) {
    TTokenizerState s = below->getState();
    s.LastTok = last;
    below->setState(s);
  }
}

void TParserInput::SetTokenizersPeek(bool Peek) {
  // Each slot is switched, not just the current one, because a look-ahead can run on into the
  // slots below.
  for (TZaroTokenizerBase* t : FTokenizers) {
    if (t == nullptr) continue;
    TTokenizerState s = t->getState();
    s.InPeek = Peek;
    t->setState(s);
  }
}

void TParserInput::ResetStack() {
  // Starts from the highest slot rather than the current one, as a look-ahead may have left
  // tokenizers above the index.
  FTokenizer = SlotCount() - 1;
  while (FTokenizer > 0) PopTokenizer();
  if (FTokenizer == 0 && FTokenizers[0] != nullptr) FTokenizers[0]->Reset(false);
}

void TParserInput::SetTokenizerIndex(int32_t Index) {
  if (Index >= 0 && SlotCount() < Index + 1) FTokenizers.resize(static_cast<std::size_t>(Index) + 1, nullptr);
  FTokenizer = Index < 0 ? -1 : Index;
}

// Swaps the pointer without touching locks, so responsibility for the returned tokenizer passes to
// the caller. A negative index stores nothing and hands the argument back.
TZaroTokenizerBase* TParserInput::ExchangeSlot(int32_t Index, TZaroTokenizerBase* ATokenizer) {
  if (Index < 0) return ATokenizer;
  if (SlotCount() < Index + 1) FTokenizers.resize(static_cast<std::size_t>(Index) + 1, nullptr);
  TZaroTokenizerBase* old = FTokenizers[static_cast<std::size_t>(Index)];
  FTokenizers[static_cast<std::size_t>(Index)] = ATokenizer;
  return old;
}

TDocPos TParserInput::GetDocPos() const {
  TZaroTokenizerBase* t = GetTokenizer();
  return t ? t->GetDocPos() : TDocPos();
}

EParserToken TParserInput::Tok() const {
  TZaroTokenizerBase* t = GetTokenizer();
  return t ? t->Tok() : tk_NULL;
}

std::string TParserInput::TokString() const {
  TZaroTokenizerBase* t = GetTokenizer();
  return t ? t->GetTokString() : std::string();
}

// --- snapshots

void TParserInput::FillState(TCompilerState& S) {
  S.Tokenizer = FTokenizer;
  S.Tokenizers.clear();
  S.TokStates.clear();
  S.Tokenizers.reserve(FTokenizers.size());
  S.TokStates.reserve(FTokenizers.size());
  for (TZaroTokenizerBase* t : FTokenizers) {
    // The lock keeps a tokenizer alive for the restore even if its slot is released meanwhile.
    // Empty slots are recorded too, so that both lists match the slot numbers.
    S.Tokenizers.push_back(IncTokenizerLock(t));
    S.TokStates.push_back(t ? std::optional<TTokenizerState>(t->getState()) : std::nullopt);
  }
  S.Options = FOptions;
  S.Options_PackRecords = FPackRecords;
  S.Directives = Directives.GetState();
}

std::unique_ptr<TCompilerState> TParserInput::GetState() {
  std::unique_ptr<TCompilerState> s;
  if (FSpareStates.empty()) {
    s = std::make_unique<TCompilerState>();
  } else {
    s = std::move(FSpareStates.back());
    FSpareStates.pop_back();
  }
  FillState(*s);
  return s;
}

void TParserInput::SetState(TCompilerState& State) {
  FTokenizer = State.Tokenizer;
  if (FTokenizers.size() < State.Tokenizers.size()) FTokenizers.resize(State.Tokenizers.size(), nullptr);
  for (std::size_t i = 0; i < State.Tokenizers.size(); ++i) {
    TZaroTokenizerBase* saved = State.Tokenizers[i];
    if (saved != nullptr && State.TokStates[i]) saved->setState(*State.TokStates[i]);
    // The slot takes a lock of its own and the snapshot keeps its lock, so the snapshot must still
    // be freed afterwards. Slots above the saved count are left alone; a later push into them
    // releases what they hold.
    if (FTokenizers[i] != saved) {
      if (FTokenizers[i] != nullptr) ReleaseSlot(i);
      FTokenizers[i] = IncTokenizerLock(saved);
    }
  }
  FOptions = State.Options;
  FPackRecords = State.Options_PackRecords;
  Directives.SetState(State.Directives);
}

void TParserInput::FreeState(std::unique_ptr<TCompilerState> State) {
  if (!State) return;
  for (TZaroTokenizerBase*& t : State->Tokenizers) DecTokenizerLock(t, true);
  State->Tokenizers.clear();
  State->TokStates.clear();
  State->Directives = TDirectiveState{};
  // Snapshots nest only a few deep (a look-ahead inside a registration).
  if (FSpareStates.size() < 8) FSpareStates.push_back(std::move(State));
}

// --- token access

EParserToken TParserInput::Next() {
  TZaroTokenizerBase* t = GetTokenizer();
  if (t == nullptr) return tk_NULL;
  // Taken before reading, so that LastTok becomes the previous significant token and not a skipped
  // comment or line break.
  EParserToken remembered = t->Tok();
  EParserToken tok;
  for (;;) {
    // A directive may have pushed an include or a macro text.
    t = GetTokenizer();
    if (t == nullptr) return tk_NULL;
    // Blanks and line breaks are junk in every state and never change the
    // tokenizer.
    tok = t->NextNonBlank();
    // An exhausted include or macro: go on below it.  Outside a look-ahead
    // it is popped; during one only the index steps down, so a restore finds
    // it again.  Several may end at the same place.
    while (tok == tk_NULL && FTokenizer > 0) {
      if (t->InPeek())
        --FTokenizer;
      else
        PopTokenizer();
      t = GetTokenizer();
      if (t == nullptr) return tk_NULL;
      // This plain Next may return a blank or a line break; the junk test below then sends the
      // loop round again.
      tok = t->Next();
    }
    if (tok == tk_NULL || !(IsJunk(tok) || Directives.InIgnore())) break;
  }
  t->SetLastTok(remembered);
  return tok;
}

// Steps onto the next token only if it is in Tokens; otherwise the position is unchanged, though
// Token still tells what was found.
bool TParserInput::IsNext(const EParserTokenSet& Tokens, EParserToken& Token) {
  std::unique_ptr<TCompilerState> saved = GetState();
  SetTokenizersPeek(true);
  bool result = false;
  try {
    Token = Next();
    result = Tokens.Contains(Token);
  } catch (...) {
    SetState(*saved);
    FreeState(std::move(saved));
    throw;
  }
  // On a match the look-ahead position is kept, so only peek mode has to be cleared. Otherwise
  // SetState brings back the saved flags along with the positions.
  if (result) {
    FreeState(std::move(saved));
    SetTokenizersPeek(false);
  } else {
    SetState(*saved);
    FreeState(std::move(saved));
  }
  return result;
}

bool TParserInput::IsNext(const EParserTokenSet& Tokens) {
  EParserToken tok;
  return IsNext(Tokens, tok);
}

EParserToken TParserInput::Peek() {
  std::unique_ptr<TCompilerState> saved = GetState();
  SetTokenizersPeek(true);
  EParserToken tok;
  try {
    tok = Next();
  } catch (...) {
    SetState(*saved);
    FreeState(std::move(saved));
    throw;
  }
  SetState(*saved);
  FreeState(std::move(saved));
  return tok;
}

// Returns the token that was checked, not the one NextAfter moves to. With both flags set it steps
// onto the token, checks it and steps past it.
EParserToken TParserInput::Expect(EParserToken Token, bool NextBefore, bool NextAfter) {
  if (NextBefore) Next();
  EParserToken tok = Tok();
  if (tok != Token)
    ZaroExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {TokString(), ZaroTokenToString(Token)},
                     GetDocPos());
  if (NextAfter) Next();
  return tok;
}

EParserToken TParserInput::Expect(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter) {
  if (NextBefore) Next();
  EParserToken tok = Tok();
  if (!Tokens.Contains(tok)) ZaroExceptionFmt("Found unexpected token \"%s\"", {ZaroTokenToString(tok)}, GetDocPos());
  if (NextAfter) Next();
  return tok;
}

void TParserInput::ParseExpressionEnd(EParserToken Token, bool NextBefore, bool NextAfter) {
  if (FOptions.Contains(lcoLooseSemicolon))
    ParseExpressionEnd(EParserTokenSet{Token}, NextBefore, NextAfter);
  else
    Expect(Token, NextBefore, NextAfter);
}

void TParserInput::ParseExpressionEnd(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter) {
  if (!FOptions.Contains(lcoLooseSemicolon)) {
    Expect(Tokens, NextBefore, NextAfter);
    return;
  }
  // With loose semicolons a missing terminator raises no error: IsNext moves only if one follows,
  // and the step after it is taken only when the current token is one.
  if (NextBefore) IsNext(Tokens);
  if (NextAfter && Tokens.Contains(Tok())) Next();
}

}  // namespace vantrel
