// The drive table: drive 0 is the working folder, AddDisk appends folders
// as drives 1 to 254 (255 when the table is full; a folder added again
// keeps its number).  The table is process-wide and guarded, so server
// sessions may share it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

uint8_t AddDisk(std::string_view Path);
// Free bytes for the unprivileged user / total bytes of the file system
// that holds the drive's folder; -1 for an unknown drive or a failure.
int64_t DiskFree(uint8_t Drive);
int64_t DiskSize(uint8_t Drive);

}  // namespace vantrel
