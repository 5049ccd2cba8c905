// Path names, folders and file searches over the "/" separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// False when NAME holds a NUL byte: the system would read the name only up
// to it, so it would reach another file than the one named. Such a name
// names no file: every routine that hands a name to the system asks this
// first and answers as for a name that does not exist.
inline bool UsableFileName(std::string_view Name) { return Name.find('\0') == std::string_view::npos; }

// "/a/b.txt": path "/a/", dir "/a" ("/x" gives "/"), name "b.txt",
// extension ".txt" (the last dot of the name part; "" without one).
std::string ExtractFilePath(std::string_view FName);
std::string ExtractFileDir(std::string_view FName);
std::string ExtractFileName(std::string_view FName);
std::string ExtractFileDrive(std::string_view FName);  // always "" here
std::string ExtractFileExt(std::string_view FName);
std::string ChangeFileExt(std::string_view FName, std::string_view NewExt);
// DestPath relative to the folder of BasePath (the part up to its last "/").
std::string ExtractRelativePath(std::string_view BasePath, std::string_view DestPath);
std::string IncludeTrailingPathDelimiter(std::string_view Path);

// True when NAME exists after following links and is not a folder.
bool FileExists(std::string_view Name);
// True when NAME is a folder after following links.
bool DirectoryExists(std::string_view Name);
bool CreateDir(std::string_view Dir);
bool RemoveDir(std::string_view Dir);
// Creates every missing folder of DIR; True when DIR exists afterwards.
bool ForceDirectories(std::string_view Dir);
bool RenameFile(std::string_view OldName, std::string_view NewName);

// NAME in the working folder (when ImplicitCurrentDir) or in the folders
// of DIRLIST (separated by ":"); the name found, or "".
std::string FileSearch(std::string_view Name, std::string_view DirList, bool ImplicitCurrentDir = true);

// HOME (else the password database's home) with a trailing "/".
std::string GetUserDir();
// TMPDIR (else "/tmp") with a trailing "/".
std::string GetTempDir();

}  // namespace vantrel
