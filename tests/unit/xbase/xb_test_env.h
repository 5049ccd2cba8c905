// Shared helpers of the xBase tests: a scratch folder, file bytes, and a
// forked child that reports which byte ranges other processes lock.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xbtest {

// A fresh folder under the temporary directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/xbaseXXXXXX";
    const char* d = mkdtemp(tmpl);
    path_ = d ? d : "/tmp";
  }
  ~ScratchDir() {
    const std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Str(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

struct Probe {
  bool locked = false;
  int64_t start = 0;
  int64_t len = 0;
};

// Asks a forked child, through F_GETLK on its own descriptor, whether
// another process locks any byte of (start, len), and which range.
inline Probe ChildProbe(const std::string& path, int64_t start, int64_t len) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Probe p;
    const int fd = open(path.c_str(), O_RDONLY);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (fd >= 0 && fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
      p.locked = true;
      p.start = fl.l_start;
      p.len = fl.l_len;
    }
    if (write(fds[1], &p, sizeof p) != sizeof p) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  Probe p;
  if (read(fds[0], &p, sizeof p) != sizeof p) p = Probe{};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return p;
}

}  // namespace xbtest
