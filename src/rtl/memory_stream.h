// A growable in-memory byte stream with a position: the small start of the
// run-time's stream classes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class TMemoryStream {
 public:
  enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

  // Writes at the position (growing the stream as needed); returns the count.
  int64_t Write(const void* buffer, int64_t count);
  int64_t Write(std::string_view data) { return Write(data.data(), static_cast<int64_t>(data.size())); }
  // Reads up to count bytes from the position; returns the count read.
  int64_t Read(void* buffer, int64_t count);
  // Moves the position (clamped at 0; beyond the end is allowed, a later
  // write fills the gap with zeros); returns the new position.
  int64_t Seek(int64_t offset, int origin);

  int64_t Position() const { return position_; }
  void SetPosition(int64_t pos) { Seek(pos, soFromBeginning); }
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size);
  void Clear();
  const char* Memory() const { return data_.data(); }
  // The whole content.
  const std::string& DataString() const { return data_; }

 private:
  std::string data_;
  int64_t position_ = 0;
};

}  // namespace vantrel
