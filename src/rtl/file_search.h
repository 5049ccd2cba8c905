// Folder searches by pattern (find-first / find-next / find-close).
//
// FindFirst splits the pattern at its last "/" into a folder (empty: the
// working folder) and a name mask in which "*" and "?" are wildcards, reads
// the whole folder at once, keeps the matching names sorted in byte order
// and closes the folder again, so a record holds no descriptor.
//
// Entry attributes: 16 for a folder (after following links), 1024 for a
// symbolic link, 2 for a name starting with ".", 4 for a device, pipe or
// socket, 1 when the effective user cannot write it.  An entry is reported
// when each of its bits 2, 4, 8 and 16 is also in the mask; bits 1, 32 and
// 1024 never filter.  "." and ".." are never reported.
//
// Result codes: 0 found, 18 no (further) entry, else the I/O code of the
// folder's failure (2, 3 or 5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int32_t kFindNoMoreFiles = 18;

struct SearchRecord {
  int32_t Time = 0;  // modification time, Unix seconds
  int64_t Size = -1;
  int32_t Attr = 0;
  std::string Name;
  // The search itself.
  std::string Folder;  // with its trailing "/", or empty
  std::vector<std::string> Names;
  std::size_t Next = 0;
  int32_t Mask = 0;
};

// True when NAME matches MASK ("*" any run of bytes, "?" one byte).
bool MatchesMask(std::string_view Mask, std::string_view Name);
// The attribute bits of the entry PATH (0 when it cannot be examined) and,
// through the outputs, its size and modification time.
int32_t EntryAttributes(const std::string& Path, std::string_view Name, int64_t& Size, int64_t& MTime);

int32_t FindFirst(std::string_view Pattern, int32_t Mask, SearchRecord& Rec);
int32_t FindNext(SearchRecord& Rec);
// Forgets the search; the record shows no entry afterwards.
void FindClose(SearchRecord& Rec);

}  // namespace vantrel
