// The pid file a program keeps while it runs as root: the folder (default
// "/var/run/"), the file-name part of the program's own path, ".pid"; it
// holds the process id in decimal and one line feed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vantrel {

// PidDir (a "/" is added when it lacks one) + the file-name part of
// OwnPath + ".pid".
std::string PidFileName(std::string_view PidDir, std::string_view OwnPath);

// Creates or truncates Path and writes Pid and a line feed in one write.
// Raises EInOutError (with the run-time library's I/O message) when the file
// cannot be created or written.
void WritePidFile(const std::string& Path, pid_t Pid);

// Deletes the pid file when it goes out of scope, on every path out of the
// program; the result of the delete is ignored.  An empty name deletes
// nothing.
class TPidFileGuard {
 public:
  explicit TPidFileGuard(std::string Path) : FPath(std::move(Path)) {}
  TPidFileGuard(const TPidFileGuard&) = delete;
  TPidFileGuard& operator=(const TPidFileGuard&) = delete;
  ~TPidFileGuard() { Remove(); }
  void Remove();
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace vantrel
