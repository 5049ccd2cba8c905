// zrun: the test driver of the compiler.  Compiles one script file exactly as
// named and runs it on the virtual machine the way kq2 does, with nothing
// declared but the type string; --listing prints the emitted instructions,
// --globals the script's global variables after the run.  Test-only: built
// with the tests, never installed.  The listing and the globals leave out
// what the base definitions bring into every compile (their positions name
// files beginning with "!"; in the listing an instruction without a position
// goes with the one before it); the globals also leave out names without a
// file.
//
//   zrun [options] FILE      options: -a -b -c -d -f -j -l -m -o -p -r -s -x -z
//                            (a trailing "-" clears, anything else sets),
//                            -h+ / -h-, --listing, --quick, --globals
//
// --quick is --listing with the kind of label the dispatch table gives each
// instruction (see quick_table.h): "opcode", "eval", "compare+jump", ...,
// and each evaluation's procedure.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"
#include "engine/eval/eval_procs.h"
#include "engine/vm/instruction_pos.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/opcodes.h"
#include "engine/vm/quick_table.h"
#include "rtl/charset.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// kq2's base options.
constexpr uint32_t kBaseOptions = 0xFAFF;

struct TOptionLetter {
  char Letter;
  ECompilerOption Option;
};

constexpr TOptionLetter kOptionLetters[] = {
    {'a', lcoAssertions},    {'b', lcoShortCircuit},   {'c', lcoCOperators},       {'d', lcoFullDisposal},
    {'f', lcoAutoInvoke},    {'j', lcoConstAddress},   {'l', lcoLooseSemicolon},   {'m', lcoAlwaysInitialize},
    {'o', lcoOverflowCheck}, {'p', lcoAutoProperties}, {'r', lcoRangeCheck},       {'s', lcoScopedEnums},
    {'x', lcoLooseSyntax},   {'z', lcoContinueCase},
};

