/*
 * Defines the stack's range error once, outside the TZaroStack template.
 */
#include "engine/base/stack.h"

namespace vantrel::stack_detail {

void RaiseOutOfStackRange() { ZaroException("Out of stack range"); }

}  // namespace vantrel::stack_detail
