/*
 * Names, writes and deletes the file that holds a process id. Writing replaces earlier content,
 * and a failed or short write is raised only after the descriptor is closed.
 */
#include "host/pid_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/io_result.h"

namespace vantrel {

std::string PidFileName(std::string_view PidDir, std::string_view OwnPath) {
  std::string name(PidDir);
  if (!name.empty() && name.back() != '/') name += '/';
  const std::size_t slash = OwnPath.rfind('/');
  // "/var/run" with "/usr/bin/kq2" gives "/var/run/kq2.pid"; a path without a slash is used whole.
  name.append(slash == std::string_view::npos ? OwnPath : OwnPath.substr(slash + 1));
  name += ".pid";
  return name;
}

void WritePidFile(const std::string& Path, pid_t Pid) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) RaiseIoError(IoCodeFromErrno(errno));
  const std::string line = std::to_string(Pid) + "\n";
  const ssize_t n = ::write(fd, line.data(), line.size());
  // Kept because close may change errno before the error is raised.
  const int err = errno;
  const bool closed = ::close(fd) == 0;
  if (n != static_cast<ssize_t>(line.size())) RaiseIoError(n < 0 ? IoCodeFromErrno(err) : kIoDiskFull);
  if (!closed) RaiseIoError(IoCodeFromErrno(errno));
}

void TPidFileGuard::Remove() {
  if (!FPath.empty()) ::unlink(FPath.c_str());
}

}  // namespace vantrel
