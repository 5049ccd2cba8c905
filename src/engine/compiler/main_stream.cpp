#include "engine/compiler/main_stream.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/stack_info.h"

namespace vantrel {

namespace {

// What the scan below makes of a byte: part of a word (letters, digits and
// the underscore), a possible directive opening ("{" and "("), or neither.
enum : uint8_t { kScanOther = 0, kScanWord = 1, kScanOpen = 2 };
constexpr auto kScanClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
      t[static_cast<std::size_t>(c)] = kScanWord;
    else if (c == '{' || c == '(')
      t[static_cast<std::size_t>(c)] = kScanOpen;
  }
  return t;
}();

char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// True when Text holds one of the words (whole, any letter case) or a
// directive opening anywhere, comments and strings included.  Runs once
// over the rest of a long main block, so bytes of no interest are passed in
// a tight loop, a word is skipped in one pass and compared only when its
// length is one of the words'.
bool MayDeclareOrDirect(std::string_view Text) {
  static constexpr std::string_view kWords[] = {"var", "const", "threadvar", "resourcestring", "label", "goto"};
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* const end = p + Text.size();
  while (p < end) {
    uint8_t k;
    while ((k = kScanClass[*p]) == kScanOther)
      if (++p == end) return false;
    if (k == kScanOpen) {
      if ((*p == '{' && end - p > 1 && p[1] == '$') || (*p == '(' && end - p > 2 && p[1] == '*' && p[2] == '$'))
        return true;
      ++p;
      continue;
    }
    const auto* const word = p;
    while (++p < end && kScanClass[*p] == kScanWord) {
    }
    const std::size_t len = static_cast<std::size_t>(p - word);
    if (len < 3 || (len > 5 && len != 9 && len != 14)) continue;
    for (std::string_view w : kWords) {
      if (w.size() != len) continue;
      bool same = true;
      for (std::size_t i = 0; i < len && same; ++i) same = Lower(static_cast<char>(word[i])) == w[i];
      if (same) return true;
    }
  }
  return false;
}

}  // namespace

void TMainStream::Arm(bool Allowed) {
  Disarm();
  FEmitted = 0;
  FArmed = Allowed && Threshold > 0;
  FTokenizer = FArmed ? FCompiler->GetTokenizer() : nullptr;
}

void TMainStream::Disarm() {
  FArmed = false;
  FStarted = false;
  FStopped = false;
  FTokenizer = nullptr;
  FOuter = nullptr;
  FOuterIndex = 0;
  FList = nullptr;
  FError = nullptr;
  FDelayedFrom = 0;
  FEmitDelayed.clear();
  FHints.clear();
  FOffset = -1;
  FLast = NULLRESVAR;
}

bool TMainStream::Accepts() const {
  return FArmed && !FStarted && FTokenizer != nullptr && FCompiler->GetTokenizer() == FTokenizer;
}

void TMainStream::SetOuter(TZaroTree_StatementList* AOuter) {
  FOuter = AOuter;
  FOuterIndex = AOuter != nullptr ? AOuter->Count() : 0;
}

bool TMainStream::RestMayStream() const {
  const auto* t = dynamic_cast<const TZaroTokenizerString*>(FCompiler->GetTokenizer());
  if (t == nullptr || t != FTokenizer) return false;
  const std::string& doc = t->Doc();
  const int32_t from = t->TokStart();
  if (from < 0 || static_cast<std::size_t>(from) > doc.size()) return false;
  return !MayDeclareOrDirect(std::string_view(doc).substr(static_cast<std::size_t>(from)));
}

TMainStream::TFingerprint TMainStream::Take() const {
  TZaroCompiler* c = FCompiler;
  TFingerprint f;
  f.TypeId = c->TypeIDCounter();
  f.Delayed = c->DelayedTree() != nullptr ? c->DelayedTree()->Count() : 0;
  f.Frame = c->StackInfo;
  if (c->StackInfo != nullptr) {
    f.FrameVars = c->StackInfo->GetVarCount();
    f.FrameDecls = c->StackInfo->GetCount();
  }
  f.CodeLen = c->Emitter()->CodeLen();
  f.Options = c->Options.Bits;
  f.PackRecords = c->Options_PackRecords;
  f.Tokenizer = c->GetTokenizer();
  return f;
}

template <typename F>
void TMainStream::Guarded(F&& Step) {
  // Hints of the emission wait for the point the two-phase compile gives
  // them, behind the parser's.
  struct THintSwap {
    TZaroCompiler* C;
    TZaroHint Saved;
    ~THintSwap() { C->OnHint = std::move(Saved); }
  } swap{FCompiler, std::move(FCompiler->OnHint)};
  if (swap.Saved)
    FCompiler->OnHint = [this](TZaroCompilerBase*, const std::string& Msg) { FHints.push_back(Msg); };
  else
    FCompiler->OnHint = nullptr;
  try {
    Step();
  } catch (...) {
    // The two-phase compile stops at this error once the parse is through;
    // the rest of the block is parsed (and kept) as usual.
    FError = std::current_exception();
  }
}

