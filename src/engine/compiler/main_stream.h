// Emission of the program's main block while it is parsed.
//
// A compile parses the whole file first and emits code afterwards, so a
// long main block would keep the syntax tree of every statement until the
// end.  Once the main block has grown past a threshold, the stream emits
// what the compile would have emitted before it (the delayed code ahead of
// the program, the top-level sections before `begin`) and from then on each
// statement as soon as it is parsed, then frees its tree.
//
// The code must come out as the two-phase compile writes it, which holds
// while emission and parsing leave each other's state alone: emission
// writes code and frame temporaries and makes what it needs on first use,
// the parser declares.  The stream
// starts only when the rest of the source cannot declare in the program's
// frame or change options (no var, const, label or goto word, no
// directive), and it compares a fingerprint of the compiler's state around
// each step: a parse step that emits, touches the frame or the options, or
// an emission that numbers types or changes the frame or the options, ends
// the stream.  The rest of the block is then emitted after the parse, as
// usual.  Delayed routines an emission adds go behind those the parser
// adds, where the two-phase compile puts them.  An error raised by
// emission is kept and raised where the two-phase compile would have met
// it, after a parse without error; hints given by emission are kept likewise
// and given there, behind the parser's.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "engine/compiler/parser.h"
#include "engine/types/operands.h"

namespace vantrel {

class TZaroCompiler;
class TZaroStackInfo;
class TZaroTokenizerBase;

class TMainStream final : public IZaroStatementSink {
 public:
  // Statements the main block holds before emission starts: small scripts
  // never stream.
  static constexpr int32_t kDefaultThreshold = 2048;

  explicit TMainStream(TZaroCompiler* ACompiler) : FCompiler(ACompiler) {}

  // Statements before streaming starts; 0 never streams.
  int32_t Threshold = kDefaultThreshold;

  // Arms the stream for one compile (Allowed false: no statement streams).
  void Arm(bool Allowed);
  void Disarm();
  // True when the list of a main block of the file being compiled may
  // stream: the compile is armed and the tokenizer is the one armed with.
  bool Accepts() const;
  // No further list streams in this compile; a started stream is kept.
  void Close() { FArmed = false; }
  // The top-level list the main block joins once parsed (the sections
  // before it are emitted first, those after it by Finish).
  void SetOuter(TZaroTree_StatementList* AOuter);
  bool Started() const { return FStarted; }
  // Statements of the main block the last compile emitted while parsing.
  int32_t Emitted() const { return FEmitted; }

  // Called by the parser after each statement joins the main block's list.
  void StatementAdded(TZaroTree_StatementList* List) override;
  // After the parse: gives the kept hints, raises a kept emission error, or
  // emits what is left of the top-level list and releases its operand as
  // the two-phase compile does.
  void Finish();

 private:
  // What the checks compare (the parser may declare, so the declaration
  // lists are not part of it).
  struct TFingerprint {
    int32_t TypeId = 0;
    int32_t Delayed = 0;
    const TZaroStackInfo* Frame = nullptr;
    int32_t FrameVars = 0;
    int32_t FrameDecls = 0;
    int32_t CodeLen = 0;
    uint32_t Options = 0;
    uint8_t PackRecords = 0;
    const TZaroTokenizerBase* Tokenizer = nullptr;
  };
  TFingerprint Take() const;
  // True when the source after the current token may stream.
  bool RestMayStream() const;
  // Emits the delayed code ahead of the program and the sections before
  // the main block, then the statements parsed so far.
  void Start(TZaroTree_StatementList* List);
  // Emits one statement of the main block and frees it; State is the
  // compiler's fingerprint as the emission starts.
  void Emit(TZaroTree_Base* Statement, const TFingerprint& State);
  // Runs an emission step; an error is kept and ends the stream.
  template <typename F>
  void Guarded(F&& Step);
  // Now gets the fingerprint the check took.
  bool ParseStepKept(TFingerprint& Now);
  void CheckEmitStep(const TFingerprint& Before);

  TZaroCompiler* FCompiler;
  bool FArmed = false;
  bool FStarted = false;
  // The stream has ended early: the rest is emitted after the parse.
  bool FStopped = false;
  const TZaroTokenizerBase* FTokenizer = nullptr;
  TZaroTree_StatementList* FOuter = nullptr;
  int32_t FOuterIndex = 0;
  TZaroTree_StatementList* FList = nullptr;
  std::exception_ptr FError;
  // The delayed list's length when the stream started, and the delayed
  // statements emission added since (they belong behind the parser's).
  int32_t FDelayedFrom = 0;
  std::vector<TZaroTree_Base*> FEmitDelayed;
  std::vector<std::string> FHints;
  TFingerprint FAfterEmit;
  int32_t FOffset = -1;
  TResVar FLast = NULLRESVAR;
  int32_t FEmitted = 0;
};

}  // namespace vantrel
