// The core routines' code, made when the program is built.
//
// Every compile carries the core routines (core_routines.h) and emits their
// code after the script's own.  Parsing and emitting them from their text is
// most of the work of a short script's compile, and gives the same
// instructions every time: the routines are parsed before the script, under
// their own switches, and their code depends on nothing the script declares.
// So the build compiles them once (src/apps/core_template_gen.cpp, one run per
// engine layout) and keeps each routine's instructions with a list of the
// places that hold an address of this compile: a constant, a routine's
// variable, an operator procedure, a source file name.
//
// A compile that uses the template parses the core text with only the
// routines' headers and empty bodies left (at the same lines and columns),
// and when the delayed code is emitted copies each routine's instructions
// and writes the addresses of this compile into them.  The result is the
// instructions the text would have given, byte for byte: the constants come
// from the same cache by the same key, the library's routines are the ones
// registered under their names (on the first search for the name, as the
// text's own search would have registered them), and the constants a
// routine makes for itself are made anew.
//
// The template holds only for the compiler options it was made with, and
// only where the core routines' calls cannot change meaning: a script may
// override a library routine, and the text's code then calls the override.
// A script whose tokens hold the directive `override`, or an include of a
// file or a macro (text that cannot be read before the compile), compiles
// the text; the words in comments and string literals do not count.  The
// decision is made before the script is parsed (the core routines come
// first), from the script's tokens as the tokenizer reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace vantrel {

class TZaroCompiler;

// What an address in a routine's code refers to; Index picks the entry of
// the template's list of that kind.
enum class EZaroCoreRef : uint8_t {
  Pool,      // a literal constant of the compiler's cache (Pool[Index])
  Fresh,     // a constant the routine makes for itself (Fresh[Index]), one per index
  Global,    // a declaration of the base definitions (Globals[Index])
  Routine,   // the variable of core routine Index
  EvalProc,  // an operator procedure (EvalProcs[Index])
  FileName,  // the source file name of the core text in an instruction head
  CodePos,   // a code position: Index unused, the routine's start added
};

struct TCoreRelocation {
  uint32_t At;  // byte offset in the routine's code
  EZaroCoreRef Kind;
  uint16_t Index;
};

struct TCoreMethod {
  uint32_t Code;         // offset of its instructions in Code
  uint32_t Length;       // their length
  uint32_t Entry;        // the routine's entry, from its start
  uint32_t Relocations;  // first relocation
  uint32_t RelocationCount;
  // The lines (1-based) the template's text leaves empty: from First to
  // Last but Begin, the declarations and statements between the routine's
  // header and its "end;".
  uint32_t FirstEmptyLine;
  uint32_t BeginLine;
  uint32_t LastEmptyLine;
};

// A text is an offset and a length in Strings.
struct TCoreText {
  uint32_t Offset;
  uint32_t Length;
};

struct TCorePoolConst {
  EZaroBaseType Type;
  TCoreText Text;
};

struct TCoreFreshConst {
  EZaroBaseType Type;
  TCoreText Bytes;  // its value, Size bytes
};

// The global declaration named Name; with Member at 0 or more, that member
// of the overload set the declaration is.  With Row at 0 or more, a routine
// of the system library: the one that holds row Row's native among the
// declarations of the name (found when a routine is emitted; the search
// registers it if the script has not), else a base definition (found as
// the core routines are queued, when it is the name's only declaration).
struct TCoreGlobal {
  TCoreText Name;
  int32_t Member;
  int32_t Row;
  EZaroBaseType Base;  // its type's base type when the template was made
};

// A generated operator procedure (its family and row), or Special: 1
// ZAROEVAL_ERROR, 2 ZREADDR, 3 ZREDEREF.
struct TCoreEvalProc {
  uint16_t Family;
  uint16_t Special;
  uint32_t Row;
};

struct TCoreTemplate {
  uint32_t Options;  // the compiler options it holds for
  bool InstructionPositions;
  std::span<const uint8_t> Code;
  std::span<const TCoreMethod> Methods;
  std::span<const TCoreRelocation> Relocations;
  std::span<const TCorePoolConst> Pool;
  std::span<const TCoreFreshConst> Fresh;
  std::span<const TCoreGlobal> Globals;
  std::span<const TCoreEvalProc> EvalProcs;
  std::string_view Strings;

  std::string_view Text(TCoreText T) const { return Strings.substr(T.Offset, T.Length); }
};

// The template of the program's engine layout, made when the program is
// built: defined by the generated source that kq2, brelvox2 and the tests
// comparing it with the text link (src/apps/CMakeLists.txt).
extern const TCoreTemplate kZaroCoreTemplate;

// The template the compilers of this process use (nil: none, the text is
// compiled).  Set once at start, before any compile.
void SetCoreTemplate(const TCoreTemplate* ATemplate);
const TCoreTemplate* CoreTemplate();

// Queues the core routines as delayed code: from the process's template when
// it holds for C, else from their text.
void AddCoreRoutines(TZaroCompiler* C);

// The code position of the core routine "_ArraySetLength" after C compiled
// it, 0 when the name is not the core routine's alone (a script declared
// one too) or it has no code.
uint64_t CoreArraySetLengthPos(TZaroCompiler* C);

// Making a template (the build's generator): C compiles the text and notes
// what the template needs.  Call before C compiles; after the compile,
// WriteCoreTemplate writes the template's C++ source defining Symbol,
// or throws when the code holds an address it cannot name.
void CaptureCoreRoutines(TZaroCompiler* C);
std::string WriteCoreTemplate(TZaroCompiler* C, const std::string& Symbol);

}  // namespace vantrel
