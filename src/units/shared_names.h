// Names two units both offer.  A kq2 script may load both (uses all does),
// so such a name is declared only when no global of that name exists yet:
// the unit loaded first keeps its declaration.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

class TZaroCompiler;

// Declares the LongInt constant Name = Value unless a global of that name
// exists; true when it declared it.
bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, int32_t Value);
// The same for an AnsiString constant.
bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, std::string_view Text);

}  // namespace vantrel
