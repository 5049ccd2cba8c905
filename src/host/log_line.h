// The program's log: one line per AppendToLog call,
// "mmm dd hh:nn:ss host brelvox[pid]: {tid} message", appended to the log
// file (opened, appended and closed per line, no lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace vantrel {

// The message as it goes into the log: CR as "\r", LF as "\n", every other
// byte below 32 except tab, and byte 127, as "\xNN" (upper-case hex), so a
// message can never start a line of its own.
std::string EscapeLogMessage(std::string_view Msg);

// The whole line without its line end.  Host is used as given.
std::string FormatLogLine(TDateTime Now, std::string_view Host, uint32_t Pid, uint64_t Tid, std::string_view Msg);

// The same without the thread part: "... brelvox[pid]: message".
std::string FormatLogLineNoThread(TDateTime Now, std::string_view Host, uint32_t Pid, std::string_view Msg);

// The line for this process and thread now: NOW, GETCOMPUTERNAME (cut at
// the first dot), getpid(), gettid().
std::string MakeLogLine(std::string_view Msg);
// The line for this process now, without the thread part.
std::string MakeLogLineNoThread(std::string_view Msg);

// Appends Buffer and a line feed to FName with one write on a descriptor
// opened with O_APPEND (the file is created when missing), so concurrent
// writers never interleave within a line.  Raises EInOutError with the
// run-time library's I/O message when the file cannot be opened or written.
void APPENDTOFILE(const std::string& FName, std::string_view Buffer);

// AppendToLog for the script: MakeLogLine(Msg) appended to LogFile.
void AppendToLogFile(const std::string& LogFile, std::string_view Msg);

// Creates the folder of LogFile with its missing parents; failures are
// ignored.
void EnsureLogFolder(const std::string& LogFile);

}  // namespace vantrel
