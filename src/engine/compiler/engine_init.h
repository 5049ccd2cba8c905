// Process start-up of the script engine: the evaluation grid and type
// system, the tree's intrinsic node factory, the makers of the
// internal-method names and the parser's hooks over the intrinsic nodes.
// Hosts call InitCompilerUnit once before the first compiler is made
// (later calls do nothing).
#pragma once

#include <cstddef>

namespace vantrel {

void InitCompilerUnit();

// The stack a thread needs to compile and run any script the engine
// accepts.  Script calls live on the machine's own stores, not on the
// thread's stack; what recurses natively is bounded by the engine: the
// compiler's descent and its passes over a tree (kZaroMaxParseDepth,
// kZaroMaxExprDepth), and runs nested through native callbacks, which stop
// with EStackOverflow while less than 512 KB of the stack is left.  The
// deepest of them fits in 1 MB (a compile at the nesting limits in 256 KB);
// the rest leaves the libraries that scripts call room as a program's main
// thread gives them (tests/unit/engine/compiler/deep_nesting_test.cpp runs
// the deepest forms on a thread of this size).  The sanitizer builds'
// frames are several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kScriptThreadStackSize = std::size_t{16} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr std::size_t kScriptThreadStackSize = std::size_t{16} << 20;
#else
inline constexpr std::size_t kScriptThreadStackSize = std::size_t{4} << 20;
#endif
#else
inline constexpr std::size_t kScriptThreadStackSize = std::size_t{4} << 20;
#endif

}  // namespace vantrel
