/*
 * Lists the entries of one folder whose names match a wildcard mask. FindFirst reads all matching
 * names into the search record at once, closes the folder and hands over to FindNext, which looks
 * up attributes entry by entry. The record carries all state between calls, so no folder stays
 * open and names added later are not seen.
 */
#include "rtl/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rtl/paths.h"

namespace vantrel {

namespace {

// An entry with one of these bits is skipped unless the caller's mask has that bit too: a folder
// (16) fails with mask 0 and passes with 16. Bits 1 and 1024 never exclude an entry.
constexpr int32_t kFilteringBits = 2 | 4 | 8 | 16;

int32_t FolderErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EACCES:
    case EPERM: return 5;
    default: return 2;
  }
}

void ClearEntry(SearchRecord& Rec) {
  Rec.Time = 0;
  Rec.Size = -1;
  Rec.Attr = 0;
  Rec.Name.clear();
}

}  // namespace

bool MatchesMask(std::string_view Mask, std::string_view Name) {
  // Iterative match with one back-track point for the last "*".
  std::size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && (Mask[m] == '?' || Mask[m] == Name[n])) {
      ++m;
      ++n;
    } else if (m < Mask.size() && Mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries: "*ab" on "aab" fails at the second
      // "a", then matches from there.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == '*') ++m;
  return m == Mask.size();
}

int32_t EntryAttributes(const std::string& Path, std::string_view Name, int64_t& Size, int64_t& MTime) {
  struct stat ls {};
  if (::lstat(Path.c_str(), &ls) != 0) {
    Size = -1;
    MTime = 0;
    return 0;
  }
  int32_t attr = 0;
  struct stat st = ls;
  if (S_ISLNK(ls.st_mode)) {
    attr |= 1024;
    if (::stat(Path.c_str(), &st) != 0) st = ls;  // dangling: the link itself
  }
  // Tested on the link's target, so a link to a folder gets 1024 + 16 = 1040 and is filtered as a
  // folder.
  if (S_ISDIR(st.st_mode)) attr |= 16;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) attr |= 4;
  if (!Name.empty() && Name[0] == '.') attr |= 2;
  if (::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) attr |= 1;
  Size = st.st_size;
  MTime = st.st_mtime;
  return attr;
}

int32_t FindFirst(std::string_view Pattern, int32_t Mask, SearchRecord& Rec) {
  Rec = SearchRecord{};
  const std::size_t slash = Pattern.rfind('/');
  std::string mask;
  if (slash == std::string_view::npos) {
    mask = std::string(Pattern);
  } else {
    Rec.Folder = std::string(Pattern.substr(0, slash + 1));
    mask = std::string(Pattern.substr(slash + 1));
  }
  Rec.Mask = Mask;
  // A folder name cut short by a NUL names no folder; a NUL in the mask
  // matches no entry's name.
  if (!UsableFileName(Rec.Folder)) return FolderErrorCode(ENOENT);
  DIR* d = ::opendir(Rec.Folder.empty() ? "." : Rec.Folder.c_str());
  if (d == nullptr) return FolderErrorCode(errno);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (MatchesMask(mask, n)) Rec.Names.emplace_back(n);
  }
  ::closedir(d);
  // readdir promises no order.
  std::sort(Rec.Names.begin(), Rec.Names.end());
  return FindNext(Rec);
}

int32_t FindNext(SearchRecord& Rec) {
  while (Rec.Next < Rec.Names.size()) {
    const std::string& name = Rec.Names[Rec.Next++];
    int64_t size = 0, mtime = 0;
    const std::string path = Rec.Folder + name;
    struct stat ls {};
    // EntryAttributes gives 0 for a missing entry, which would pass the filter below.
    if (::lstat(path.c_str(), &ls) != 0) continue;  // vanished since the folder was read
    const int32_t attr = EntryAttributes(path, name, size, mtime);
    if ((attr & kFilteringBits & ~Rec.Mask) != 0) continue;
    Rec.Name = name;
    Rec.Attr = attr;
    Rec.Size = size;
    Rec.Time = static_cast<int32_t>(mtime);
    return 0;
  }
  ClearEntry(Rec);
  return kFindNoMoreFiles;
}

// Folder and Mask stay, but FindNext then finds no names left.
void FindClose(SearchRecord& Rec) {
  Rec.Names.clear();
  Rec.Names.shrink_to_fit();
  Rec.Next = 0;
  ClearEntry(Rec);
}

}  // namespace vantrel
