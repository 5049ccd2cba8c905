// Operating-system services of the xBase table engine: positioned reads and
// writes, byte-range locks, size, truncation and flushing of open files, the
// per-thread last error, a sleep, the character-set hooks, and two text
// services of the expression engine.  Handles are file descriptors.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Exclusive POSIX record lock (F_SETLKW, owned by the process) on LENGTH
// bytes from POSITION; False when refused or interrupted.
bool XBSYSLOCKFILE(int32_t HANDLE, int64_t POSITION, int64_t LENGTH);
// The lock call XBSYSLOCKFILE makes; tests may count or refuse attempts
// (nullptr restores the system's).
using XbLockFileSource = bool (*)(int32_t HANDLE, int64_t POSITION, int64_t LENGTH);
void SetXbLockFileSource(XbLockFileSource Source);
// Releases the range; on failure prints "Unlock failed: <errno>" and returns False.
bool XBSYSUNLOCKFILE(int32_t HANDLE, int64_t POSITION, int64_t LENGTH);
bool XBSYSFLUSHFILEBUFFERS(int32_t HANDLE);
// 0, or -1 on failure.
int32_t XBSYSTRUNCATE(int32_t HANDLE, int64_t POSITION);
// The size in bytes (-1 on failure); the file position is left alone.
int64_t XBSYSFILESIZE(int32_t HANDLE);
// Seek to BLK then transfer: -2 when the seek fails, -1 when the transfer
// fails, else the byte count (0 at the end of the file).
int32_t XBSYSREADFILE(int32_t HANDLE, int64_t BLK, void* DAT, int32_t LEN);
int32_t XBSYSWRITEFILE(int32_t HANDLE, int64_t BLK, const void* DAT, int32_t LEN);
// The calling thread's system error number (errno).
int32_t GETLASTERROR();
void SETLASTERROR(int32_t VALUE);
// Pauses MS milliseconds (nothing for MS <= 0).
void XBSYSSLEEP(int32_t MS);
std::string XBSYSROOTDIRECTORY();
// Starts nothing; returns 0.
int32_t XBSYSSPAWNANDWAIT(const std::string& CMDLINE, int32_t VISIBILITY);
// Starts nothing; sets the last error to ENOSYS and returns it.
int32_t XBSYSSPAWN(const std::string& CMDLINE, int32_t VISIBILITY);
// Copy of a zero-terminated text, at most MAXLEN characters plus the zero
// (the target needs MAXLEN + 1 bytes); nothing when both are one buffer.
void XBSYSCHARTOOEM(const char* ANSISTR, char* NATIVESTR, int32_t MAXLEN);
void XBSYSOEMTOCHAR(const char* NATIVESTR, char* ANSISTR, int32_t MAXLEN);
// The expression engine's Soundex ("ALLEN" gives "A500").
std::string XBSOUNDEX(const std::string& SNAME);
// Wildcard position test: a leading "*" searches anywhere, "?" matches one
// character at a fixed start; 1-based position or 0.
int32_t XBSTRPOSWILD(const std::string& PAT, const std::string& STR);

}  // namespace vantrel
