/*
 * Opens the engine's files, moves bytes at given positions with retries, and locks and releases
 * byte ranges. XbReset opens the descriptor, records the file's device and inode and puts the
 * object on the open list; XbCloseFile goes the other way, giving back ranges before the
 * descriptor. A lock on a shared file passes two stages: a hold is listed in the registry, which
 * keeps the threads of the process apart, then the system lock is asked for, which keeps processes
 * apart. The open list and the registry have a mutex each, and code that holds both takes the
 * list's first.
 */
#include "xbase/disk_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/paths.h"
#include "util/xbase_os.h"
#include "xbase/xb_errors.h"

namespace vantrel {

uint16_t XBCSTACCESSMILISECONDS = 5000;
uint16_t XBCSTACCESSMSECDELAY = 50;

namespace {

// Atomic because a thread in a retry loop may read the hook while another thread replaces it.
std::atomic<XbSleepFn> gSleepHook{nullptr};

// FILELIST: every open object.
std::mutex gListMutex;
// The vector is allocated once and never freed, so an object destroyed during static destruction
// can still take itself off the list.
std::vector<XBO_DiskFile*>& FileList() {
  static auto* list = new std::vector<XBO_DiskFile*>();
  return *list;
}

// The lock registry: per file, which object holds which range, and the
// descriptors parked until the holds are gone.
struct FileKey {
  // Device and inode name the file itself, so two paths or hard links to one file share a single
  // registry entry.
  dev_t dev;
  ino_t ino;
  bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};
struct Hold {
  const XBO_DiskFile* owner;
  int64_t pos;
  int64_t len;
  int tag;  // 0: the object's counted range; 1: its extra range
  std::thread::id thread;  // the thread that took it
};
struct FileEntry {
  std::vector<Hold> holds;
  std::vector<int> parked;
};
std::mutex gRegMutex;
// Signalled whenever holds go, for the threads waiting on them.
std::condition_variable gRegReleased;
std::map<FileKey, FileEntry>& Registry() {
  static auto* reg = new std::map<FileKey, FileEntry>();
  return *reg;
}

// The system's record locks belong to the process, so its threads (the
// server's sessions) never exclude each other through them: a range held
// by another thread of the process is waited for here, as another
// process's lock is waited for by the system.  A thread's own holds never
// conflict, as the process's never do.  The wait is bounded: a range held
// longer is refused, as a lock that cannot be had.
constexpr auto kThreadLockWait = std::chrono::seconds(60);

// Ranges are half open, so neighbours do not conflict: a hold at 0 of length 10 leaves a request
// at position 10 free, while one at position 9 has to wait.
bool HeldByAnotherThread(const FileEntry& e, int64_t pos, int64_t len) {
  const std::thread::id self = std::this_thread::get_id();
  for (const Hold& h : e.holds)
    if (h.thread != self && h.pos < pos + len && pos < h.pos + h.len) return true;
  return false;
}

// Waits until no other thread holds bytes of [pos, pos + len) of KEY, then
// lists the hold; False when the wait ran out (nothing listed).
bool TakeHold(const FileKey& key, const XBO_DiskFile* owner, int64_t pos, int64_t len, int tag) {
  // The wait gives up the mutex while it sleeps and has it again when the test runs. Testing and
  // listing therefore happen under one lock, and two threads cannot both find the same range free.
  std::unique_lock<std::mutex> guard(gRegMutex);
  // The entry is looked up afresh after each wait: a release may erase it.
  if (!gRegReleased.wait_for(guard, kThreadLockWait, [&] { return !HeldByAnotherThread(Registry()[key], pos, len); }))
    return false;
  Registry()[key].holds.push_back(Hold{owner, pos, len, tag, std::this_thread::get_id()});
  return true;
}

// Closing a descriptor drops the process's record locks on that file, so outside the close-all
// routine this runs only once the holds are empty.
void CloseParked(FileEntry& e) {
  for (int fd : e.parked) ::close(fd);
  e.parked.clear();
}

// The iterator, and any reference into its entry, may be dead after this call, so it comes last in
// the work on an entry.
void EraseIfIdle(std::map<FileKey, FileEntry>::iterator it) {
  if (it->second.holds.empty() && it->second.parked.empty()) Registry().erase(it);
}

// Unlocks the parts of [pos, pos + len) that no remaining hold covers.
bool UnlockUncovered(int fd, const FileEntry& e, int64_t pos, int64_t len) {
  // Clips the remaining holds to the released range, sorts them and unlocks the gaps between them.
  // Releasing [0, 100) while [20, 40) and [30, 60) are still held unlocks [0, 20) and [60, 100).
  std::vector<std::pair<int64_t, int64_t>> cover;
  const int64_t end = pos + len;
  for (const Hold& h : e.holds) {
    const int64_t s = std::max(pos, h.pos), t = std::min(end, h.pos + h.len);
    if (s < t) cover.emplace_back(s, t);
  }
  std::sort(cover.begin(), cover.end());
  bool ok = true;
  int64_t at = pos;
  for (const auto& [s, t] : cover) {
    // The unlock call stands before "&& ok" so that one failed gap does not keep the later gaps
    // from being unlocked.
    if (s > at) ok = XBSYSUNLOCKFILE(fd, at, s - at) && ok;
    at = std::max(at, t);
  }
  if (at < end) ok = XBSYSUNLOCKFILE(fd, at, end - at) && ok;
  return ok;
}

// Closes a descriptor of file KEY, or parks it while other objects of the
// process still hold ranges on the file (closing would drop their locks).
void ReleaseDescriptor(int fd, const FileKey* key) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> guard(gRegMutex);
  if (key) {
    auto it = Registry().find(*key);
    if (it != Registry().end() && !it->second.holds.empty()) {
      // The share lock belongs to this descriptor and would last as long as it stays parked, so it
      // is dropped now; otherwise a closed object could still block an exclusive open.
      flock(fd, LOCK_UN);
      it->second.parked.push_back(fd);
      return;
    }
  }
  ::close(fd);
}

// Returns the descriptor, or -1 with errno set. The key is filled in before the share lock is
// tried, because the refusal path needs it to release the descriptor.
int OpenWithShare(const std::string& name, int flags, bool shared, FileKey& key) {
  if (!UsableFileName(name)) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  key = FileKey{st.st_dev, st.st_ino};
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const int err = errno;
    // Other objects of the process may hold ranges on this same file, and a plain close here would
    // drop their locks. errno is saved around the call since the release can change it.
    ReleaseDescriptor(fd, &key);
    errno = err;
    return -1;
  }
  return fd;
}

