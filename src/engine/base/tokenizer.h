// The tokenizer: turns the bytes of one script document into tokens with
// exact positions, hands compiler directives to a handler, and supports
// look-ahead by saving and restoring its whole scanning state.
//
// Positions: every token reports the line and column of its first byte
// (counted from NullPos, normally (1, 1)); line breaks inside multi-line
// tokens (block comments, here-strings, loose-syntax strings, directive
// arguments) move the line start at once, so a token behind one on its
// closing line reports its true column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/base_class.h"
#include "engine/base/tokens.h"
#include "engine/base/types.h"
#include "rtl/extended.h"

namespace vantrel {

class TZaroTokenizerBase;

// A first-chance directive parser: true when it consumed the directive up to
// its closing byte.
using TZaroParseDirective = std::function<bool(TZaroTokenizerBase* Sender)>;
// The directive handler: Directive is the name as written, Argument the raw
// text up to the closing byte; true when the directive is known.
using TZaroHandleDirective =
    std::function<bool(TZaroTokenizerBase* Sender, const std::string& Directive, const std::string& Argument)>;

// A saved scanning state (cheap to copy; no allocation).
struct TTokenizerState {
  int32_t TokStart = 0;
  int32_t Pos = -1;
  EParserToken LastTok = tk_NULL;
  EParserToken Tok = tk_NULL;
  bool InPeek = false;
  // Line bookkeeping: line breaks passed so far and the offset where the
  // current line starts; the same two at the current token's first byte.
  uint32_t Line = 0;
  int32_t LineStart = 0;
  uint32_t TokLine = 0;
  int32_t TokLineStart = 0;
};

class TZaroTokenizerBase : public TZaroBaseDeclClass {
 public:
  explicit TZaroTokenizerBase(std::string_view AFileName = std::string_view());
  ~TZaroTokenizerBase() override = default;

  // --- properties
  const TDocFileName& FileName() const { return FFileName; }
  void SetFileName(const TDocFileName& AFileName) { FFileName = AFileName; }
  EParserToken LastTok() const { return FLastTok; }
  void SetLastTok(EParserToken ATok) { FLastTok = ATok; }
  EParserToken Tok() const { return FTok; }
  int32_t TokStart() const { return FTokStart; }
  int32_t Pos() const { return FPos; }
  int32_t Len() const { return FLen; }
  bool InPeek() const { return FInPeek; }
  ECompilerOptionsSet Options() const { return FOptions; }
  void SetOptions(ECompilerOptionsSet AOptions) { FOptions = AOptions; }
  // Line breaks passed so far (0 on the first line).
  uint32_t LineCount() const { return FLine; }

  TZaroParseDirective OnParseDirective;
  TZaroHandleDirective OnHandleDirective;
  // When set, every position query answers with this position.
  PDocPos OverridePos = nullptr;
  // The origin of reported positions; its FileName stands in when FileName
  // is empty.
  TDocPos NullPos{1, 1, TDocFileName()};

  // --- positions
  TDocPos GetDocPos() const override;

  // --- document access
  // Compares the bytes from Pos on with Key, ignoring ASCII letter case; on
  // a match Pos moves to the last matched byte.
  virtual bool Compare(std::string_view Key) = 0;
  virtual std::string GetTokString() const = 0;
  // The byte at Pos + Offset; 0 outside the document.
  virtual uint8_t GetChar(int32_t Offset) const = 0;
  // The current token's bytes, without copying (valid until the document
  // changes).
  std::string_view GetTokView() const;
  virtual int32_t GetTokLen() const { return FPos - FTokStart + 1; }
  virtual uint8_t GetCurChar() const { return GetChar(0); }

  // --- token values
  virtual int32_t GetTokInt();
  // Digits and "_" of a decimal, "$"/"0x" hexadecimal or "0b" binary token;
  // a value beyond 64 bits raises '"<text>" is an invalid integer' at the
  // token.
  virtual uint64_t GetTokUInt64();
  // A value that does not convert raises '"<text>" is an invalid float'.
  virtual Extended GetTokFloat();
  virtual char16_t GetTokChar();

