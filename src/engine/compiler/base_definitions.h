// The base definitions every compile starts from: the predefined words,
// the "system" namespace, the compiler's own "!" functions, "ToString" with
// its native overloads, the magic methods "_Dispose" and "_Assign" whose
// missing overloads are generated on demand, the system library, and the
// core routines written in the script language (queued as delayed code).
#pragma once

#include <span>

#include "engine/types/overloads.h"

namespace vantrel {

class TZaroCompiler;

// The whole sequence, in order; TZaroCompiler::InitBaseDefinitions runs it.
void AddBaseDefinitions(TZaroCompiler* C);

// The steps, in the order AddBaseDefinitions runs them.
void AddPredefinedWords(TZaroCompiler* C, bool ServerBuild);
void AddSystemNamespace(TZaroCompiler* C);
void AddCompilerFuncs(TZaroCompiler* C);
// "ToString" with one native overload per base type of the to-string table.
TZaroType_OverloadedMethod* AddToString(TZaroCompiler* C);
TZaroType_OverloadedMethod* AddDisposeMethod(TZaroCompiler* C);
TZaroType_OverloadedMethod* AddAssignMethod(TZaroCompiler* C);
// The system library's rows registered in order (the server build leaves
// out the interpreter-only rows); most routines and the types given as text
// wait for the first search for a name they declare.
void Register_Pascal(TZaroCompiler* C, bool ServerBuild);
// The core routines' text as delayed code ("!addDelayedCore").
void AddDelayedCore(TZaroCompiler* C);
// Ord, Inc and Dec of an enumeration (or of a subrange cut from one): the
// system library's "Ord", "Inc" and "Dec" sets (registered by
// Register_Pascal) answer an enumeration argument with a member made for
// that type: Ord's result is the enumeration's base integer type, Inc and
// Dec step the variable by an integer count (1 by default).  The sets'
// declared overloads keep their own arguments.
void AddEnumerationOrdinals(TZaroCompiler* C);

// The generators behind the magic methods: each builds the overload for
// exactly the requested types, adds it to Sender and returns it, or nil.
TZaroGlobalVar* GetDisposeMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                     std::span<TZaroType* const> AParams, TZaroType* AResult);
TZaroGlobalVar* GetCopyMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                  std::span<TZaroType* const> AParams, TZaroType* AResult);
TZaroGlobalVar* GetOrdMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                 std::span<TZaroType* const> AParams, TZaroType* AResult);
template <int Sign>
TZaroGlobalVar* GetIncDecMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                    std::span<TZaroType* const> AParams, TZaroType* AResult);
TZaroGlobalVar* GetToStringMethod(TZaroCompiler* C, TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType,
                                      std::span<TZaroType* const> AParams, TZaroType* AResult);

}  // namespace vantrel
