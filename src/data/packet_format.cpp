/*
 * Turns a TDataPacket into one byte string and back. EncodePacket appends the header, field
 * definitions, records and end mark through a writer; DecodePacket reads the same sequence through
 * a bounds-checked cursor and stops at the first thing that does not fit. Both ask
 * PacketNativeSize how wide a value is, because fixed-size values are stored without a length. A
 * change there therefore changes the format for both sides at once.
 */
#include "data/packet_format.h"

#include <cstring>

namespace vantrel {

namespace {

class TWriter {
 public:
  void Bytes(const void* p, std::size_t n) { FOut.append(static_cast<const char*>(p), n); }
  void U8(uint8_t v) { FOut.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void I32(int32_t v) { Bytes(&v, 4); }
  std::string Take() { return std::move(FOut); }

 private:
  std::string FOut;
};

class TReader {
 public:
  explicit TReader(std::string_view Data) : FData(Data) {}
  bool Bytes(std::size_t n, std::string_view& out) {
    // FPos never exceeds the size, so this subtraction cannot wrap, whereas FPos + n could. A
    // refused read leaves the position and out untouched.
    if (n > FData.size() - FPos) return false;
    out = FData.substr(FPos, n);
    FPos += n;
    return true;
  }
  template <typename T>
  bool Value(T& v) {
    std::string_view s;
    if (!Bytes(sizeof(T), s)) return false;
    std::memcpy(&v, s.data(), sizeof(T));
    return true;
  }
  std::size_t Left() const { return FData.size() - FPos; }

 private:
  std::string_view FData;
  std::size_t FPos = 0;
};

// Differs from -1 so that DecodePacket can refuse types without a size and still let blobs
// through.
constexpr int32_t kBlobSize = -2;

}  // namespace

int32_t PacketNativeSize(const TPacketFieldDef& Def) {
  // Checked for every type, even those that ignore Size. The cap keeps the arithmetic below well
  // inside int32_t: the largest wide string gives 2 * (1048576 + 1) = 2097154. A string of Size 10
  // takes 11 bytes, a wide one 22.
  if (Def.Size < 0 || Def.Size > (1 << 20)) return -1;
  switch (Def.DataType) {
    case ftString: case ftFixedChar: return Def.Size + 1;
    case ftWideString: return 2 * (Def.Size + 1);
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: return 8;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftTypedBinary: case ftWideMemo: return kBlobSize;
    default: return -1;
  }
}

bool IsDataPacket(std::string_view Data) {
  return Data.size() >= 8 && std::memcmp(Data.data(), kPacketSignature, 8) == 0;
}

std::string EncodePacket(const TDataPacket& Packet) {
  TWriter w;
  w.Bytes(kPacketSignature, 8);
  w.U32(kPacketVersion);
  w.U32(static_cast<uint32_t>(Packet.Fields.size()));
  std::vector<int32_t> sizes;
  for (const TPacketFieldDef& f : Packet.Fields) {
    w.U16(static_cast<uint16_t>(f.Name.size()));
    w.Bytes(f.Name.data(), f.Name.size());
    w.I32(static_cast<int32_t>(f.DataType));
    w.I32(f.Size);
    w.U8(f.Required ? 1 : 0);
    sizes.push_back(PacketNativeSize(f));
  }
  w.U32(static_cast<uint32_t>(Packet.Records.size()));
  for (const TPacketRecord& r : Packet.Records) {
    w.U8(static_cast<uint8_t>(r.Status));
    for (std::size_t i = 0; i < Packet.Fields.size(); ++i) {
      // The index is not checked: a record must bring at least one value per field, in field
      // order.
      const TPacketValue& v = r.Values[i];
      w.U8(v.Null ? 0 : 1);
      if (v.Null) continue;
      if (sizes[i] == kBlobSize) {
        w.U32(static_cast<uint32_t>(v.Bytes.size()));
        w.Bytes(v.Bytes.data(), v.Bytes.size());
      } else {
        std::string fixed = v.Bytes;
        // Pads with NULs or cuts to the exact width the reader will take: "AB" in a string field
        // of Size 4 becomes 5 bytes.
        fixed.resize(static_cast<std::size_t>(sizes[i]), '\0');
        w.Bytes(fixed.data(), fixed.size());
      }
    }
  }
  w.Bytes(kPacketEndMark, 8);
  return w.Take();
}

bool DecodePacket(std::string_view Data, TDataPacket& Packet) {
  Packet = TDataPacket{};
  TReader r(Data);
  std::string_view sig;
  uint32_t version = 0, fieldCount = 0, recordCount = 0;
  if (!r.Bytes(8, sig) || std::memcmp(sig.data(), kPacketSignature, 8) != 0) return false;
  if (!r.Value(version) || version != kPacketVersion) return false;
  // A definition takes at least 2 + 4 + 4 + 1 = 11 bytes besides its name, so with 110 bytes left
  // a count above 10 is refused before the loop. A packet without fields is refused too.
  if (!r.Value(fieldCount) || fieldCount == 0 || fieldCount > r.Left() / 11) return false;
  std::vector<int32_t> sizes;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    TPacketFieldDef f;
    uint16_t len = 0;
    std::string_view name;
    int32_t type = 0;
    uint8_t flags = 0;
    if (!r.Value(len) || len == 0 || !r.Bytes(len, name) || !r.Value(type) || !r.Value(f.Size) || !r.Value(flags))
      return false;
    if (type < 0 || type >= kFieldTypeCount || flags > 1) return false;
    f.Name.assign(name);
    f.DataType = static_cast<TFieldType>(type);
    f.Required = flags != 0;
    const int32_t size = PacketNativeSize(f);
    if (size == -1) return false;
    sizes.push_back(size);
    Packet.Fields.push_back(std::move(f));
  }
  // Every record takes at least a status byte and a flag per field.
  if (!r.Value(recordCount) || recordCount > r.Left() / (1 + fieldCount)) return false;
  Packet.Records.reserve(recordCount);
  for (uint32_t n = 0; n < recordCount; ++n) {
    TPacketRecord rec;
    uint8_t status = 0;
    if (!r.Value(status) || status > usDeleted) return false;
    rec.Status = static_cast<TUpdateStatus>(status);
    rec.Values.resize(fieldCount);
    for (uint32_t i = 0; i < fieldCount; ++i) {
      uint8_t flag = 0;
      if (!r.Value(flag) || flag > 1) return false;
      TPacketValue& v = rec.Values[i];
      v.Null = flag == 0;
      if (v.Null) continue;
      std::string_view bytes;
      if (sizes[i] == kBlobSize) {
        uint32_t len = 0;
        if (!r.Value(len) || !r.Bytes(len, bytes)) return false;
      } else if (!r.Bytes(static_cast<std::size_t>(sizes[i]), bytes)) {
        return false;
      }
      // Copies out of the view, so the packet does not depend on Data afterwards.
      v.Bytes.assign(bytes);
    }
    Packet.Records.push_back(std::move(rec));
  }
  std::string_view end;
  if (!r.Bytes(8, end) || std::memcmp(end.data(), kPacketEndMark, 8) != 0) return false;
  return r.Left() == 0;
}

}  // namespace vantrel
