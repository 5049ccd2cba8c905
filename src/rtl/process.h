// Child processes started by fork/exec with an argument vector (never a
// shell): start, wait, signals and the run-command routine.
//
// Everything the child needs (argv, the program's resolved path, the working
// folder, the descriptors) is prepared before fork; the child only calls
// async-signal-safe functions, so a threaded host may start processes too.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/object.h"

namespace vantrel {

VANTREL_DEFINE_CLASS_EXCEPTION(EProcess, Exception)

struct ProcessStart {
  std::string Executable;  // a name with "/" is used as it is; else searched in PATH
  std::vector<std::string> Arguments;
  std::string CurrentDirectory;  // empty: the caller's
  bool UsePipes = false;         // stdin/stdout (and stderr unless merged) through pipes
  bool StderrToOutput = false;   // stderr goes where stdout goes
  bool KeepStderr = false;       // with pipes: stderr stays the caller's
  bool NoConsole = false;        // without pipes: stdout and stderr to /dev/null
  bool NullInput = false;        // stdin from /dev/null (when no pipes)
  bool Suspended = false;        // the child stops itself before exec
};

struct StartedProcess {
  pid_t Pid = 0;
  int StdIn = -1;   // parent's write end, or -1
  int StdOut = -1;  // parent's read end, or -1
  int StdErr = -1;  // parent's read end, or -1
  // A suspended start whose child ended before it stopped (a working folder
  // it could not enter): the child is reaped and this is its wait status.
  bool Reaped = false;
  int Status = -1;
};

// The path of the program NAME: NAME itself when it contains "/" and
// exists; else the first executable regular file NAME in PATH (default
// "/usr/local/bin:/usr/bin:/bin"); "" when none.
std::string ResolveExecutable(std::string_view Name);
// Splits a command line: blanks and tabs separate, single or double quotes
// group (removed; the other kind is literal inside; '' gives an empty
// argument); nothing else is special.
std::vector<std::string> SplitCommandLine(std::string_view Line);

// Starts the child; raises EProcess ("Executable not found: "name"",
// "Failed to create process: ..."). With Suspended, returns once the child
// has stopped.
StartedProcess StartProcess(const ProcessStart& Req);

// Waits for PID (blocking) and gives the raw wait status.
int WaitProcess(pid_t Pid);

// Reaping of children nobody waits for: waits for exactly PID in the
// background (never for any other child).
void ReapLater(pid_t Pid);

// Runs EXECUTABLE with ARGUMENTS (stdin empty, stderr inherited), collects
// its standard output to the end, then waits; the raw wait status.
int RunCommand(std::string_view Executable, const std::vector<std::string>& Arguments, std::string& Output);

class TOutputPipeStream;
class TInputPipeStream;

// The process class: a command line, a working folder and options; a child
// started from them, its pipes (owned here) and its wait status.  Once the
// child has been reaped no signal is sent to its old process id.  Freeing
// the object does not stop a running child, but hands it to ReapLater so
// that it never stays a zombie.
class TProcess : public TObject {
  VANTREL_RTL_CLASS(TProcess, TObject)
 public:
  // The option bits (bit n = member n of the script's option set).
  enum : uint32_t {
    poRunSuspended = 1u << 0,
    poWaitOnExit = 1u << 1,
    poUsePipes = 1u << 2,
    poStderrToOutPut = 1u << 3,
    poNoConsole = 1u << 4,
  };

  TProcess() = default;
  ~TProcess() override;

  std::string CommandLine;
  std::string CurrentDirectory;
  uint32_t Options = 0;

  void Execute();
  bool IsRunning();
  // -1 while the child runs (or before any start); the raw wait status after.
  int32_t ExitStatus();
  bool WaitOnExit();
  int32_t Suspend();  // 1 when the stop signal was sent, else -1
  int32_t Resume();   // 0 when the continue signal was sent, else -1
  bool Terminate();
  bool Active() { return IsRunning(); }
  void SetActive(bool On);

  int32_t ProcessID() const { return static_cast<int32_t>(FPid); }
  TOutputPipeStream* Input() const { return FInput; }
  TInputPipeStream* Output() const { return FOutput; }
  TInputPipeStream* Stderr() const { return FStderr; }

 private:
  void FreePipes();
  // True when a child was started and not yet reaped.
  bool Unreaped() const { return FPid > 0 && !FReaped; }

  pid_t FPid = 0;
  bool FReaped = false;
  int32_t FStatus = -1;
  TOutputPipeStream* FInput = nullptr;
  TInputPipeStream* FOutput = nullptr;
  TInputPipeStream* FStderr = nullptr;
  // The pipe streams' birth numbers (see FreePipes).
  uint64_t FInputBirth = 0;
  uint64_t FOutputBirth = 0;
  uint64_t FStderrBirth = 0;
};

}  // namespace vantrel
