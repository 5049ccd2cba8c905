// Component streaming: writing a component's properties to a stream and
// reading them back, bare or after a resource header.
//
// Format of a component (all integers little-endian; a text is a 4-byte
// length followed by its bytes, as TStream::WriteAnsiString writes it):
//   "VCP1"             signature, 4 bytes
//   text               class name
//   text               Name
//   byte               1 when a Tag follows, 0 when not
//   8 bytes            Tag (signed), only when written: when it differs from
//                      the ancestor's (0 without an ancestor)
//
// Resource header:
//   "VRS1"             signature, 4 bytes
//   text               resource name
//   4 bytes            size of the data after the header (signed); written
//                      as 0 by WriteResourceHeader and patched by
//                      FixupResourceHeader.  FixupInfo is the stream
//                      position of this field.
//
// Damaged data raises EStreamError "Invalid component data" or "Invalid
// resource header"; data cut short raises EReadError.  Nothing of the
// target component changes unless the whole component was read, and a
// seekable stream is left where the failed read began.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

class TStream;
class TComponent;

void WriteComponent(TStream& S, TComponent& Instance);
// The properties of Instance that differ from Ancestor (nil: from a new
// component).
void WriteDescendent(TStream& S, TComponent& Instance, const TComponent* Ancestor);
// Fills Instance (nil: a new component of the streamed class, which the
// caller owns) and returns it.
TComponent* ReadComponent(TStream& S, TComponent* Instance);

void WriteResourceHeader(TStream& S, std::string_view ResName, int32_t& FixupInfo);
void FixupResourceHeader(TStream& S, int32_t FixupInfo);
// Reads and checks a header; returns the resource name.
std::string ReadResHeader(TStream& S);
void WriteComponentRes(TStream& S, std::string_view ResName, TComponent& Instance);
void WriteDescendentRes(TStream& S, std::string_view ResName, TComponent& Instance, const TComponent* Ancestor);
TComponent* ReadComponentRes(TStream& S, TComponent* Instance);

// The classes ReadComponent(nil) can create, by name (TComponent is there
// from the start; later classes add theirs).
using TComponentFactory = std::function<TComponent*()>;
void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory);

}  // namespace vantrel
