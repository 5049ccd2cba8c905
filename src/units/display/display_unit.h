// The script unit "display" (alias crt): colour and cursor control, key
// reading, positioned writes, the pipe colour-code writer, the 24-bit
// colour writer, the timed question routine and the text-screen toolkit,
// over the console of rtl/console.h.  Interpreter only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "units/unit_decl.h"

namespace vantrel {

class TZaroCompiler;

// Everything REGISTER_CRT declares, in order.
const TUnitRows& DisplayDeclarations();

// REGISTER_CRT: installs the console on standard output and declares the
// unit on C.
void REGISTER_CRT(TZaroCompiler& C);

// The pipe writer: "|" codes for colours and screen actions, other bytes
// written (with UTF8, as their code page 437 text).
void DisplayPipeWrite(std::string_view s, bool utf8);
// The 24-bit colour writer.
void DisplayProcessRGB(std::string_view s);
// The question routine behind Ask, AskUTF8 and Prompt.
std::string DisplayAsk(std::string_view q, std::string_view m, bool allow_blank, bool utf8, uint16_t timeout);

}  // namespace vantrel