bool FileExists(const std::string& name) {
  struct stat st;
  return UsableFileName(name) && ::stat(name.c_str(), &st) == 0;
}

}  // namespace

void XbSetSleepHook(XbSleepFn Fn) { gSleepHook.store(Fn); }
void XbRetrySleep(int32_t Milliseconds) {
  if (XbSleepFn fn = gSleepHook.load()) fn(Milliseconds);
  else XBSYSSLEEP(Milliseconds);
}

std::string XBO_DiskFile::XbGetExpandedFile(const std::string& Name) {
  if (Name.find("\\\\") != std::string::npos) return Name;
  const size_t colon = Name.find(':');
  // A colon at index 2 or later leaves the name alone, as in "db:x"; in "C:x" it is at index 1, so
  // the name is expanded like a relative one.
  if (colon != std::string::npos && colon >= 2) return Name;
  std::string path = Name;
  if (path.empty() || path[0] != '/') {
    char buf[4096];
    const char* cwd = getcwd(buf, sizeof buf);
    path = std::string(cwd ? cwd : ".") + "/" + path;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    // Dots are resolved on the text alone, without asking the file system about symbolic links:
    // "/data/a/../t.dbf" becomes "/data/t.dbf". A ".." at the root has nothing to remove and is
    // dropped.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    out.push_back('/');
    out.append(p);
  }
  if (out.empty()) out.assign(1, '/');
  if (!Name.empty() && Name.back() == '/' && out != "/") out += "/";
  return out;
}

