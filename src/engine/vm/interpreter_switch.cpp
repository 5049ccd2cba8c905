// The dispatch loop through a plain switch (the reference for the jump-table
// form and the fallback where labels as values are missing).
#include "engine/vm/machine.h"

#define VANTREL_VM_COMPUTED_GOTO 0
#define VANTREL_VM_LOOP RunSwitch
#include "engine/vm/interpreter_loop.inc"
