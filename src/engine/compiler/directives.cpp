/*
 * Carries out the directives met in script text: it keeps the define list and the stack of
 * conditional sections, changes compiler options, and pushes macros and included files as further
 * tokenizers. Install hooks a tokenizer so that its directives reach HandleDirective, which asks
 * the host event first, then the directive table, then the option switches. While the innermost
 * section is false, just the conditional directives still act. The define and conditional lists
 * are shared with snapshots and copied before a change, so GetState and SetState can undo a
 * look-ahead cheaply. Base defines collected on the way become active at the next Reset.
 */
#include "engine/compiler/directives.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/base/exceptions.h"
#include "rtl/console.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

// Strips blanks only; tabs and line ends stay. Text of nothing but blanks gives the empty string,
// because b stops at e.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed: std::tolower has undefined behaviour for a negative char,
  // which a byte above 127 can be.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool FileExists(const std::string& Name) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing. A folder is not
  // a regular file, so it gives false too.
  return !Name.empty() && UsableFileName(Name) && std::filesystem::is_regular_file(Name, ec);
}

// Makes the name absolute against the working folder and folds "." and ".." by text alone:
// "/w/a/../b.inc" becomes "/w/b.inc". Links are not resolved, so a file reached through a link
// counts as a different name.
std::string ExpandFileName(const std::string& Name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(Name, ec);
  if (ec) return Name;
  return p.lexically_normal().string();
}

std::string LocalTimeText(const char* Pattern) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The two patterns used here need 8 and 10 characters, well inside the buffer; a longer pattern
  // must still fit 32 with its terminator.
  char buf[32];
  std::strftime(buf, sizeof buf, Pattern, &tm);
  return buf;
}

void DefaultStop() {
  // _Exit runs no destructors or exit handlers and need not write out buffered output, so the
  // flush has to come first.
  std::fflush(stdout);
  std::_Exit(0);
}

