/*
 * Wraps POSIX descriptor calls for the table engine, turning their results into the engine's own
 * return codes and leaving the cause in errno for GETLASTERROR. Reads and writes first seek to a
 * byte offset, so they move the descriptor's position. Locks pass through a replaceable function
 * pointer, while unlocks go straight to the system. The text routines at the end are plain string
 * code and touch neither files nor errno.
 */
#include "util/xbase_os.h"

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "rtl/console.h"
#include "util/ascii_chars.h"

namespace vantrel {

namespace {

// Serves both locking and unlocking, chosen by type. A length of 0 covers everything from position
// to the end of the file, however far it grows, as fcntl defines it.
bool RecordLock(int32_t handle, int64_t position, int64_t length, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(position);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = getpid();
  // Classic process-owned record locks, waiting until granted; an
  // interrupted wait is a refusal (no retry).
  return fcntl(handle, F_SETLKW, &fl) == 0;
}

// Stops at maxLen or at the source's zero, whichever comes first, and then terminates: "ABCDEF"
// with maxLen 4 puts the zero in to[4].
void CopyText(const char* from, char* to, int32_t maxLen) {
  if (!from || !to || from == to) return;
  int32_t i = 0;
  for (; i < maxLen && from[i]; ++i) to[i] = from[i];
  to[i] = '\0';
}


}  // namespace

namespace {
// Atomic, so the source may be swapped while other threads are locking.
std::atomic<XbLockFileSource> gLockSource{nullptr};
}  // namespace

void SetXbLockFileSource(XbLockFileSource Source) { gLockSource.store(Source); }

bool XBSYSLOCKFILE(int32_t HANDLE, int64_t POSITION, int64_t LENGTH) {
  // The pointer is loaded once and called through the local copy, so a reset to nullptr between
  // the test and the call does no harm.
  if (XbLockFileSource src = gLockSource.load()) return src(HANDLE, POSITION, LENGTH);
  return RecordLock(HANDLE, POSITION, LENGTH, F_WRLCK);
}

bool XBSYSUNLOCKFILE(int32_t HANDLE, int64_t POSITION, int64_t LENGTH) {
  if (RecordLock(HANDLE, POSITION, LENGTH, F_UNLCK)) return true;
  // Printing may change errno, so the value is kept and put back for a caller that asks
  // GETLASTERROR why the unlock failed.
  const int err = errno;
  WriteProgramOutput("Unlock failed: " + std::to_string(err) + "\n");
  errno = err;
  return false;
}

bool XBSYSFLUSHFILEBUFFERS(int32_t HANDLE) { return fsync(HANDLE) == 0; }

int32_t XBSYSTRUNCATE(int32_t HANDLE, int64_t POSITION) {
  // ftruncate also lengthens a shorter file, filling with zeros, and leaves the file position
  // where it was.
  return ftruncate(HANDLE, static_cast<off_t>(POSITION)) == 0 ? 0 : -1;
}

int64_t XBSYSFILESIZE(int32_t HANDLE) {
  struct stat st;
  if (fstat(HANDLE, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int32_t XBSYSREADFILE(int32_t HANDLE, int64_t BLK, void* DAT, int32_t LEN) {
  static_assert(sizeof(off_t) == 8);
  // BLK is a byte offset, not a block number. The seek comes before the argument check, so a bad
  // handle gives -2 even when LEN is bad too.
  if (lseek(HANDLE, static_cast<off_t>(BLK), SEEK_SET) < 0) return -2;
  if (LEN < 0 || (!DAT && LEN > 0)) {
    errno = EINVAL;
    return -1;
  }
  const ssize_t n = read(HANDLE, DAT, static_cast<size_t>(LEN));
  // A short read is returned as it is; the caller compares the count with LEN.
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t XBSYSWRITEFILE(int32_t HANDLE, int64_t BLK, const void* DAT, int32_t LEN) {
  if (lseek(HANDLE, static_cast<off_t>(BLK), SEEK_SET) < 0) return -2;
  if (LEN < 0 || (!DAT && LEN > 0)) {
    errno = EINVAL;
    return -1;
  }
  const ssize_t n = write(HANDLE, DAT, static_cast<size_t>(LEN));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t GETLASTERROR() { return errno; }
void SETLASTERROR(int32_t VALUE) { errno = VALUE; }

void XBSYSSLEEP(int32_t MS) {
  if (MS > 0) std::this_thread::sleep_for(std::chrono::milliseconds(MS));
}

std::string XBSYSROOTDIRECTORY() { return "/usr/"; }

int32_t XBSYSSPAWNANDWAIT(const std::string&, int32_t) { return 0; }

int32_t XBSYSSPAWN(const std::string&, int32_t) {
  errno = ENOSYS;
  return ENOSYS;
}

void XBSYSCHARTOOEM(const char* ANSISTR, char* NATIVESTR, int32_t MAXLEN) { CopyText(ANSISTR, NATIVESTR, MAXLEN); }
void XBSYSOEMTOCHAR(const char* NATIVESTR, char* ANSISTR, int32_t MAXLEN) { CopyText(NATIVESTR, ANSISTR, MAXLEN); }

std::string XBSOUNDEX(const std::string& SNAME) {
  size_t b = 0, e = SNAME.size();
  while (b < e && static_cast<unsigned char>(SNAME[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(SNAME[e - 1]) <= ' ') --e;
  if (b == e) return std::string();
  std::string t;
  for (size_t i = b; i < e; ++i) t += UpperAscii(SNAME[i]);
  // Codes of A..Z; letters A E H I O U W Y are "0".
  static constexpr char kCodes[] = "01230120022455012623010202";
  // "ALLEN" gives the codes "04405". Dropping zeros and repeats of the code just before leaves
  // "45", padding makes "450000", the letter replaces the first digit, and the cut returns "A500".
  std::string digits;
  if (t.size() > 1)
    for (char c : t)
      if (c >= 'A' && c <= 'Z') digits += kCodes[c - 'A'];
  std::string s;
  for (size_t i = 0; i < digits.size(); ++i)
    if ((i == 0 || digits[i] != digits[i - 1]) && digits[i] != '0') s += digits[i];
  s += "0000";
  // A first character that is no letter added no digit, so it is put in front instead of replacing
  // one: "1AB" gives "1100".
  if (t[0] >= 'A' && t[0] <= 'Z')
    s[0] = t[0];
  else
    s.insert(s.begin(), t[0]);
  return s.substr(0, 4);
}

int32_t XBSTRPOSWILD(const std::string& PAT, const std::string& STR) {
  // Guarantees that p is never longer than STR, which keeps copy[i] below in range.
  if (PAT.empty() || STR.size() < PAT.size()) return 0;
  std::string p = PAT;
  bool freeSearch = false;
  if (p.front() == '*') {
    if (p == "*") return 1;
    p.erase(0, 1);
    freeSearch = true;
  }
  if (p.back() == '*') {
    if (p == "*") return 1;
    p.pop_back();
  }
  if (freeSearch) {
    // A plain search: after a leading star a "?" stands only for itself.
    const size_t at = STR.find(p);
    return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
  }
  // Each "?" of the pattern is laid over the copy, then the beginnings are compared: "A?C" turns
  // "ABCD" into "A?CD", which matches. Text after the pattern is ignored, with or without a
  // trailing star.
  std::string copy = STR;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == '?') copy[i] = '?';
  return copy.compare(0, p.size(), p) == 0 ? 1 : 0;
}

}  // namespace vantrel
