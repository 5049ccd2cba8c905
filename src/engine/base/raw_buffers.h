// Native routines whose untyped parameter is raw memory: they copy as many
// bytes as their count says into or out of the variable's own storage
// (BlockRead and BlockWrite of untyped files, the streams' Read, Write,
// ReadBuffer and WriteBuffer).  The compiler gives them no variable that
// holds references (a string, a dynamic array, a Variant, a record or
// static array with such parts): raw bytes written there replace the
// references the variable's release then follows, and bytes read from
// there are the references themselves (and whatever lies past the slot).
//
// A routine is noted once, before any compile: by a static initializer of
// the file that defines its native.
#pragma once

namespace vantrel {

void NoteRawBufferRoutine(const void* Native);
bool IsRawBufferRoutine(const void* Native);

}  // namespace vantrel
