// The binary packet format of the in-memory data sets.
//
// Little-endian throughout:
//   8 bytes   signature "VTLDSPK1"
//   u32       version (1)
//   u32       field count F
//   F times:  u16 name length, name bytes, i32 field type, i32 size,
//             u8 flags (bit 0 required)
//   u32       record count R
//   R times:  u8 update status (the data sets save 0, unmodified), then
//             per field:
//             u8 null flag (1 = has a value); when set, the value:
//               blob types: u32 length, then the bytes
//               others: the native form (the field's DataSize bytes)
//   8 bytes   end mark "VTLDSEND"
// A reader checks every length against what is left of the input before it
// allocates, and refuses anything that does not end exactly at the end mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_types.h"

namespace vantrel {

inline constexpr char kPacketSignature[9] = "VTLDSPK1";
inline constexpr char kPacketEndMark[9] = "VTLDSEND";
inline constexpr uint32_t kPacketVersion = 1;

struct TPacketFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int32_t Size = 0;
  bool Required = false;
};

// One field value: null, or its native bytes (blob contents for blobs).
struct TPacketValue {
  bool Null = true;
  std::string Bytes;
};

struct TPacketRecord {
  TUpdateStatus Status = usUnmodified;
  std::vector<TPacketValue> Values;
};

struct TDataPacket {
  std::vector<TPacketFieldDef> Fields;
  std::vector<TPacketRecord> Records;
};

// The native size of a non-blob field of that definition; -1 for a type the
// format does not carry.
int32_t PacketNativeSize(const TPacketFieldDef& Def);
std::string EncodePacket(const TDataPacket& Packet);
// False (Packet unspecified) when Data is not one whole, sound packet.
bool DecodePacket(std::string_view Data, TDataPacket& Packet);
// True when Data starts with the signature.
bool IsDataPacket(std::string_view Data);

}  // namespace vantrel
