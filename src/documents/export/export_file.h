// The output file of the data-set exports: a file created (or truncated)
// by name through the run-time's file stream, written through a buffer so
// that the many small pieces of a record cost no system call each.
//
// Close writes what is buffered and closes the file, raising the stream's
// write error.  Destroying an open file (an export interrupted by an error)
// writes what is buffered as far as it can and closes it: the partial file
// stays, and the error that interrupted the export is the one the caller
// sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/streams.h"

namespace vantrel {

class ExportFile {
 public:
  // Raises EFCreateError when the file cannot be created.
  explicit ExportFile(const std::string& FileName);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  void Put(std::string_view Bytes) {
    FBuffer.append(Bytes);
    if (FBuffer.size() >= kFlushAt) Flush();
  }
  void PutByte(uint8_t B) {
    FBuffer.push_back(static_cast<char>(B));
    if (FBuffer.size() >= kFlushAt) Flush();
  }
  // Little-endian stores.
  void PutWord(uint16_t W) {
    PutByte(static_cast<uint8_t>(W));
    PutByte(static_cast<uint8_t>(W >> 8));
  }
  void PutDouble(double D);

  void Close();

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  void Flush();

  std::unique_ptr<TFileStream> FStream;
  std::string FBuffer;
};

}  // namespace vantrel