// The parser may declare globally, number types and add routines behind
// the program; it must not emit, touch the frame or change what the
// emission reads.
bool TMainStream::ParseStepKept(TFingerprint& Now) {
  Now = Take();
  const TFingerprint& now = Now;
  const TFingerprint& was = FAfterEmit;
  if (now.CodeLen != was.CodeLen || now.Frame != was.Frame || now.FrameVars != was.FrameVars ||
      now.FrameDecls != was.FrameDecls || now.Options != was.Options || now.PackRecords != was.PackRecords ||
      now.Tokenizer != was.Tokenizer)
    return false;
  // Delayed code added ahead of the program would belong before the code
  // already written.
  TZaroTree_DelayedStatementList* d = FCompiler->DelayedTree();
  for (int32_t i = was.Delayed; i < now.Delayed; ++i)
    if (static_cast<std::size_t>(i) < d->FlagCount() && !d->Delay(i)) return false;
  return true;
}

// The emission may write code, use frame temporaries and make what it
// needs on first use (constants, system routines: the declaration lists
// keep them by address, not by the order they were made; delayed routines,
// put back behind the parser's by Finish); once it numbers types or
// changes the frame or the options, the parser's later work would meet
// another state than in the two-phase compile, so the stream ends.
void TMainStream::CheckEmitStep(const TFingerprint& Before) {
  const TFingerprint now = Take();
  if (now.TypeId != Before.TypeId || now.Delayed < Before.Delayed || now.Frame != Before.Frame ||
      now.Options != Before.Options || now.PackRecords != Before.PackRecords || now.Tokenizer != Before.Tokenizer)
    FStopped = true;
  if (TZaroTree_DelayedStatementList* d = FCompiler->DelayedTree())
    for (int32_t i = Before.Delayed; i < now.Delayed && i < d->Count(); ++i) FEmitDelayed.push_back(d->Statement(i));
  FAfterEmit = now;
}

void TMainStream::Start(TZaroTree_StatementList* List) {
  FStarted = true;
  FList = List;
  const TFingerprint before = Take();
  FDelayedFrom = before.Delayed;
  Guarded([&] {
    int32_t offset = -1;
    if (TZaroTree_DelayedStatementList* d = FCompiler->DelayedTree()) d->Compile(offset, false, ldfAll).Spill(1);
    // The top-level list: the sections before the main block, then the
    // main block, whose operand the list's loop releases first.
    TResVar r = NULLRESVAR;
    FOffset = -1;
    for (int32_t i = 0; FOuter != nullptr && i < FOuterIndex && i < FOuter->Count(); ++i) {
      TZaroTree_Base* s = FOuter->Statement(i);
      if (s == nullptr) continue;
      r.Spill(1);
      s->CompileToTempVar(FOffset, r, 0);
    }
    r.Spill(1);
  });
  if (FError) return;
  CheckEmitStep(before);
  // Nothing happens between two statements here: the state after one
  // emission is the state before the next.
  while (!FStopped && !FError && List->Count() > 0) Emit(List->Statement(0), FAfterEmit);
}

void TMainStream::Emit(TZaroTree_Base* Statement, const TFingerprint& State) {
  const TFingerprint before = State;
  Guarded([&] {
    FLast.Spill(1);
    if (Statement != nullptr) Statement->CompileToTempVar(FOffset, FLast, 0);
  });
  if (FError) return;
  // The list forgets the statement as it goes.
  delete Statement;
  ++FEmitted;
  CheckEmitStep(before);
}

void TMainStream::StatementAdded(TZaroTree_StatementList* List) {
  if (FStopped || FError) return;
  if (!FStarted) {
    if (List->Count() < Threshold) return;
    if (!RestMayStream()) {
      FStopped = true;
      return;
    }
    FAfterEmit = Take();
    Start(List);
    return;
  }
  TFingerprint now;
  if (!ParseStepKept(now)) {
    FStopped = true;
    return;
  }
  Emit(List->Statement(List->Count() - 1), now);
}

void TMainStream::Finish() {
  if (FCompiler->OnHint)
    for (const std::string& m : FHints) FCompiler->OnHint(FCompiler, m);
  FHints.clear();
  if (FError) std::rethrow_exception(FError);
  if (TZaroTree_DelayedStatementList* d = FCompiler->DelayedTree(); d != nullptr && !FEmitDelayed.empty())
    d->MoveBehind(FDelayedFrom, FEmitDelayed);
  // What is left of the main block, then the top-level statements after it.
  for (int32_t i = 0; FList != nullptr && i < FList->Count(); ++i) {
    TZaroTree_Base* s = FList->Statement(i);
    if (s == nullptr) continue;
    FLast.Spill(1);
    s->CompileToTempVar(FOffset, FLast, 0);
  }
  TResVar r = FLast;
  FLast = NULLRESVAR;
  for (int32_t i = FOuterIndex + 1; FOuter != nullptr && i < FOuter->Count(); ++i) {
    TZaroTree_Base* s = FOuter->Statement(i);
    if (s == nullptr) continue;
    r.Spill(1);
    s->CompileToTempVar(FOffset, r, 0);
  }
  r.Spill(1);
}

}  // namespace vantrel
