// The link between the compiler and the expression and statement parsers:
// the hooks through which the parsers recognise and make intrinsic nodes.
#pragma once

namespace vantrel {

// Points the parser hooks (TParserHooks) at the intrinsic nodes: the
// internal-method test, the test for a call that takes one argument without
// parentheses, and the maker of label nodes.  Safe to call more than once
// and from several threads; the engine's start-up routine calls it.
void InitParserHooks();

}  // namespace vantrel
