#include "documents/export/export_file.h"

#include <cstring>

namespace vantrel {

ExportFile::ExportFile(const std::string& FileName) : FStream(std::make_unique<TFileStream>(FileName, fmCreate)) {
  FBuffer.reserve(kFlushAt + 512);
}

ExportFile::~ExportFile() {
  if (!FStream) return;
  try {
    Flush();
  } catch (...) {
    // The error that interrupted the export goes on; this one would hide it.
  }
}

void ExportFile::PutDouble(double D) {
  static_assert(sizeof(double) == 8);
  uint64_t bits;
  std::memcpy(&bits, &D, 8);
  for (int i = 0; i < 8; ++i) PutByte(static_cast<uint8_t>(bits >> (8 * i)));
}

void ExportFile::Flush() {
  if (FBuffer.empty()) return;
  try {
    FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  } catch (...) {
    FBuffer.clear();  // not tried again on destruction
    throw;
  }
  FBuffer.clear();
}

void ExportFile::Close() {
  if (!FStream) return;
  Flush();
  FStream.reset();
}

}  // namespace vantrel
