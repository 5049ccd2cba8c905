/*
 * Builds log lines from a time, host, process id and optionally a thread id, and appends them to a
 * file. AppendToLogFile takes the line from MakeLogLine and hands it to APPENDTOFILE, which opens
 * and closes the file for each line. Opening creates a missing file but not a missing folder, so
 * EnsureLogFolder has to come first.
 */
#include "host/log_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/io_result.h"
#include "util/environment.h"

namespace vantrel {

std::string EscapeLogMessage(std::string_view Msg) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Msg.size());
  for (const char ch : Msg) {
    // A plain char may be signed; bytes from 128 up would then be negative, pass the test below 32
    // and be escaped.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if ((c < 32 && c != '\t') || c == 127) {
      out += "\\x";
      // High half first: byte 27 gives 1 and 11, so "\x1B".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string FormatLogLine(TDateTime Now, std::string_view Host, uint32_t Pid, uint64_t Tid, std::string_view Msg) {
  std::string line = FormatDateTime("mmm dd hh:nn:ss", Now, EnglishFormatSettings());
  line += ' ';
  line.append(Host);
  line += " brelvox[";
  line += std::to_string(Pid);
  line += "]: {";
  line += std::to_string(Tid);
  line += "} ";
  line += EscapeLogMessage(Msg);
  return line;
}

std::string FormatLogLineNoThread(TDateTime Now, std::string_view Host, uint32_t Pid, std::string_view Msg) {
  std::string line = FormatDateTime("mmm dd hh:nn:ss", Now, EnglishFormatSettings());
  line += ' ';
  line.append(Host);
  line += " brelvox[";
  line += std::to_string(Pid);
  line += "]: ";
  line += EscapeLogMessage(Msg);
  return line;
}

std::string MakeLogLineNoThread(std::string_view Msg) {
  return FormatLogLineNoThread(NOW(), GETCOMPUTERNAME(), static_cast<uint32_t>(::getpid()), Msg);
}

std::string MakeLogLine(std::string_view Msg) {
  return FormatLogLine(NOW(), GETCOMPUTERNAME(), static_cast<uint32_t>(::getpid()),
                       static_cast<uint64_t>(::gettid()), Msg);
}

void APPENDTOFILE(const std::string& FName, std::string_view Buffer) {
  std::string line(Buffer);
  line += '\n';
  const int fd = ::open(FName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) RaiseIoError(IoCodeFromErrno(errno));
  ssize_t n;
  // Only a write interrupted before it stored anything is repeated; a short one ends the loop and
  // is raised below as a full disk.
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // Kept because close may change errno.
  const int err = errno;
  const bool closed = ::close(fd) == 0;
  if (n != static_cast<ssize_t>(line.size())) RaiseIoError(n < 0 ? IoCodeFromErrno(err) : kIoDiskFull);
  if (!closed) RaiseIoError(IoCodeFromErrno(errno));
}

void AppendToLogFile(const std::string& LogFile, std::string_view Msg) { APPENDTOFILE(LogFile, MakeLogLine(Msg)); }

void EnsureLogFolder(const std::string& LogFile) {
  const std::size_t slash = LogFile.rfind('/');
  // No folder part, or a file directly under "/": nothing to create.
  if (slash == std::string::npos || slash == 0) return;
  const std::string folder = LogFile.substr(0, slash);
  // Each prefix in turn; an existing one fails with EEXIST and is skipped.
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    // For "/var/log/kq2" this makes "/var" at 4, then "/var/log" at 8, parents before children.
    if (pos == folder.size() || folder[pos] == '/') ::mkdir(folder.substr(0, pos).c_str(), 0755);
  }
}

}  // namespace vantrel