void DefaultWait() {
  if (!isatty(STDIN_FILENO)) return;
  termios old{};
  if (tcgetattr(STDIN_FILENO, &old) != 0) return;
  termios raw = old;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // One byte at least and no timeout: the read blocks until a key arrives. Without ICANON it does
  // not wait for the end of a line.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  char c;
  // The result is ignored on purpose, so that the old terminal settings are put back also after a
  // failed read.
  [[maybe_unused]] ssize_t n = read(STDIN_FILENO, &c, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

// The order here is the order of the option summary. Letters and words must be lower case, since
// lookups compare them with lower-cased text.
constexpr std::array<TOptionSwitch, 15> kOptionSwitches{{
    {'a', "assertions", lcoAssertions, "ASSERTIONS_ON", true},
    {'b', "booleval", lcoShortCircuit, "BOOLEVAL_ON", true},
    {'c', "coperators", lcoCOperators, "COPERATORS_ON", true},
    {'d', "fulldisposal", lcoFullDisposal, "FULLDISPOSAL_ON", true},
    {'f', "autoinvoke", lcoAutoInvoke, "AUTOINVOKE_ON", true},
    {'h', "hints", lcoHints, "HINTS_ON", false},
    {'j', "constaddress", lcoConstAddress, "CONSTADDRESS_ON", true},
    {'l', "loosesemicolon", lcoLooseSemicolon, "LOOSESEMICOLON_ON", true},
    {'m', "memoryinit", lcoAlwaysInitialize, "MEMORYINIT_ON", true},
    {'o', "overflow", lcoOverflowCheck, "OVERFLOW_ON", true},
    {'p', "autoproperties", lcoAutoProperties, "AUTOPROPERTIES_ON", true},
    {'r', "rangechecks", lcoRangeCheck, "RANGECHECKS_ON", true},
    {'s', "scopedenums", lcoScopedEnums, "SCOPEDENUMS_ON", true},
    {'x', "extendedsyntax", lcoLooseSyntax, "EXTENDEDSYNTAX_ON", true},
    {'z', "continuecase", lcoContinueCase, "CONTINUECASE_ON", true},
}};

// Takes a lower-cased name, either the letter or the long word: "r" and "rangechecks" find the
// same entry. Null means the name is no option switch.
const TOptionSwitch* FindSwitch(std::string_view Name) {
  for (const TOptionSwitch& s : kOptionSwitches)
    if ((Name.size() == 1 && Name[0] == s.Letter) || Name == s.Word) return &s;
  return nullptr;
}

}  // namespace

std::span<const TOptionSwitch> OptionSwitches() { return kOptionSwitches; }

// --- define list

std::ptrdiff_t TDefineList::IndexOf(std::string_view Name) const {
  // A linear search that returns the first match. Set and Add both look here before appending,
  // which keeps names unique apart from case.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (SameTextAscii(FItems[i].first, Name)) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// The pointer leads into the list's own storage, so it must not be kept across a change to the
// list.
const std::string* TDefineList::Value(std::string_view Name) const {
  std::ptrdiff_t i = IndexOf(Name);
  return i < 0 ? nullptr : &FItems[static_cast<std::size_t>(i)].second;
}

// A redefinition keeps the entry's place and its first spelling: Set("Abc", "1") and then
// Set("ABC", "2") leaves "Abc=2".
void TDefineList::Set(std::string_view Name, std::string_view Value) {
  std::ptrdiff_t i = IndexOf(Name);
  if (i < 0)
    FItems.emplace_back(std::string(Name), std::string(Value));
  else
    FItems[static_cast<std::size_t>(i)].second.assign(Value);
}

// Unlike Set, this leaves the value of an existing entry alone.
void TDefineList::Add(std::string_view Name) {
  if (IndexOf(Name) < 0) FItems.emplace_back(std::string(Name), std::string());
}

void TDefineList::Remove(std::string_view Name) {
  std::ptrdiff_t i = IndexOf(Name);
  if (i >= 0) FItems.erase(FItems.begin() + i);
}

std::string TDefineList::Text() const {
  std::string r;
  for (const auto& [name, value] : FItems) r += name + "=" + value + "\n";
  return r;
}

// --- directive table

struct TDirectives::TDirectiveEntry {
  // Lower case, because HandleDirective lower-cases the directive before comparing.
  std::string_view Name;
  TAction Action;
  bool Conditional;  // processed also inside a false branch
};

// Searched from the top by HandleDirective before the option switches, so a name listed here would
// hide a switch of the same name. The table sits inside a member function because its entries
// point to private methods.
std::span<const TDirectives::TDirectiveEntry> TDirectives::Table() {
  static constexpr TDirectiveEntry kTable[] = {
      {"ifdef", &TDirectives::DoIfDef, true},
      {"ifndef", &TDirectives::DoIfNDef, true},
      {"ifdecl", &TDirectives::DoIfDecl, true},
      {"ifndecl", &TDirectives::DoIfNDecl, true},
      {"ifopt", &TDirectives::DoIfOpt, true},
      {"ifnopt", &TDirectives::DoIfNOpt, true},
      {"else", &TDirectives::DoElse, true},
      {"endif", &TDirectives::DoEndIf, true},
      {"define", &TDirectives::DoDefine, false},
      {"undef", &TDirectives::DoUndef, false},
      {"macro", &TDirectives::DoMacro, false},
      {"i", &TDirectives::DoI, false},
      {"include", &TDirectives::DoInclude, false},
      {"include_once", &TDirectives::DoIncludeOnce, false},
      {"align", &TDirectives::DoAlign, false},
      {"a1", &TDirectives::DoAlignN<1>, false},
      {"align1", &TDirectives::DoAlignN<1>, false},
      {"a2", &TDirectives::DoAlignN<2>, false},
      {"align2", &TDirectives::DoAlignN<2>, false},
      {"a4", &TDirectives::DoAlignN<4>, false},
      {"align4", &TDirectives::DoAlignN<4>, false},
      {"a8", &TDirectives::DoAlignN<8>, false},
      {"align8", &TDirectives::DoAlignN<8>, false},
      {"a16", &TDirectives::DoAlignN<16>, false},
      {"align16", &TDirectives::DoAlignN<16>, false},
      {"mode", &TDirectives::DoNothing, false},
      {"stop", &TDirectives::DoStop, false},
      {"u", &TDirectives::DoU, false},
      {"note", &TDirectives::DoNote, false},
      {"info", &TDirectives::DoInfo, false},
      {"wait", &TDirectives::DoWait, false},
      {"showopts", &TDirectives::DoShowOpts, false},
  };
  return kTable;
}

// Starts with empty lists of its own. Base defines added later are not visible to HasDefine until
// Reset is called.
TDirectives::TDirectives(IZaroDirectiveHost& Host)
    : FHost(Host),
      FDefines(std::make_shared<TDefineList>()),
      FConditionals(std::make_shared<TConditionals>()) {}

// Both callbacks capture this handler by pointer, so it must outlive the tokenizers it is
// installed on.
void TDirectives::Install(TZaroTokenizerBase* ATokenizer) {
  if (ATokenizer == nullptr) return;
  // The first-chance hook sees the tokenizer still at the directive's
  // opening brace: keep that position for the directive's messages.
  ATokenizer->OnParseDirective = [this](TZaroTokenizerBase* Sender) {
    FDirectivePos = Sender->GetDocPos();
    // Remembered together with the position, so that DirectivePos can tell whether that position
    // belongs to the tokenizer asking.
    FDirectiveTokenizer = Sender;
    return false;
  };
  ATokenizer->OnHandleDirective = [this](TZaroTokenizerBase* Sender, const std::string& Directive,
                                         const std::string& Argument) {
    return HandleDirective(Sender, Directive, Argument);
  };
}

// Uses the saved opening position only for the tokenizer that saved it; another one gives its
// current position, and with no tokenizer the compiler's position is used.
TDocPos TDirectives::DirectivePos(TZaroTokenizerBase* Sender) const {
  if (Sender == nullptr) return FHost.DirectiveCompilerPos();
  return Sender == FDirectiveTokenizer ? FDirectivePos : Sender->GetDocPos();
}

std::ostream& TDirectives::Out() { return Output ? *Output : StdoutStream(); }

// Copies the list first when a snapshot or FBaseSnapshot also holds it. Changes to the defines
// must go through here, or they would show up in saved states. A reference taken from Defines()
// earlier may refer to the old list after the copy.
TDefineList& TDirectives::MutableDefines() {
  if (FDefines.use_count() > 1) FDefines = std::make_shared<TDefineList>(*FDefines);
  return *FDefines;
}

TConditionals& TDirectives::MutableConditionals() {
  if (FConditionals.use_count() > 1) FConditionals = std::make_shared<TConditionals>(*FConditionals);
  return *FConditionals;
}

// Begins a new compilation: base defines gathered so far become active, open sections are dropped,
// and files count as not yet included.
void TDirectives::Reset() {
  SetState(FreshState());
  FIncludes.clear();
}

TDirectiveState TDirectives::FreshState() {
  // Built on demand and then kept, so repeated resets share one copy. Holding it here also keeps
  // its use count above one while it is the live list, which makes MutableDefines copy it before
  // the first change.
  if (FBaseSnapshot == nullptr) FBaseSnapshot = std::make_shared<TDefineList>(FBaseDefines);
  if (FNoConditionals == nullptr) FNoConditionals = std::make_shared<TConditionals>();
  return {FBaseSnapshot, FNoConditionals};
}

void TDirectives::SetState(const TDirectiveState& State) {
  // The snapshot's lists are never changed while shared: MutableDefines and
  // MutableConditionals copy them first.
  FDefines = State.Defines ? std::const_pointer_cast<TDefineList>(State.Defines)
                           : std::make_shared<TDefineList>();
  FConditionals = State.Conditionals ? std::const_pointer_cast<TConditionals>(State.Conditionals)
                                     : std::make_shared<TConditionals>();
}

bool TDirectives::HandleDirective(TZaroTokenizerBase* Sender, const std::string& Directive,
                                      const std::string& Argument) {
  // The host sees the directive in its original spelling, even inside a false branch. When it
  // returns true nothing below runs, so a conditional directive it claims does not change the
  // section stack.
  if (OnHandleDirective &&
      OnHandleDirective(FHost.DirectiveSender(), Directive, Argument, Sender && Sender->InPeek(), InIgnore()))
    return true;
  std::string name = Lower(Directive);
  bool ignoring = InIgnore();
  for (const TDirectiveEntry& e : Table()) {
    if (e.Name != name) continue;
    // Skipped text counts as dealt with. The conditional directives go on, since nested sections
    // must be counted to find the matching endif.
    if (ignoring && !e.Conditional) return true;
    (this->*e.Action)(Sender, Argument);
    return true;
  }
  if (const TOptionSwitch* s = FindSwitch(name)) {
    if (!ignoring) {
      SetOption(s->Option, Argument);
      AddBaseDefine(s->DefineWord);
    }
    return true;
  }
  // An unknown directive is accepted silently inside a false branch and reported as not handled
  // elsewhere.
  return ignoring;
}

// --- conditionals

void TDirectives::PushConditional(bool AEval, const TDocPos& ADocPos) {
  MutableConditionals().push_back(TZaroConditional{AEval, ADocPos});
}

// Removes the innermost section and returns where it was opened.
TDocPos TDirectives::PopConditional() {
  if (FConditionals->empty())
    ZaroException("Found conditional without matching opening statement", FHost.DirectiveCompilerPos());
  TConditionals& c = MutableConditionals();
  TDocPos pos = c.back().Pos;
  c.pop_back();
  return pos;
}

void TDirectives::CheckAfterCompile() const {
  // With several sections open, the innermost one is named, as it is at the back of the list.
  if (!FConditionals->empty()) ZaroException("Conditional statement not properly closed", FConditionals->back().Pos);
}

// Pushes a section even inside a false branch, so that each endif removes its own opener. The
// callers work out Test before the push, while InIgnore still describes the surrounding section.
void TDirectives::Opener(TZaroTokenizerBase* Sender, bool Test) {
  TDocPos pos = DirectivePos(Sender);
  PushConditional(Test, pos);
}

void TDirectives::DoIfDef(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // Inside a false branch the result is false whatever is defined, so a section never becomes
  // active within a skipped one.
  Opener(Sender, !InIgnore() && HasDefine(Trim(Argument)));
}
void TDirectives::DoIfNDef(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // The negation covers HasDefine alone. Inside a false branch ifdef and ifndef therefore both
  // give false.
  Opener(Sender, !InIgnore() && !HasDefine(Trim(Argument)));
}
void TDirectives::DoIfDecl(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // The test of InIgnore comes first, so the host is not asked for declarations in skipped text.
  Opener(Sender, !InIgnore() && FHost.DirectiveHasDeclaration(Trim(Argument)));
}
void TDirectives::DoIfNDecl(TZaroTokenizerBase* Sender, const std::string& Argument) {
  Opener(Sender, !InIgnore() && !FHost.DirectiveHasDeclaration(Trim(Argument)));
}
void TDirectives::DoIfOpt(TZaroTokenizerBase* Sender, const std::string& Argument) {
  Opener(Sender, !InIgnore() && HasOption(Lower(Trim(Argument))));
}
void TDirectives::DoIfNOpt(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // HasOption gives false for a malformed or unknown option, so outside skipped text ifnopt takes
  // such an option as true.
  Opener(Sender, !InIgnore() && !HasOption(Lower(Trim(Argument))));
}

void TDirectives::DoElse(TZaroTokenizerBase* Sender, const std::string&) {
  if (FConditionals->empty())
    ZaroException("Found conditional without matching opening statement",
                  DirectivePos(Sender));
  TConditionals& c = MutableConditionals();
  TZaroConditional top = c.back();
  // The section is taken off first so that InIgnore looks at the one around it. Within active text
  // a false section turns true and a true one false; within skipped text the result stays false.
  // The opening position is kept for CheckAfterCompile.
  c.pop_back();
  top.Eval = !(InIgnore() || top.Eval);
  c.push_back(top);
}

void TDirectives::DoEndIf(TZaroTokenizerBase*, const std::string&) { PopConditional(); }

// --- defines and options

bool TDirectives::HasDefine(std::string_view Def) const {
  // The define list is asked first; after that the long word of an option counts as defined while
  // that option is on. Option letters are not accepted here.
  if (FDefines->Has(Def)) return true;
  std::string word = Lower(Def);
  for (const TOptionSwitch& s : kOptionSwitches)
    if (word == s.Word) return FHost.DirectiveOptions().Contains(s.Option);
  return false;
}

bool TDirectives::HasOption(std::string_view Opt) const {
  // "$r-" is cut to "r-", which is true while range checks are off. Long words such as
  // "rangechecks+" fail the length test and give false.
  if (!Opt.empty() && Opt[0] == '$') Opt.remove_prefix(1);
  if (Opt.size() != 2 || (Opt[1] != '+' && Opt[1] != '-')) return false;
  for (const TOptionSwitch& s : kOptionSwitches)
    if (Opt[0] == s.Letter) return FHost.DirectiveOptions().Contains(s.Option) == (Opt[1] == '+');
  return false;
}

void TDirectives::SetOption(ECompilerOption Option, std::string_view Argument) {
  // Accepts "on", "+", "off" and "-" in either case with blanks around them. Anything else, the
  // empty argument included, raises before the option changes.
  std::string arg = Lower(Trim(Argument));
  if (arg == "on" || arg == "+")
    FHost.DirectiveOptions().Include(Option);
  else if (arg == "off" || arg == "-")
    FHost.DirectiveOptions().Exclude(Option);
  else
    ZaroException("Invalid condition", FHost.DirectiveCompilerPos());
  FHost.DirectiveSetHasHintDefine(Option == lcoHints);
}

void TDirectives::DoDefine(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // Splits at the first ":=", so a value may contain another one: "w := a:=b" defines w as "a:=b".
  // Without it the define has the empty value, which DoMacro refuses to expand.
  std::size_t p = Argument.find(":=");
  if (p == std::string::npos) {
    MutableDefines().Set(Trim(Argument), "");
    return;
  }
  std::string name = Trim(std::string_view(Argument).substr(0, p));
  if (name.empty()) ZaroException("Invalid evaluation", DirectivePos(Sender));
  MutableDefines().Set(name, Trim(std::string_view(Argument).substr(p + 2)));
}

void TDirectives::DoUndef(TZaroTokenizerBase*, const std::string& Argument) {
  std::string name = Trim(Argument);
  // The check first avoids copying a shared list when there is nothing to remove.
  if (FDefines->Has(name)) MutableDefines().Remove(name);
}

// The index counts from 0, with -1 for an empty stack. At index 63 one more push is accepted and
// at 64 it raises, which also ends a macro or file that keeps including itself.
void TDirectives::CheckDepth(TZaroTokenizerBase* Sender) {
  if (FHost.DirectiveTokenizerIndex() >= kMaxNestedTokenizers)
    ZaroException("Too many nested includes or macros", DirectivePos(Sender));
}

// The depth is checked before the allocation, so that error leaves nothing to free. Install comes
// before the push so that directives within the text reach this handler; after the push the
// compiler owns the tokenizer.
void TDirectives::PushText(TZaroTokenizerBase* Sender, std::string Text, std::string_view FileName) {
  CheckDepth(Sender);
  auto* t = new TZaroTokenizerString(std::move(Text), FileName);
  t->SetOptions(FHost.DirectiveOptions());
  Install(t);
  FHost.DirectivePushTokenizer(t);
}

void TDirectives::DoMacro(TZaroTokenizerBase* Sender, const std::string& Argument) {
  std::string name = Trim(Argument);
  const std::string* value = FDefines->Value(name);
  // A name defined without a value gives the same error as one that is not defined at all.
  if (value == nullptr || value->empty())
    ZaroExceptionFmt("Unknown declaration \"%s\"", {name},
                     DirectivePos(Sender));
  // The value is copied into the parameter, so a directive inside the macro may redefine or remove
  // the name while its text is being read.
  PushText(Sender, *value, std::string_view());
}

void TDirectives::DoAlign(TZaroTokenizerBase*, const std::string& Argument) {
  std::string arg = Lower(Argument);
  if (arg == "on") {
    FHost.DirectivePackRecords() = 8;
    AddBaseDefine("ALIGN_ON");
    return;
  }
  if (arg == "off") {
    FHost.DirectivePackRecords() = 1;
    return;
  }
  // A non-number counts as 0.
  std::string t = Trim(arg);
  int64_t n = 0;
  // At most 18 digits are accepted, which keeps the number within the range of int64_t.
  bool ok = !t.empty() && t.size() <= 18;
  for (char c : t)
    if (c < '0' || c > '9') ok = false;
  if (ok) n = std::strtoll(t.c_str(), nullptr, 10);
  uint8_t stored = static_cast<uint8_t>(n);
  FHost.DirectivePackRecords() = stored;
  if (stored != 1 && stored != 2 && stored != 4 && stored != 8 && stored != 16)
    ZaroException("Invalid condition", FHost.DirectiveCompilerPos());
}

// --- messages and process directives

void TDirectives::DoStop(TZaroTokenizerBase*, const std::string&) {
  // Output may be a stream other than standard output, and DefaultStop flushes just the latter, so
  // the chosen stream is flushed here.
  Out().flush();
  if (OnStop)
    OnStop();
  else
    DefaultStop();
}

void TDirectives::DoU(TZaroTokenizerBase*, const std::string& Argument) {
  // Drops the first character, whatever it is. The empty case is kept apart because substr(1) on
  // an empty string throws.
  Out() << (Argument.empty() ? std::string() : Argument.substr(1)) << '\n';
}

void TDirectives::DoNote(TZaroTokenizerBase*, const std::string& Argument) { Out() << Argument << '\n'; }

void TDirectives::DoInfo(TZaroTokenizerBase*, const std::string& Argument) {
  std::string t = Trim(Argument);
  // Drops the first and last character after trimming, without checking that they are quotes: "
  // 'hi' " prints hi. Fewer than two characters print an empty line.
  Out() << (t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string()) << '\n';
}

void TDirectives::DoWait(TZaroTokenizerBase*, const std::string&) {
  // Flushed before blocking, so that messages written earlier are visible while the key is
  // awaited.
  Out().flush();
  if (OnWait)
    OnWait();
  else
    DefaultWait();
}

// Builds one line such as "$A+,$B-,...,align on 8" from the current options, skipping switches not
// marked for the summary. Each switch ends with a comma, so the alignment follows directly.
std::string TDirectives::OptionSummary() const {
  std::string r;
  ECompilerOptionsSet opts = FHost.DirectiveOptions();
  for (const TOptionSwitch& s : kOptionSwitches) {
    if (!s.InSummary) continue;
    r += '$';
    r += static_cast<char>(std::toupper(static_cast<unsigned char>(s.Letter)));
    r += opts.Contains(s.Option) ? "+," : "-,";
  }
  uint8_t pack = FHost.DirectivePackRecords();
  if (pack == 1)
    r += "align to byte";
  else
    r += "align on " + std::to_string(pack);
  return r;
}

void TDirectives::DoShowOpts(TZaroTokenizerBase*, const std::string&) { Out() << OptionSummary() << '\n'; }

// --- includes

void TDirectives::DoI(TZaroTokenizerBase* Sender, const std::string& Argument) {
  // These four exact arguments make "i" a switch without effect instead of an include. A file with
  // such a name can still be reached through "include".
  if (Argument == "on" || Argument == "+" || Argument == "off" || Argument == "-") return;
  Include(Sender, Argument, false);
}
void TDirectives::DoInclude(TZaroTokenizerBase* Sender, const std::string& Argument) {
  Include(Sender, Argument, false);
}
void TDirectives::DoIncludeOnce(TZaroTokenizerBase* Sender, const std::string& Argument) {
  Include(Sender, Argument, true);
}

std::string TDirectives::FindFile(const std::string& AFileName) {
  if (AFileName.empty()) return std::string();
  // Returned without looking for the file; a missing one shows up when Include tries to open it.
  if (std::filesystem::path(AFileName).is_absolute()) return AFileName;
  for (int32_t i = FHost.DirectiveTokenizerIndex(); i >= 0; --i) {
    TZaroTokenizerBase* t = FHost.DirectiveTokenizerAt(i);
    if (t == nullptr) continue;
    std::string dir = std::filesystem::path(t->FileName().str()).parent_path().string();
    // A tokenizer whose name has no folder part, as with macro text, tries the name as it stands,
    // which means relative to the working folder.
    std::string candidate = dir.empty() ? AFileName : dir + "/" + AFileName;
    if (FileExists(candidate)) return candidate;
  }
  return FileExists(AFileName) ? AFileName : std::string();
}

// Finds the file, records its full name and makes its tokenizer current. The position is taken at
// the start so that later errors point at the directive.
void TDirectives::Include(TZaroTokenizerBase* Sender, const std::string& Argument, bool Once) {
  TDocPos pos = DirectivePos(Sender);
  std::string name = Trim(Argument);
  std::string lower = Lower(name);
  if (lower == "%time%") {
    // The text is pushed with quotes around it, so the script reads a string literal such as
    // '14:05:09'.
    PushText(Sender, "'" + LocalTimeText("%H:%M:%S") + "'", "%time%");
    return;
  }
  if (lower == "%date%") {
    PushText(Sender, "'" + LocalTimeText("%m/%d/%Y") + "'", "%date%");
    return;
  }
  auto isQuote = [](char c) { return c == '\'' || c == '"'; };
  // Blanks inside the quotes are dropped as well: ' a.inc ' names a.inc.
  if (name.size() >= 2 && isQuote(name.front()) && isQuote(name.back())) name = Trim(name.substr(1, name.size() - 2));
  // Checked before the host may supply a tokenizer, so at this point nothing needs to be freed.
  CheckDepth(Sender);

  // Owned by this method until it is cleared further down. The try block makes sure it is deleted
  // when a step in between raises.
  TZaroTokenizerBase* supplied = nullptr;
  // The host may also change name through the reference, and the search below then uses the
  // changed name.
  if (OnFindFile) supplied = OnFindFile(FHost.DirectiveSender(), name);
  try {
    // Beside the including file first, then beside each file further down
    // the include stack, the working folder last: a script includes the
    // same files from whatever folder it is started.
    {
      std::string searched = name;
      name = FindFile(name);
      if (name.empty()) {
        // The message shows the argument as written, quotes included, with backslashes turned into
        // slashes.
        std::string shown = Argument;
        if (!searched.empty())
          for (char& c : shown)
            if (c == '\\') c = '/';
        ZaroExceptionFmt("File \"%s\" not found", {shown}, pos);
      }
    }
    std::string expanded = ExpandFileName(name);
    // A folder holds no text to include.
    if (std::error_code ec; supplied == nullptr && std::filesystem::is_directory(expanded, ec))
      ZaroExceptionFmt("File \"%s\" not found", {Argument}, pos);
    // Including "lib/util.inc" adds the base define UTIL.INC, which a script can test from the
    // next Reset on.
    AddBaseDefine(Upper(std::filesystem::path(expanded).filename().string()));
    bool known = false;
    // Compares full names, so the same file named by two different relative paths is recognised as
    // one.
    for (const std::string& s : FIncludes)
      if (s == expanded) known = true;
    if (Once && known) {
      delete supplied;
      return;
    }
    // A look-ahead does not record the file. Otherwise the later real pass would find it known and
    // include_once would skip it.
    if (!(Sender && Sender->InPeek()) && !known) FIncludes.push_back(expanded);
    TZaroTokenizerBase* t = supplied;
    if (t == nullptr) {
      // The slot above the current tokenizer may still hold one for this same file; it is rewound
      // and used again instead of opening the file anew.
      TZaroTokenizerBase* above = FHost.DirectiveTokenizerAt(FHost.DirectiveTokenizerIndex() + 1);
      if (above != nullptr && above->FileName().view() == expanded) {
        above->Reset(false);
        t = above;
      } else {
        try {
          t = new TZaroTokenizerFile(expanded);
        } catch (const EInOutError& e) {
          // A file that cannot be read fails at the directive that names it.
          ZaroExceptionFmt("%s: \"%s\"", {e.Message(), Argument}, pos);
        }
        t->SetOptions(FHost.DirectiveOptions());
      }
    }
    // Cleared before the tokenizer is handed over: the compiler owns it after the push, and the
    // handler below must not delete it as well.
    supplied = nullptr;
    Install(t);
    FHost.DirectivePushTokenizer(t);
  } catch (...) {
    // Does nothing when no tokenizer was supplied or it has been handed over, since deleting null
    // has no effect.
    delete supplied;
    throw;
  }
}

}  // namespace vantrel
