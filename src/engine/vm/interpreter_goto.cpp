// The dispatch loop through a jump table of label addresses (GCC's labels as
// values); other compilers get the switch form.
#include "engine/vm/machine.h"

#if defined(__GNUC__)
#define VANTREL_VM_COMPUTED_GOTO 1
#else
#define VANTREL_VM_COMPUTED_GOTO 0
#endif
#define VANTREL_VM_LOOP RunGoto
#include "engine/vm/interpreter_loop.inc"