XBO_DiskFile::XBO_DiskFile(const std::string& FNAME, bool READWRITE, bool SHARED)
    : DFFILENAME(XbGetExpandedFile(FNAME)),
      DFFILESHRD(SHARED),
      DFREADWRITE(READWRITE),
      DFACCESSMILISECONDS(XBCSTACCESSMILISECONDS),
      DFACCESSMSECDELAY(XBCSTACCESSMSECDELAY),
      DFDISKRETRIES(XBCSTDISKRETRIES) {
  // XbReset relies on this flag and does not look at the disk again; XbRewrite sets it after
  // creating the file.
  DFFILEEXST = FileExists(DFFILENAME);
}

XBO_DiskFile::~XBO_DiskFile() { XBO_DiskFile::XbCloseFile(); }

// Until DFCLOSED is cleared at the end, Fd() still answers -1, so a failed open leaves an object
// whose transfers and locks fail too.
void XBO_DiskFile::XbReset() {
  if (!DFFILEEXST) XbRaise(XBERRNOSUCHFILE, {DFFILENAME});
  if (!DFCLOSED) XbCloseFile();  // reopening an open object must not leak its handle
  knownSize_ = -1;
  FileKey key{};
  const int fd = OpenWithShare(DFFILENAME, DFREADWRITE ? O_RDWR : O_RDONLY, DFFILESHRD, key);
  if (fd < 0) XbRaise(XBERRRESETFAILED, {DFFILENAME});
  DFFILEHNDL = fd;
  dev_ = key.dev;
  ino_ = key.ino;
  DFFILEPOSN = 0;
  // XB_CloseThreadFiles picks its objects by this thread, which is the one that opened the file
  // last, not the one that constructed the object.
  opener_ = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> guard(gListMutex);
    FileList().push_back(this);
  }
  DFCLOSED = false;
}

void XBO_DiskFile::XbRewrite() {
  FileKey key{};
  // Opened without O_TRUNC and emptied only after the exclusive lock is granted, so a file in use
  // elsewhere keeps its contents when the lock is refused.
  const int fd = OpenWithShare(DFFILENAME, O_RDWR | O_CREAT, false, key);
  if (fd < 0) XbRaise(XBERRREWRITEFAILED, {DFFILENAME});
  if (ftruncate(fd, 0) != 0) {
    ReleaseDescriptor(fd, &key);
    XbRaise(XBERRREWRITEFAILED, {DFFILENAME});
  }
  // Must go before XbReset: the exclusive share lock on this descriptor would conflict with the
  // new open, even within one process.
  ReleaseDescriptor(fd, &key);
  DFFILEEXST = true;
  XbReset();
}

bool XBO_DiskFile::ReleaseHold(int Tag, int64_t Position, int64_t Length) {
  std::lock_guard<std::mutex> guard(gRegMutex);
  auto it = Registry().find(FileKey{dev_, ino_});
  if (it == Registry().end()) return XBSYSUNLOCKFILE(Fd(), Position, Length);
  auto& holds = it->second.holds;
  // The object's own hold is removed first, or UnlockUncovered would count it as cover and leave
  // the bytes locked.
  holds.erase(std::remove_if(holds.begin(), holds.end(),
                             [this, Tag](const Hold& h) { return h.owner == this && h.tag == Tag; }),
              holds.end());
  const bool ok = UnlockUncovered(Fd(), it->second, Position, Length);
  if (holds.empty()) CloseParked(it->second);
  EraseIfIdle(it);
  // Waiters may want different ranges or files, so all are woken and each tests its own range
  // again.
  gRegReleased.notify_all();
  return ok;
}

bool XBO_DiskFile::ReleaseRange() { return ReleaseHold(0, DFLOCKPOS, DFLOCKLTH); }

bool XBO_DiskFile::XbLockExtraRange(int64_t Position, int64_t Length) {
  if (DFCLOSED) return false;
  if (!TakeHold(FileKey{dev_, ino_}, this, Position, Length, 1)) return false;
  if (!XBSYSLOCKFILE(Fd(), Position, Length)) {
    ReleaseHold(1, Position, Length);
    return false;
  }
  return true;
}

