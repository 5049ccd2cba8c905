/*
 * Takes slash-separated paths apart as text, and asks the system about files and folders. The
 * Extract functions cut at the last slash or dot and never touch the disk, so a path need not
 * exist. Names given to stat, mkdir, rmdir or rename by the public functions first pass
 * UsableFileName, and a refused one gives false like any other failure. ForceDirectories and
 * FileSearch build on these simpler functions.
 */
#include "rtl/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace vantrel {

namespace {

// Besides giving an owned result, the copy ends in the NUL the system calls need, which a view
// does not promise.
std::string Z(std::string_view s) { return std::string(s); }

// Empty parts are dropped, so leading, trailing and doubled slashes leave no trace. The views
// point into dir's storage, which must outlive them.
std::vector<std::string_view> Components(std::string_view dir) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < dir.size()) {
    std::size_t j = dir.find('/', i);
    if (j == std::string_view::npos) j = dir.size();
    if (j > i) out.push_back(dir.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string ExtractFilePath(std::string_view FName) {
  const std::size_t p = FName.rfind('/');
  return p == std::string_view::npos ? std::string() : Z(FName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view FName) {
  const std::size_t p = FName.rfind('/');
  if (p == std::string_view::npos) return {};
  // The root keeps its slash: "/etc" gives "/", not an empty name.
  if (p == 0) return "/";
  return Z(FName.substr(0, p));
}

std::string ExtractFileName(std::string_view FName) {
  const std::size_t p = FName.rfind('/');
  return p == std::string_view::npos ? Z(FName) : Z(FName.substr(p + 1));
}

std::string ExtractFileDrive(std::string_view) { return {}; }

std::string ExtractFileExt(std::string_view FName) {
  const std::size_t dot = FName.rfind('.');
  const std::size_t slash = FName.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while "/a/.rc"
  // gives ".rc".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return Z(FName.substr(dot));
}

std::string ChangeFileExt(std::string_view FName, std::string_view NewExt) {
  const std::size_t dot = FName.rfind('.');
  const std::size_t slash = FName.rfind('/');
  std::string base =
      (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) ? Z(FName) : Z(FName.substr(0, dot));
  // NewExt brings its own dot: "a.txt" with "bak" gives "abak". An empty one strips the extension.
  base.append(NewExt);
  return base;
}

// The text after BasePath's last slash is ignored, so a base folder needs its trailing slash. From
// "/a/b/x" to "/a/d/y" one part is shared, b costs one "../", and the result is "../d/y". Parts
// are compared as plain text, "." and ".." included.
std::string ExtractRelativePath(std::string_view BasePath, std::string_view DestPath) {
  const std::string baseDir = ExtractFilePath(BasePath);
  const std::string destDir = ExtractFilePath(DestPath);
  const std::vector<std::string_view> b = Components(baseDir), d = Components(destDir);
  std::size_t common = 0;
  while (common < b.size() && common < d.size() && b[common] == d[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < b.size(); ++i) out += "../";
  for (std::size_t i = common; i < d.size(); ++i) {
    out.append(d[i]);
    out += '/';
  }
  out += ExtractFileName(DestPath);
  return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view Path) {
  std::string s(Path);
  // An empty path becomes "/", the root.
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool FileExists(std::string_view Name) {
  if (!UsableFileName(Name)) return false;
  struct stat st {};
  // stat follows links, so a dangling link does not exist here; anything but a folder counts,
  // devices too.
  return ::stat(Z(Name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view Name) {
  if (!UsableFileName(Name)) return false;
  struct stat st {};
  return ::stat(Z(Name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view Dir) { return UsableFileName(Dir) && ::mkdir(Z(Dir).c_str(), 0777) == 0; }
bool RemoveDir(std::string_view Dir) { return UsableFileName(Dir) && ::rmdir(Z(Dir).c_str()) == 0; }

bool ForceDirectories(std::string_view Dir) {
  if (!UsableFileName(Dir)) return false;
  std::string path(Dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // No folder can be made under a name the system refuses as too long.
  if (path.empty() || path.size() >= PATH_MAX) return false;
  // Up to the nearest folder that exists, then each missing one below it
  // in turn (a loop: a path of thousands of levels needs no deep stack).
  std::vector<std::string> missing;
  for (std::string p = path; !DirectoryExists(p);) {
    std::string parent = ExtractFileDir(p);
    missing.push_back(std::move(p));
    // Ends the climb where no parent is left: a relative path runs out at "", and the root is its
    // own parent.
    if (parent.empty() || parent == missing.back()) break;
    p = std::move(parent);
  }
  // Outermost folder first, as mkdir needs the parent. A folder that is already there is no
  // failure: another process may have made it, or a doubled slash listed it twice ("a/" after
  // "a").
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0777) != 0 && !(errno == EEXIST && DirectoryExists(*it))) return false;
  return true;
}

bool RenameFile(std::string_view OldName, std::string_view NewName) {
  return UsableFileName(OldName) && UsableFileName(NewName) && ::rename(Z(OldName).c_str(), Z(NewName).c_str()) == 0;
}

std::string FileSearch(std::string_view Name, std::string_view DirList, bool ImplicitCurrentDir) {
  if (ImplicitCurrentDir && FileExists(Name)) return Z(Name);
  std::size_t i = 0;
  while (i <= DirList.size()) {
    std::size_t j = DirList.find(':', i);
    if (j == std::string_view::npos) j = DirList.size();
    std::string_view dir = DirList.substr(i, j - i);
    // An empty entry is skipped; with the delimiter added it would search the root.
    if (!dir.empty()) {
      std::string full = IncludeTrailingPathDelimiter(dir);
      full.append(Name);
      if (FileExists(full)) return full;
    }
    i = j + 1;
  }
  return {};
}

std::string GetUserDir() {
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  // An empty HOME counts as unset, and the user database is asked instead. If that gives nothing
  // either, the result is "/".
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir ? pw->pw_dir : "";
  }
  return IncludeTrailingPathDelimiter(h);
}

std::string GetTempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = (t != nullptr && *t != '\0') ? t : "/tmp";
  return IncludeTrailingPathDelimiter(dir);
}

}  // namespace vantrel