void PrintLine(std::string_view Line) {
  std::fwrite(Line.data(), 1, Line.size(), stdout);
  std::fputc('\n', stdout);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One option word: "-x", "-x-", "-h+" ...  Unknown letters are ignored.
void ApplyOption(ECompilerOptionsSet& Options, std::string_view Arg) {
  const char letter = Lower(Arg[1]);
  const char modifier = Arg.size() > 2 ? Arg[2] : '\0';
  for (const TOptionLetter& row : kOptionLetters) {
    if (row.Letter == letter) {
      Options.Set(row.Option, modifier != '-');
      return;
    }
  }
  if (letter == 'h' && modifier == '+') Options.Include(lcoHints);
  if (letter == 'h' && modifier == '-') Options.Exclude(lcoHints);
}

// Code and globals of the base definitions and of host registrations sit in
// pseudo files whose names begin with "!".
bool IsPseudoFile(const TDocPos& At) { return At.FileName.view().starts_with("!"); }

// ---- listing

bool IsRelativeJump(opCode Op) {
  if (Op == ocJmpR || Op == ocJmpSafeR) return true;
  return OpcodeInfo(Op).family == TOpcodeFamily::JmpRIf;
}

// The kind of label the dispatch table gives the instruction at Pos.
std::string QuickKind(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  const TQuickEntry e = QuickEntryAt(Code, Len, Pos);
  if (e == kQuickGeneric) return "generic";
  if (e < QuickEval(0)) return "opcode";
  if (e < QuickCompareJump(0, true)) return "eval";
  if (e < QuickStep(0)) return "compare+jump";
  if (e < QuickStepJump(0)) return "step";
  if (e < QuickEvalTest(0, true)) return "step+jump";
  if (e < QuickStepTest(0, true)) return "eval+test";
  if (e < QuickIndex(0)) return "step+test";
  if (e < QuickStaticIndex(0)) return "index";
  if (e < kQuickBound) return "static index";
  if (e == kQuickBound) return "bound";
  if (e >= QuickJumpTest(true)) return "jump+test";
  return "jump";
}

void PrintListing(const TZaroCodeEmitter& E, bool Quick) {
  const auto* code = static_cast<const uint8_t*>(E.Code());
  int32_t pos = 0;
  bool inPseudo = false;
  while (pos < E.CodeLen()) {
    const uint32_t raw = VmLoad<uint32_t>(code + pos);
    if (raw > kLastOpcode) {
      PrintLine(std::to_string(pos) + " ?");
      return;
    }
    const auto op = static_cast<opCode>(raw);
    const uint8_t* rec = code + pos + OCSIZE;
    const int32_t next = pos + static_cast<int32_t>(InstructionLength(op));
    const TDocPos at = ReadInstructionPos(code + pos);
    // An instruction without a position belongs to the code before it.
    if (!at.FileName.empty()) inPseudo = IsPseudoFile(at);
    if (inPseudo) {
      pos = next;
      continue;
    }
    std::string line =
        std::to_string(pos) + " " + OpcodeName(op) + " " + std::to_string(at.Line) + ":" + std::to_string(at.Col);
    if (Quick) {
      line += " [" + QuickKind(code, static_cast<std::size_t>(E.CodeLen()), static_cast<std::size_t>(pos)) + "]";
      if (OpcodeInfo(op).family == TOpcodeFamily::Eval) {
        const char* proc = EvalProcName(VmLoad<TZaroEvalProc>(rec));
        line += std::string(" ") + (proc != nullptr ? proc : "?");
      }
    }
    if (IsRelativeJump(op)) {
      line += " -> " + std::to_string(pos + VmLoad<int64_t>(rec));
    } else if (op == ocIncTry) {
      const int64_t handler = pos + VmLoad<int64_t>(rec + TOC_IncTry.Offset("JMP"));
      const uint32_t fin = VmLoad<uint32_t>(rec + TOC_IncTry.Offset("JMPFINALLY"));
      line += " handler " + std::to_string(handler) + " finally ";
      if (fin == TRY_NOFINALLY)
        line += "none";
      else if (fin == TRY_NOEXCEPT)
        line += std::to_string(handler);
      else
        line += std::to_string(handler + static_cast<int32_t>(fin));
    }
    PrintLine(line);
    pos = next;
  }
}

// ---- globals

std::string FloatText(long double V) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15Lg", V);
  return buf;
}