// The registry drops the object's extra holds by tag, but the system unlock covers just the range
// passed in, so pass the same range that was locked.
bool XBO_DiskFile::XbUnlockExtraRange(int64_t Position, int64_t Length) {
  if (DFCLOSED) return false;
  return ReleaseHold(1, Position, Length);
}

// The object's own holds must be gone by now, since ReleaseDescriptor parks the descriptor while
// any hold on the file remains.
void XBO_DiskFile::DropHandle() {
  {
    std::lock_guard<std::mutex> guard(gListMutex);
    auto& list = FileList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
  }
  const FileKey key{dev_, ino_};
  ReleaseDescriptor(DFFILEHNDL, &key);
  knownSize_ = -1;
  DFCLOSED = true;
  DFFILEPOSN = 0;
  DFFILEHNDL = 0;
}

bool XBO_DiskFile::XbCloseFile() {
  if (DFCLOSED) return true;
  if (DFLOCKREC > 0) {
    // Setting the count to 1 makes a single XbUnlock release the range however deeply the lock was
    // nested.
    DFLOCKREC = 1;
    try {
      XbUnlock();
    } catch (...) {
    }
    if (DFLOCKREC > 0) {
      // The release failed: forget this object's hold all the same.
      std::lock_guard<std::mutex> guard(gRegMutex);
      auto it = Registry().find(FileKey{dev_, ino_});
      if (it != Registry().end()) {
        auto& holds = it->second.holds;
        holds.erase(std::remove_if(holds.begin(), holds.end(), [this](const Hold& h) { return h.owner == this; }),
                    holds.end());
        if (holds.empty()) CloseParked(it->second);
        EraseIfIdle(it);
        gRegReleased.notify_all();
      }
      DFLOCKREC = 0;
    }
  }
  // An extra range (the append lock) still held goes too.
  std::vector<std::pair<int64_t, int64_t>> extras;
  {
    // The ranges are copied out because ReleaseHold takes this same mutex, which is not recursive,
    // and changes the list being walked.
    std::lock_guard<std::mutex> guard(gRegMutex);
    auto it = Registry().find(FileKey{dev_, ino_});
    if (it != Registry().end())
      for (const Hold& h : it->second.holds)
        if (h.owner == this && h.tag == 1) extras.emplace_back(h.pos, h.len);
  }
  for (const auto& [pos, len] : extras) ReleaseHold(1, pos, len);
  DropHandle();
  return true;
}

// The file is closed before the rename and opened again under the new name. A failed rename raises
// with the object closed and its old name kept.
bool XBO_DiskFile::XbRename(const std::string& NEWNAME) {
  XbCloseFile();
  const std::string target = XbGetExpandedFile(NEWNAME);
  if (!UsableFileName(target) || ::rename(DFFILENAME.c_str(), target.c_str()) != 0)
    XbRaise(XBERRRENAMEFAILED, {DFFILENAME});
  DFFILENAME = target;
  XbReset();
  return true;
}

int64_t XBO_DiskFile::XbFileSize() {
  const int64_t size = XBSYSFILESIZE(Fd());
  if (size < 0) XbRaise(XBERRGETFILESIZE, {DFFILENAME});
  return size;
}

void XBO_DiskFile::XbFlush() {
  if (DFCLOSED) return;
  if (!XBSYSFLUSHFILEBUFFERS(Fd())) XbRaise(XBERRFLUSHFAILED, {DFFILENAME});
  DFHASWRITTEN = false;
}

