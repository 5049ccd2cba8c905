#include "rtl/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "rtl/exceptions.h"

namespace vantrel {

namespace {

std::atomic<AtomicWriteFn> g_write{nullptr};

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw EInOutError(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteFn fn) { g_write.store(fn); }

void SaveFileAtomic(const std::string& path, std::string_view data) {
  struct stat old {};
  const bool had_old = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  thread_local std::mt19937_64 gen(std::random_device{}());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(gen()));
    temp = path + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail(path, "Unable to create file", errno);
  }
  if (fd < 0) Fail(path, "Unable to create file", EEXIST);

  auto abandon = [&](int err, const char* what) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(path, what, err);
  };
  AtomicWriteFn write_fn = g_write.load();
  if (!write_fn) write_fn = &::write;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write_fn(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno, "Unable to write file");
    }
    if (n == 0) abandon(ENOSPC, "Unable to write file");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (had_old && ::fchmod(fd, old.st_mode & 07777) != 0) abandon(errno, "Unable to write file");
  if (::fsync(fd) != 0) abandon(errno, "Unable to write file");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail(path, "Unable to write file", err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail(path, "Unable to write file", err);
  }
}

}  // namespace vantrel
