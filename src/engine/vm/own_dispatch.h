// The jumps, calls and returns of the dispatch loop that end with a checked
// dispatch of their own; the other ones end by jumping to the loop's one
// shared dispatch (the labels that run on, or jump to a target the table's
// decode checked, all dispatch on their own, unchecked).  A copy of
// the dispatch costs the loop about three values and a block per label, and
// past a certain product of values and blocks GCC allocates the loop's
// registers by a simple method that spills the script call's values (every
// call then runs some twenty instructions more).  Listed: the labels that
// took at least 0.1% of the dispatches of one of the bench programs
// (callgrind), by their names in the loop (see interpreter_loop.inc).
#pragma once

#include <array>
#include <string_view>

namespace vantrel::vm {

inline constexpr std::array kOwnDispatch = {
    "ocDecCall_EndTry",
    "ocDecTry",
    "ocIncCall_PVar",
    "ocIncCall_Ptr",
    "ocIncCall_Var",
    "ocJmpR",
    "ocJmpRIf32_Ptr",
    "ocJmpRIf32_Stk",
    "ocJmpRIfNot16_Var",
    "ocJmpRIfNot32_PVar",
    "ocJmpRIfNot32_Ptr",
    "ocJmpRIfNot32_Stk",
    "ocJmpRIfNot8_PStk",
    "ocJmpRIfNot8_Stk",
    "ocJmpSafeR",
};

consteval bool OwnDispatch(std::string_view Key) {
  for (std::string_view k : kOwnDispatch)
    if (k == Key) return true;
  return false;
}

}  // namespace vantrel::vm