namespace {

// One positioned call (the descriptor's offset is not ours to rely on:
// DFFILEPOSN says where the object stands); -1 when it fails, and the caller
// goes the operating-system layer's seek-then-transfer way, which tells a
// failed seek from a failed transfer.
int32_t PositionedRead(int32_t Fd, int64_t BLK, void* DAT, uint32_t LEN) {
  // The length limit keeps the byte count within the int32_t result.
  if (Fd < 0 || BLK < 0 || !DAT || LEN > 0x7FFFFFFFu) return -1;
  const ssize_t n = ::pread(Fd, DAT, LEN, static_cast<off_t>(BLK));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t PositionedWrite(int32_t Fd, int64_t BLK, const void* DAT, uint32_t LEN) {
  if (Fd < 0 || BLK < 0 || !DAT || LEN > 0x7FFFFFFFu) return -1;
  const ssize_t n = ::pwrite(Fd, DAT, LEN, static_cast<off_t>(BLK));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

}  // namespace

// Returns the bytes read, which may be fewer than LEN at the end of the file, so callers must
// compare. With 3 retries, a failing read makes one positioned call, then up to four through the
// operating-system layer, with a pause before each of the last three.
int32_t XBO_DiskFile::XbRead(int64_t BLK, void* DAT, uint32_t LEN) {
  int32_t r = PositionedRead(Fd(), BLK, DAT, LEN);
  if (r < 0) r = XBSYSREADFILE(Fd(), BLK, DAT, static_cast<int32_t>(LEN));
  for (int i = 0; r < 0 && i < DFDISKRETRIES; ++i) {
    XbRetrySleep(DFACCESSMSECDELAY);
    r = XBSYSREADFILE(Fd(), BLK, DAT, static_cast<int32_t>(LEN));
  }
  if (r < 0) {
    const int err = errno;
    XbRaiseText(r == -2 ? XbFmtSeekFailed : XbFmtReadFailed, {err, DFFILENAME, BLK});
  }
  // The position advances by LEN, not by the bytes read, and wraps at 32 bits: BLK 2147483000 with
  // LEN 1000 stores -2147483296.
  DFFILEPOSN = static_cast<int32_t>(static_cast<uint32_t>(BLK + LEN));
  return r;
}

void XBO_DiskFile::XbWrite(int64_t BLK, const void* DAT, uint32_t LEN) {
  DFHASWRITTEN = false;
  int32_t r = PositionedWrite(Fd(), BLK, DAT, LEN);
  if (r < 0) r = XBSYSWRITEFILE(Fd(), BLK, DAT, static_cast<int32_t>(LEN));
  for (int i = 0; r < 0 && i < DFDISKRETRIES; ++i) {
    XbRetrySleep(DFACCESSMSECDELAY);
    r = XBSYSWRITEFILE(Fd(), BLK, DAT, static_cast<int32_t>(LEN));
  }
  if (r < 0) {
    const int err = errno;
    XbRaiseText(r == -2 ? XbFmtSeekFailed : XbFmtWriteFailed, {err, DFFILENAME, BLK});
  }
  // The bytes just written prove that the file reaches BLK + r. The value is only ever raised
  // here, so a write in the middle of the file does not lower it.
  if (r > 0 && BLK + r > knownSize_) knownSize_ = BLK + r;
  DFFILEPOSN = static_cast<int32_t>(static_cast<uint32_t>(BLK + LEN));
  DFHASWRITTEN = true;
}

// The first lock on a shared file goes to the registry and the system; repeats of the same range
// only raise the count, and a different range raises an error. An exclusive open already keeps
// others out, so there the range is merely noted and counted.
bool XBO_DiskFile::XbLockRecord(uint32_t FILEPOSITION, uint32_t FILELENGTH) {
  if (DFCLOSED) return false;
  if (!DFFILESHRD) {
    ++DFLOCKREC;
    DFLOCKPOS = FILEPOSITION;
    DFLOCKLTH = FILELENGTH;
    return true;
  }
  if (DFLOCKREC >= 1) {
    if (DFLOCKPOS != FILEPOSITION || DFLOCKLTH != FILELENGTH) XbRaise(XBERRLOCKACTIVE, {DFFILENAME});
    ++DFLOCKREC;
    return true;
  }
  DFLOCKPOS = FILEPOSITION;
  DFLOCKLTH = FILELENGTH;
  // Listed before the system call, so that a concurrent release by another
  // object leaves these bytes alone.
  if (!TakeHold(FileKey{dev_, ino_}, this, DFLOCKPOS, DFLOCKLTH, 0)) return false;
  if (!XBSYSLOCKFILE(Fd(), DFLOCKPOS, DFLOCKLTH)) {
    ReleaseRange();
    return false;
  }
  ++DFLOCKREC;
  return true;
}

// The range 0 to 0x7FFFFFFF is the one FileFullyLocked looks for; change both together. An
// exclusive file counts no lock here, and a later XbUnlock accepts a count of 0.
bool XBO_DiskFile::XbLockFile() {
  if (!DFFILESHRD) return true;
  return XbLockRecord(0, 0x7FFFFFFF);
}

bool XBO_DiskFile::XbUnlock() {
  if (DFLOCKREC <= 0) return true;
  if (DFFILESHRD && DFLOCKREC == 1) {
    // The count falls only after the range is released, so an exception leaves it at 1;
    // XbCloseFile uses that to see that the release failed.
    if (!ReleaseRange()) XbRaise(XBERRUNLOCKFAILED, {DFFILENAME});
  }
  --DFLOCKREC;
  return true;
}

bool XBO_DiskFile::XbForceUnlock() {
  if (DFLOCKREC > 0) {
    DFLOCKREC = 1;
    XbUnlock();
  }
  return true;
}

void XBO_DiskFile::XbTruncate(uint32_t LOC) {
  if (!DFREADWRITE || !FileFullyLocked()) XbRaise(XBERRNOFULLACCESS, {"Truncate", DFFILENAME});
  // Forgotten before the cut, because the old size could exceed the new one and XbReaches would
  // then answer from it.
  knownSize_ = -1;
  if (XBSYSTRUNCATE(Fd(), LOC) != 0) XbRaise(XBERRTRUNCATEFAILED, {DFFILENAME});
}

void XBO_DiskFile::XbStatusUpdate(int32_t, int32_t, int32_t) {}

bool XBO_DiskFile::FileFullyLocked() const {
  if (!DFFILESHRD) return true;
  return DFLOCKREC > 0 && DFLOCKPOS == 0 && DFLOCKLTH == 0x7FFFFFFF;
}

std::string XB_ListOpenFiles() {
  std::lock_guard<std::mutex> guard(gListMutex);
  std::string out = "#";
  bool first = true;
  for (const XBO_DiskFile* f : FileList()) {
    if (!first) out += "; ";
    out += f->DFFILENAME;
    first = false;
  }
  return out + "#";
}

int32_t XB_OpenFileCount() {
  std::lock_guard<std::mutex> guard(gListMutex);
  return static_cast<int32_t>(FileList().size());
}

bool XB_IsListed(const XBO_DiskFile* File) {
  std::lock_guard<std::mutex> guard(gListMutex);
  const auto& list = FileList();
  return std::find(list.begin(), list.end(), File) != list.end();
}

// Works on the descriptors directly, as XbCloseFile would take the two mutexes already held here.
// No virtual method runs, and marking the objects closed makes their later close return at once.
void XB_CloseAllFiles() {
  std::lock_guard<std::mutex> guard(gListMutex);
  std::lock_guard<std::mutex> reg(gRegMutex);
  for (XBO_DiskFile* f : FileList()) {
    if (f->DFLOCKREC > 0) {
      f->DFLOCKREC = 1;
      XBSYSUNLOCKFILE(f->DFFILEHNDL, f->DFLOCKPOS, f->DFLOCKLTH);
      f->DFLOCKREC = 0;
    }
    ::close(f->DFFILEHNDL);
    f->DFCLOSED = true;
    f->DFFILEHNDL = 0;
    f->DFFILEPOSN = 0;
  }
  FileList().clear();
  for (auto& [key, entry] : Registry()) CloseParked(entry);
  Registry().clear();
  gRegReleased.notify_all();
}

void XB_CloseThreadFiles() noexcept {
  // The objects are gathered first and closed after the list's mutex is released, since closing
  // takes it again in DropHandle. No other thread may destroy them in between.
  std::vector<XBO_DiskFile*> mine;
  {
    std::lock_guard<std::mutex> guard(gListMutex);
    const std::thread::id self = std::this_thread::get_id();
    for (XBO_DiskFile* f : FileList())
      if (f->opener_ == self) mine.push_back(f);
  }
  for (XBO_DiskFile* f : mine) {
    try {
      // An exception must not leave this noexcept function, which would end the program, nor keep
      // the remaining files open.
      f->XbCloseFile();
    } catch (...) {
    }
  }
}

}  // namespace vantrel