  // --- scanning
  // Every token passes here: inline, not a virtual call.
  EParserToken setTok(EParserToken ATok) {
    FLastTok = FTok;
    FTok = ATok;
    return ATok;
  }
  EParserToken Identify();
  virtual bool HandleDirective();
  virtual void SetPos(int32_t APos);
  virtual void Reset(bool ClearDoc);
  TTokenizerState getState() const;
  void setState(const TTokenizerState& State);
  // Undoes the last advance (line bookkeeping included): the next Next
  // scans the same token again.
  virtual EParserToken tempRollBack();
  // The next token, whitespace and comments included (not overridden:
  // every token of a compile passes here, so it inlines).
  EParserToken Next() {
    ++FPos;
    if (FPos < 0 || FPos >= FLen) return EndOfDocument();
    return Identify();
  }
  // The next token that is no blank and no line break, for a reader that
  // skips those: each blank run and line break in between is passed as Next
  // would pass it as a token (its start, the line count, Tok and LastTok),
  // without the general scan.
  EParserToken NextNonBlank() {
    for (;;) {
      ++FPos;
      if (FPos < 0 || FPos >= FLen) return EndOfDocument();
      const char c = FData[FPos];
      if (c == ' ' || c == '\t') {
        FTokStart = FPos;
        while (FPos + 1 < FLen && (FData[FPos + 1] == ' ' || FData[FPos + 1] == '\t')) ++FPos;
        setTok(tk_WhiteSpace);
      } else if (c == '\n' || c == '\r') {
        FTokStart = FPos;
        if (c == '\r' && FPos + 1 < FLen && FData[FPos + 1] == '\n') ++FPos;
        NewLineAt(FPos + 1);
        setTok(tk_NewLine);
      } else {
        return Identify();
      }
    }
  }
  virtual EParserToken NextNoWhiteSpace();
  virtual EParserToken NextNoJunk();
  virtual EParserToken Peek();
  virtual EParserToken PeekNoWhiteSpace();
  virtual EParserToken PeekNoJunk();
  // Raises 'Found unexpected token "<text>", expected "<kind>"'.
  virtual EParserToken Expect(EParserToken Token, bool NextBefore, bool NextAfter);
  // Raises 'Found unexpected token "<kind found>"'.
  virtual EParserToken Expect(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter);

 protected:
  // The bytes the scanner reads; set by the document classes.  Raises for a
  // document of 2^31 bytes or more.
  void SetDocument(const char* Data, std::size_t Size);
  // Moves the scan position (the current token's last byte).
  void SetScanPos(int32_t APos) { FPos = APos; }

 private:
  bool InDoc(int32_t p) const { return p >= 0 && p < FLen; }
  uint8_t At(int32_t p) const { return InDoc(p) ? static_cast<uint8_t>(FData[p]) : 0; }
  uint8_t Cur() const { return At(FPos); }
  uint8_t Ahead(int32_t k) const { return At(FPos + k); }
  void NewLineAt(int32_t LineStart) {
    ++FLine;
    FLineStart = LineStart;
  }
  // One step over a byte, counting a line break it completes.
  void StepCountingLine();
  void AdvanceCountingLines();
  void ClampToDocument() {
    if (FPos >= FLen) FPos = FLen - 1;
  }
  EParserToken EndOfDocument();
  EParserToken ScanNumber();
  EParserToken ScanDirective();
  void CheckDirectiveEnd();
  [[noreturn]] void RaiseInvalidInteger();

  TDocFileName FFileName;
  EParserToken FLastTok = tk_NULL;
  EParserToken FTok = tk_NULL;
  int32_t FTokStart = 0;
  int32_t FPos = -1;
  uint32_t FLine = 0;
  int32_t FLineStart = 0;
  uint32_t FTokLine = 0;
  int32_t FTokLineStart = 0;
  int32_t FLen = 0;
  bool FInPeek = false;
  int32_t FDirectiveDepth = 0;
  ECompilerOptionsSet FOptions;
  const char* FData = "";
};

// A document held as a string in memory.
class TZaroTokenizerString : public TZaroTokenizerBase {
 public:
  explicit TZaroTokenizerString(std::string ADoc = std::string(), std::string_view AFileName = std::string_view());
  TZaroTokenizerString(const TZaroTokenizerString&) = delete;
  TZaroTokenizerString& operator=(const TZaroTokenizerString&) = delete;

  const std::string& Doc() const { return FDoc; }
  // Starts over on another text.
  void SetDoc(std::string ADoc);

  bool Compare(std::string_view Key) override;
  std::string GetTokString() const override;
  uint8_t GetChar(int32_t Offset) const override;
  void Reset(bool ClearDoc) override;

 private:
  std::string FDoc;
};

// A document read from a file: its lines, each ended by one line feed
// (carriage returns and CR LF pairs become line feeds).  A file that cannot
// be read raises EInOutError ("File not found" when it does not exist).
class TZaroTokenizerFile : public TZaroTokenizerString {
 public:
  explicit TZaroTokenizerFile(const std::string& AFileName);
  explicit TZaroTokenizerFile(std::u16string_view AFileName);

  // The document the file tokenizer makes of a file's bytes.
  static std::string NormalizeLines(std::string Bytes);
};

}  // namespace vantrel
