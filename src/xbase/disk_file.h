// XBO_DiskFile: the base of every file of the xBase engine (tables, memo
// files, index files).  One descriptor, positioned reads and writes with
// retries, share-mode opening, and one nested byte-range lock per object.
//
// Share modes: after open the object takes flock(LOCK_SH) when shared and
// flock(LOCK_EX) when exclusive (non-blocking); a conflict is "Access
// denied".
//
// Record locks are the process's POSIX locks (XBSYSLOCKFILE), so objects
// of one process never exclude each other.  Closing any descriptor of a
// file, or unlocking a range, would drop the lock for the whole process, so
// every hold goes through one registry per file (device and inode): a
// release gives back to the system only the bytes no other object of the
// process still holds, and the descriptor of an object closed while others
// still hold ranges on the file is parked until the last of them is
// released (or XB_CloseAllFiles).
//
// DFFILEHNDL reads 0 while the object is closed, but DFCLOSED alone says
// whether it is open: a closed object works on descriptor -1, so its reads,
// writes and locks fail instead of reaching descriptor 0.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <thread>

namespace vantrel {

// Process-wide defaults copied into every new object.
extern uint16_t XBCSTACCESSMILISECONDS;  // 5000
extern uint16_t XBCSTACCESSMSECDELAY;    // 50
inline constexpr uint16_t XBCSTDISKRETRIES = 3;

// Tries of a lock that others may keep for a while: the time budget divided
// by the pause (at least 1 ms, so a pause of 0 divides by nothing).
inline int32_t XbLockTries(uint16_t Budget, uint16_t Pause) { return Budget / (Pause > 0 ? Pause : 1); }

// The pause of every retry loop (XBSYSSLEEP); tests may count the calls.
using XbSleepFn = void (*)(int32_t Milliseconds);
void XbSetSleepHook(XbSleepFn Fn);  // nullptr restores XBSYSSLEEP
void XbRetrySleep(int32_t Milliseconds);

class XBO_DiskFile {
 public:
  int32_t DFFILEHNDL = 0;
  bool DFFILEEXST = false;
  std::string DFFILENAME;
  int32_t DFFILEPOSN = 0;
  bool DFFILESHRD = false;
  bool DFREADWRITE = false;
  int32_t DFGOODREC = 0;
  int32_t DFLOCKREC = 0;
  int64_t DFLOCKPOS = 0;
  int64_t DFLOCKLTH = 0;
  bool DFHASWRITTEN = false;
  bool DFCLOSED = true;
  uint16_t DFACCESSMILISECONDS;
  uint16_t DFACCESSMSECDELAY;
  uint16_t DFDISKRETRIES;

  // Stores the expanded name, the modes and whether the file exists; opens nothing.
  XBO_DiskFile(const std::string& FNAME, bool READWRITE, bool SHARED);
  // Closes (the base class's close: subclasses close in their own destructors).
  virtual ~XBO_DiskFile();
  XBO_DiskFile(const XBO_DiskFile&) = delete;
  XBO_DiskFile& operator=(const XBO_DiskFile&) = delete;

  virtual bool XbCloseFile();
  virtual int64_t XbFileSize();
  // Whether the file holds at least End bytes.  The size last seen serves
  // while it is large enough (files only grow between opens, truncations
  // and our own writes); a smaller one is looked up again.
  // The size last seen, measured now when none is known yet.
  int64_t XbKnownSize() {
    if (knownSize_ < 0) (void)XbReaches(0);
    return knownSize_;
  }
  bool XbReaches(int64_t End) {
    if (End <= knownSize_) return true;
    knownSize_ = XbFileSize();
    return End <= knownSize_;
  }
  virtual void XbFlush();
  virtual bool XbForceUnlock();
  virtual bool XbLockFile();
  virtual bool XbLockRecord(uint32_t FILEPOSITION, uint32_t FILELENGTH);
  virtual int32_t XbRead(int64_t BLK, void* DAT, uint32_t LEN);
  virtual bool XbRename(const std::string& NEWNAME);
  virtual void XbReset();
  virtual void XbRewrite();
  virtual void XbStatusUpdate(int32_t STAT1, int32_t STAT2, int32_t STAT3);
  virtual void XbTruncate(uint32_t LOC);
  virtual bool XbUnlock();
  virtual void XbWrite(int64_t BLK, const void* DAT, uint32_t LEN);

  bool FileFullyLocked() const;
  void IncLockCount() { ++DFLOCKREC; }
  void DecLockCount() { (void)XbUnlock(); }
  void XbStatusLink(int32_t STAT1, int32_t STAT2, int32_t STAT3) { XbStatusUpdate(STAT1, STAT2, STAT3); }

  // Property names.
  int32_t FILEHANDLE() const { return DFFILEHNDL; }
  bool FILEFOUND() const { return DFFILEEXST; }
  bool FILEEXIST() const { return DFFILEEXST; }
  const std::string& FILENAME() const { return DFFILENAME; }
  bool FILESHARED() const { return DFFILESHRD; }
  bool FILEREADWRITE() const { return DFREADWRITE; }
  int32_t LOCKCOUNT() const { return DFLOCKREC; }

  // Unchanged when the name holds "\\" twice in a row or a colon from the
  // third character on; else the absolute form ("." and ".." resolved).
  static std::string XbGetExpandedFile(const std::string& Name);

  // The descriptor operations use: -1 while closed.
  int32_t Fd() const { return DFCLOSED ? -1 : DFFILEHNDL; }

  // A second, uncounted range of this object (the table's append lock):
  // placed with XBSYSLOCKFILE and listed in the registry like the main
  // range; the release gives back only bytes nothing else still holds.
  bool XbLockExtraRange(int64_t Position, int64_t Length);
  bool XbUnlockExtraRange(int64_t Position, int64_t Length);

 private:
  friend void XB_CloseAllFiles();
  friend void XB_CloseThreadFiles() noexcept;
  bool ReleaseRange();
  bool ReleaseHold(int Tag, int64_t Position, int64_t Length);
  void DropHandle();
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::thread::id opener_;  // the thread that opened the file
  // A lower bound of the file's size (-1: not known).
  int64_t knownSize_ = -1;
};

// "#name; name#" of every open object ("##" when none).
std::string XB_ListOpenFiles();
// Releases held ranges and closes every open object (marking it closed);
// closes parked descriptors.  Run once at program end.
void XB_CloseAllFiles();
// Closes the open objects the calling thread opened, releasing their ranges
// and handles: a server session that ended with tables open (a run-time
// error before they were freed) would hold their locks and descriptors for
// the server's life.  The objects stay, closed.
void XB_CloseThreadFiles() noexcept;
// Number of open objects (for tests and diagnostics).
int32_t XB_OpenFileCount();
bool XB_IsListed(const XBO_DiskFile* File);

}  // namespace vantrel
