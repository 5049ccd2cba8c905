// An error a destructor cannot raise (the last flush of a buffered file
// that failed while the file object was freed) waits on its thread for
// whoever freed the object: a script's Free, an owner's Clear or Delete,
// the host at the end of a run.  Only the first waits; later ones are
// dropped until it is taken.
#pragma once

#include <exception>

namespace vantrel {

void NoteDestroyError(std::exception_ptr Error) noexcept;
// The waiting error, handed over (nullptr: none).
std::exception_ptr TakeDestroyError() noexcept;
// Raises the waiting error, if any.
void RaiseDestroyError();

}  // namespace vantrel