std::string ValueText(const TZaroGlobalVar& V) {
  const void* p = V.Ptr();
  TZaroType* t = V.VarType;
  if (t == nullptr) return "<>";
  if (p == nullptr) return "<" + t->GetAsString() + ">";
  switch (t->BaseType()) {
    case ltUInt8: return std::to_string(VmLoad<uint8_t>(p));
    case ltInt8: return std::to_string(VmLoad<int8_t>(p));
    case ltUInt16: return std::to_string(VmLoad<uint16_t>(p));
    case ltInt16: return std::to_string(VmLoad<int16_t>(p));
    case ltUInt32: return std::to_string(VmLoad<uint32_t>(p));
    case ltInt32: return std::to_string(VmLoad<int32_t>(p));
    case ltUInt64: return std::to_string(VmLoad<uint64_t>(p));
    case ltInt64: return std::to_string(VmLoad<int64_t>(p));
    case ltCurrency: return FloatText(static_cast<long double>(VmLoad<int64_t>(p)) / 10000);
    case ltSingle: return FloatText(VmLoad<float>(p));
    case ltDouble: return FloatText(VmLoad<double>(p));
    case ltExtended: {
      long double x = 0;
      std::memcpy(&x, p, 10);
      return FloatText(x);
    }
    case ltBoolean: return VmLoad<uint8_t>(p) != 0 ? "True" : "False";
    case ltByteBool: return VmLoad<uint8_t>(p) != 0 ? "True" : "False";
    case ltWordBool: return VmLoad<uint16_t>(p) != 0 ? "True" : "False";
    case ltLongBool: return VmLoad<uint32_t>(p) != 0 ? "True" : "False";
    case ltAnsiChar: return std::string(1, static_cast<char>(VmLoad<uint8_t>(p)));
    case ltWideChar: {
      const char16_t c = static_cast<char16_t>(VmLoad<uint16_t>(p));
      return Utf16ToUtf8String(std::u16string_view(&c, 1));
    }
    case ltShortString: {
      const auto* s = static_cast<const uint8_t*>(p);
      return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    case ltAnsiString: return std::string(AStrView(p));
    case ltWideString:
    case ltUnicodeString: return Utf16ToUtf8String(UStrView(p));
    case ltPointer: return PointerToString(static_cast<const void* const*>(p));
    default: return "<" + t->GetAsString() + ">";
  }
}

void PrintGlobals(const TZaroCompiler& C) {
  struct TRow {
    uint32_t Line, Col;
    std::string Name, Value;
  };
  std::vector<TRow> rows;
  const TZaroDeclarationList* list = C.GlobalDeclarations;
  for (int32_t i = 0, n = list != nullptr ? list->GetCount() : 0; i < n; ++i) {
    const auto* v = dynamic_cast<const TZaroGlobalVar*>(list->GetItem(i));
    if (v == nullptr || !v->GetWriteable()) continue;
    const TDocPos at = v->GetDocPos();
    if (at.FileName.empty() || IsPseudoFile(at)) continue;
    rows.push_back({at.Line, at.Col, v->Name(), ValueText(*v)});
  }
  std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
    return std::tie(a.Line, a.Col, a.Name) < std::tie(b.Line, b.Col, b.Name);
  });
  for (const TRow& r : rows) PrintLine(r.Name + " = " + r.Value);
}

bool IsFile(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int Main(int argc, char** argv) {
  ECompilerOptionsSet options{kBaseOptions};
  bool listing = false, quick = false, globals = false;
  std::string fileName;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--listing") {
      listing = true;
    } else if (arg == "--quick") {
      listing = quick = true;
    } else if (arg == "--globals") {
      globals = true;
    } else if (arg.size() >= 2 && arg.size() <= 3 && arg[0] == '-') {
      ApplyOption(options, arg);
    } else if (!haveFile) {
      fileName = std::string(arg);
      haveFile = true;
    }
  }
  if (!haveFile) {
    PrintLine("usage: zrun [options] [--listing | --quick] [--globals] FILE");
    return 2;
  }
  if (!IsFile(fileName)) {
    PrintLine(fileName + " not found.");
    return 0;
  }

  InitCompilerUnit();
  // The compiler reads the tokenizer but does not own it.
  auto tokenizer = std::make_unique<TZaroTokenizerFile>(fileName);
  tokenizer->SetOptions(options);
  auto compiler = std::make_unique<TZaroCompiler>(tokenizer.get(), false);
  TZaroCompiler& c = *compiler;
  c.FBaseOptions = options;
  c.Options = options;
  c.OnHint = [](TZaroCompilerBase*, const std::string& Msg) { PrintLine("HINT: " + Msg); };
  c.AddGlobalType(c.GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);

  try {
    c.Compile(false);
  } catch (const Exception& e) {
    std::fflush(stdout);
    PrintLine("Compilation error: \"" + e.Message() + "\"");
    return 0;
  }

  TZaroCodeEmitter* em = c.Emitter();
  if (listing) PrintListing(*em, quick);

  // The machine stops at an ocNone after the code.
  int32_t at = em->CodeLen();
  em->_OpCode(ocNone, at);
  em->_DocPos(at);
  c.SetDoContinue(bTrue);
  try {
    RunCode(c, em->Code(), static_cast<std::size_t>(em->CodeLen()));
  } catch (const Exception& e) {
    std::fflush(stdout);
    PrintLine(e.Message());
  }
  std::fflush(stdout);
  if (globals) PrintGlobals(c);
  std::fflush(stdout);
  compiler.reset();
  return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Main(argc, argv); }
