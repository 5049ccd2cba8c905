#include "rtl/drives.h"

#include <sys/statvfs.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtl/paths.h"

namespace vantrel {

namespace {

std::mutex gDrivesLock;
std::vector<std::string>& Drives() {
  static std::vector<std::string> drives;  // drive N is drives[N - 1]
  return drives;
}

std::optional<std::string> DrivePath(uint8_t Drive) {
  if (Drive == 0) return std::string(".");
  std::lock_guard<std::mutex> g(gDrivesLock);
  if (Drive > Drives().size()) return std::nullopt;
  const std::string& path = Drives()[Drive - 1];
  if (!UsableFileName(path)) return std::nullopt;  // cut short by a NUL, it names no folder
  return path;
}

int64_t Measure(uint8_t Drive, bool Free) {
  const std::optional<std::string> path = DrivePath(Drive);
  if (!path) return -1;
  struct statvfs sv {};
  if (::statvfs(path->c_str(), &sv) != 0) return -1;
  const uint64_t blocks = Free ? sv.f_bavail : sv.f_blocks;
  return static_cast<int64_t>(blocks * sv.f_frsize);
}

}  // namespace

uint8_t AddDisk(std::string_view Path) {
  std::lock_guard<std::mutex> g(gDrivesLock);
  // The table is the process's: a path added again (every session of a
  // server adding its folder) gets the number it already has, so the table
  // fills only with different paths.
  Path = Path.substr(0, 255);
  for (std::size_t i = 0; i < Drives().size(); ++i)
    if (Drives()[i] == Path) return static_cast<uint8_t>(i + 1);
  if (Drives().size() >= 254) return 255;
  Drives().emplace_back(Path);
  return static_cast<uint8_t>(Drives().size());
}

int64_t DiskFree(uint8_t Drive) { return Measure(Drive, true); }
int64_t DiskSize(uint8_t Drive) { return Measure(Drive, false); }

}  // namespace vantrel
