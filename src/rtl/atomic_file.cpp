#include "rtl/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "rtl/exceptions.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

std::atomic<AtomicWriteFn> g_write{nullptr};

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw EInOutError(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteFn fn) { g_write.store(fn); }

namespace {

// Writes Data to Fd whole, then flushes it; the error number, or 0.
int WriteAll(int Fd, std::string_view Data) {
  AtomicWriteFn write_fn = g_write.load();
  if (!write_fn) write_fn = &::write;
  const char* p = Data.data();
  std::size_t left = Data.size();
  while (left > 0) {
    ssize_t n = write_fn(Fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A device or a pipe takes no flush (EINVAL): what it took is written.
  return ::fsync(Fd) != 0 && errno != EINVAL ? errno : 0;
}

// The file itself rewritten, where a new file renamed over it would lose
// what only the file has: the other names of a hard link, or an owner this
// process cannot give a new file.
void SaveInPlace(const std::string& path, std::string_view data) {
  // Non-blocking: a pipe with no reader is refused rather than waited for.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) Fail(path, "Unable to create file", errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (const int err = WriteAll(fd, data); err != 0) {
    ::close(fd);
    Fail(path, "Unable to write file", err);
  }
  if (::close(fd) != 0) Fail(path, "Unable to write file", errno);
}

}  // namespace

void SaveFileAtomic(const std::string& name, std::string_view data) {
  // A symbolic link is followed: the file it names is the one replaced.
  // A name cut short by a NUL names no file, and none can be made under it.
  if (!UsableFileName(name)) Fail(name, "Unable to create file", ENOENT);
  std::string path = name;
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) {
      SaveInPlace(name, data);  // a link to no file yet: it is made through the link
      return;
    }
    path = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  const bool had_old = exists && S_ISREG(old.st_mode);
  // A device or a pipe is written to, never replaced by a file; a folder
  // fails below as ever.
  if (exists && !had_old && !S_ISDIR(old.st_mode)) return SaveInPlace(path, data);
  // A file this process may not write stays as it is.
  if (had_old && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, "Unable to create file", errno);
  if (had_old && old.st_nlink > 1) return SaveInPlace(path, data);

  thread_local std::mt19937_64 gen(std::random_device{}());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(gen()));
    temp = path + suffix;
    // In place of a file that exists, the new one is made readable by its
    // owner at most until it has the old mode: a file of mode 0600 never
    // shows its contents to others while it is saved.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                had_old ? (old.st_mode & 0600) : 0666);
    if (fd >= 0 || errno == EEXIST) continue;
    const int err = errno;
    // A folder this process may not write, holding a file it may: the file
    // itself is rewritten (it was found writable above).
    if (had_old && (err == EACCES || err == EPERM || err == EROFS)) return SaveInPlace(path, data);
    Fail(path, "Unable to create file", err);
  }
  if (fd < 0) Fail(path, "Unable to create file", EEXIST);

  auto abandon = [&](int err, const char* what) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(path, what, err);
  };
  if (had_old) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return SaveInPlace(path, data);
    }
  }
  // The mode is set after the owner (a change of owner clears the set-id
  // bits) and before the first byte.
  if (had_old && ::fchmod(fd, old.st_mode & 07777) != 0) abandon(errno, "Unable to write file");
  if (const int err = WriteAll(fd, data); err != 0) abandon(err, "Unable to write file");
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
