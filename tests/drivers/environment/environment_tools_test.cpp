// The environment and process units checked from outside: file modes and
// times by stat, a clean environment by env -i, children reaped (ps), locks
// seen by a second process, disk sizes and the kernel version by python3,
// and sizes of a sparse 5 GiB file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "../kq2_child.h"

namespace vantrel {
namespace {

using testing::CaseFolder;
using testing::Kq2Child;
using testing::Kq2Result;
using testing::RunKq2;
using testing::ToolOutput;

// Strips newlines and spaces from the end only, so a count such as "0\n" compares equal to "0"; an
// empty or all-blank string comes back empty.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The mode is passed in decimal: 384 is octal 600, which stat prints back, and 420 is octal 644.
TEST(EnvironmentTools, FileCreateModeAndLines) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir,
                             "uses environment;\nvar h: Longint;\nbegin\n  h := FileCreate('new.txt', 0, 384);\n"
                             "  WriteLn(h >= 0);\n  FileClose(h);\n  WriteLn(FileCreate('/nonexistent/x', 0, 420));\nend.\n");
  // A line naming the file comes ahead of each result, for the failing call too, and a folder that
  // does not exist yields -1.
  EXPECT_EQ(r.Out, " >>> \"new.txt\"\nTrue\n >>> \"/nonexistent/x\"\n-1\n");
  EXPECT_EQ(ToolOutput("umask 022; stat -c %a " + (dir / "new.txt").string()), "600\n");
}

TEST(EnvironmentTools, CopyFileKeepsModeAndTime) {
  CaseFolder dir;
  dir.Write("a.txt", "hello");
  // An uncommon mode and an old time are set first, so a copy made with default permissions or the
  // current time would show up in the stat check below.
  ToolOutput("chmod 640 " + (dir / "a.txt").string() + "; touch -d @1000000000 " + (dir / "a.txt").string() +
             "; mkdir " + (dir / "d").string());
  // Four targets in turn: a new name, a folder (the copy lands at d/a.txt), the source itself, and
  // the source's own folder. The last two name the source file again and must be refused.
  const Kq2Result r = RunKq2(dir,
                             "uses environment;\nbegin\n  WriteLn(CopyFile('a.txt', 'c.txt'), ' ', CopyFile('a.txt', 'd'), "
                             "' ', CopyFile('a.txt', 'a.txt'), ' ', CopyFile('a.txt', '.'));\nend.\n");
  EXPECT_EQ(r.Out, "True True False False\n");
  for (const char* name : {"a.txt", "c.txt", "d/a.txt"})
    EXPECT_EQ(ToolOutput("stat -c '%a %Y' " + (dir / name).string()), "640 1000000000\n") << name;
  EXPECT_EQ(ToolOutput("cmp " + (dir / "a.txt").string() + " " + (dir / "c.txt").string() + " && echo same"), "same\n");
  // Read after the refused self-copies, since opening the target for writing would have emptied
  // the source.
  EXPECT_EQ(dir.Read("a.txt"), "hello");
}

TEST(EnvironmentTools, CleanEnvironment) {
  CaseFolder dir;
  dir.Write("env.p",
            "uses environment;\nvar s: String;\nbegin\n  WriteLn(EnvCount, ' [', EnvStr(0), '] [', EnvStr(1), "
            "'] [', EnvStr(2), '] [', EnvStr(3), ']');\n  s := GetEnv('LONG');\n  WriteLn(Length(s), ' [', GetEnv('UNSET'), ']');\n"
            "  WriteLn(GetTempDir);\n  if GetEnv('HOME') <> '' then WriteLn(GetUserDir);\nend.\n");
  const std::string script = (dir / "env.p").string();
  // Started through env -i instead of RunKq2, because Kq2Child adds KQ2_LOG_FILE and KQ2_PID_DIR
  // to the environment and EnvCount would then no longer be 2. With HOME unset the script prints
  // no fourth line.
  EXPECT_EQ(ToolOutput("env -i A=1 B=2 " KQ2_PATH " " + script),
            "2 [] [A=1] [B=2] []\n0 []\n/tmp/\n");
  const std::string long300(300, 'v');
  // Strings are cut at 255 characters. EnvStr counts the name as well, so "LONG=" (5) leaves 250
  // of the 300 v's, while GetEnv returns 255 of them. Both folders gain a closing slash.
  EXPECT_EQ(ToolOutput("env -i LONG=" + long300 + " HOME=/root TMPDIR=/var/tmp " KQ2_PATH " " + script),
            "3 [] [LONG=" + long300.substr(0, 250) + "] [HOME=/root] [TMPDIR=/var/tmp]\n255 []\n/var/tmp/\n/root/\n");
}

// Free space: other processes (parallel tests, builds) write to the same
// disk, so the script's figure is checked against python's taken just before
// and just after it, with a margin for what changed in between.
long long PythonFreeBytes() {
  // f_bavail counts the blocks open to unprivileged users, and f_frsize is the unit it is counted
  // in. Without python3 the output is empty and stoll throws, which fails the test.
  return std::stoll(ToolOutput("python3 -c \"import os; s=os.statvfs('/tmp'); print(s.f_bavail*s.f_frsize)\""));
}

TEST(EnvironmentTools, HostAndDisks) {
  CaseFolder dir;
  const long long freeBefore = PythonFreeBytes();
  const Kq2Result r =
      RunKq2(dir,
             "uses environment;\nbegin\n  WriteLn(OSVersion);\n  WriteLn(GetComputerName);\n  WriteLn(AddDisk('/tmp'));\n"
             "  WriteLn(DiskSize(1));\n  WriteLn(DiskFree(1));\nend.\n");
  // The version is packed with the major number in the low byte: release 5.15 gives 5 + 256*15 =
  // 3845. The printed 1 is the number AddDisk must return, which the script then passes to
  // DiskSize and DiskFree.
  const std::string want =
      ToolOutput("python3 -c \"import os; r=os.uname().release.split('.'); print(int(r[0]) + 256*int(r[1]));"
                 "print(os.uname().nodename.split('.')[0]); print(1); s=os.statvfs('/tmp'); print(s.f_blocks*s.f_frsize)\"");
  std::string got = r.Out;
  // Searching from size - 2 steps over the final newline and finds the one before the last line.
  // Everything up to there must match exactly; the last line, the free space, is only compared
  // within a range.
  const std::size_t cut = got.rfind('\n', got.size() - 2);
  EXPECT_EQ(got.substr(0, cut + 1), want);
  const long long free = std::stoll(got.substr(cut + 1));
  const long long freeAfter = PythonFreeBytes();
  // Free space may move either way during the run, so min and max of the two readings form the
  // range, widened by 64 MiB on each side.
  EXPECT_GE(free, std::min(freeBefore, freeAfter) - (64LL << 20)) << freeBefore << " " << freeAfter;
  EXPECT_LE(free, std::max(freeBefore, freeAfter) + (64LL << 20)) << freeBefore << " " << freeAfter;
}

TEST(EnvironmentTools, SparseFileSizesKeepThePosition) {
  CaseFolder dir;
  if (!Trim(ToolOutput("truncate -s 5G " + (dir / "big").string() + " && echo ok")).ends_with("ok"))
    GTEST_SKIP() << "no sparse file here";
  // 4831838208 is 4.5 GiB, beyond 2^32, so an offset cut to 32 bits would show. The seek by 0 from
  // the current position proves that FileSize and EndOfFile left the position alone.
  const Kq2Result r = RunKq2(dir,
                             "uses environment;\nvar h: Longint;\nbegin\n  h := FileOpen('big', fmOpenRead);\n"
                             "  WriteLn(FileSeek(h, 4831838208, fsFromBeginning));\n  WriteLn(FileSize(h), ' ', EndOfFile(h));\n"
                             "  WriteLn(FileSeek(h, 0, fsFromCurrent));\n  FileClose(h);\n"
                             "  WriteLn(FileSize('big'));\nend.\n");
  EXPECT_EQ(r.Out, "4831838208\n5368709120 False\n4831838208\n5368709120\n");
}

TEST(EnvironmentTools, LocksAreSeenByAnotherProcess) {
  CaseFolder dir;
  dir.Write("f", std::string(200, 'x'));
  dir.Write("lock.p",
            "uses environment;\nvar h: Longint; s: String;\nbegin\n  h := FileOpen('f', fmOpenReadWrite);\n"
            "  WriteLn(FileLock(h, 100, 10));\n  s := ReadLn;\n  WriteLn('unlocked ', FileUnlock(h, 100, 10));\n  s := ReadLn;\n"
            "  FileClose(h);\nend.\n");
  // The script stops at each ReadLn, so the lock stays held until the test sends a line. Waiting
  // for "True" first ensures that no probe runs before the lock is taken.
  Kq2Child child(dir, "lock.p");
  ASSERT_TRUE(child.ReadUntil("True\n")) << child.RawOutput();
  const std::string probe = "python3 -c \"import fcntl,sys; f=open('" + (dir / "f").string() +
                            "','r+');\ntry:\n  fcntl.lockf(f, fcntl.LOCK_EX|fcntl.LOCK_NB, LEN, START); print('free')\n"
                            "except OSError: print('held')\"";
  // Each probe is a new python process, since POSIX record locks never conflict within one
  // process. A lock it obtains goes away when it exits, so probes do not disturb each other.
  auto Probe = [&](int start, int len) {
    std::string p = probe;
    p.replace(p.find("LEN"), 3, std::to_string(len));
    p.replace(p.find("START"), 5, std::to_string(start));
    return ToolOutput(p);
  };
  // The lock covers bytes 100 to 109: byte 105 lies inside, 110 to 114 start just after it, and 90
  // to 99 end just before it.
  EXPECT_EQ(Probe(105, 1), "held\n");
  EXPECT_EQ(Probe(110, 5), "free\n");
  EXPECT_EQ(Probe(90, 10), "free\n");
  child.Send("\n");
  ASSERT_TRUE(child.ReadUntil("unlocked True\n")) << child.RawOutput();
  EXPECT_EQ(Probe(105, 1), "free\n");
  child.Send("\n");
  EXPECT_EQ(child.Finish(), 0);
}

TEST(EnvironmentTools, FreedChildrenAreReaped) {
  CaseFolder dir;
  dir.Write("reap.p",
            "uses streams;\nvar P: TProcess; i: Longint; s: String;\nbegin\n  for i := 1 to 200 do\n  begin\n"
            "    P.Init;\n    P.SetCommandLine('/bin/sleep 0.2');\n    P.Execute;\n    P.Free;\n  end;\n"
            "  WriteLn('started');\n  s := ReadLn;\nend.\n");
  Kq2Child child(dir, "reap.p");
  ASSERT_TRUE(child.ReadUntil("started\n"));
  const std::string ps = "ps --ppid " + std::to_string(child.Pid()) + " -o stat= | grep -c '^Z'";
  std::string zombies;
  for (int i = 0; i < 100; ++i) {  // the children end after 0.2 s; allow up to 10 s
    std::string children = ToolOutput("ps --ppid " + std::to_string(child.Pid()) + " -o pid= | wc -l");
    zombies = ToolOutput(ps);
    // A zombie is still listed by ps, so a count of 0 means the children have both ended and been
    // collected, while the script itself sits in ReadLn.
    if (Trim(children) == "0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Trim(ToolOutput("ps --ppid " + std::to_string(child.Pid()) + " -o pid= | wc -l")), "0");
  EXPECT_EQ(Trim(zombies), "0");
  child.Send("\n");
  EXPECT_EQ(child.Finish(), 0);
}

// strace -f on kq2 running SCRIPT in DIR: the trace file's text, or
// nullopt where ptrace is not permitted.
std::optional<std::string> Traced(const CaseFolder& dir, const std::string& calls, const std::string& script) {
  if (ToolOutput("strace -f -e trace=execve -o /dev/null /bin/true 2>&1 && echo ok").find("ok") == std::string::npos)
    return std::nullopt;
  dir.Write("traced.p", script);
  const std::string trace = (dir / "trace.txt").string();
  ToolOutput("cd " + dir.Path().string() + " && strace -f -qq -e trace=" + calls + " -o " + trace + " " KQ2_PATH
             " traced.p > /dev/null 2>&1");
  // A trace file that was never written reads as an empty string, not nullopt. Tests that check
  // for absent text therefore also need a check for text that must be present.
  return dir.Read("trace.txt");
}

TEST(EnvironmentTools, ArgumentVectorsReachExecUnsplit) {
  CaseFolder dir;
  const auto trace = Traced(dir, "execve",
                            "uses environment, streams;\nvar P: TProcess;\nbegin\n  P.Init;\n"
                            "  P.SetCommandLine('/bin/echo \"a b\" c;d $HOME');\n  P.setOptions([poWaitOnExit, poNoConsole]);\n"
                            "  P.Execute;\n  P.Free;\n  ExecuteEx('/bin/true', ['x y', '*']);\nend.\n");
  if (!trace) GTEST_SKIP() << "ptrace is not permitted here";
  // The quotes group "a b" into one argument and are dropped, while the semicolon and $HOME arrive
  // literally.
  EXPECT_NE(trace->find("execve(\"/bin/echo\", [\"/bin/echo\", \"a b\", \"c;d\", \"$HOME\"]"), std::string::npos)
      << *trace;
  EXPECT_NE(trace->find("execve(\"/bin/true\", [\"/bin/true\", \"x y\", \"*\"]"), std::string::npos) << *trace;
  // The shell that popen uses starts strace and so stays outside the trace; a match here could
  // only come from kq2 or its children.
  EXPECT_EQ(trace->find("/bin/sh"), std::string::npos) << *trace;
}

TEST(EnvironmentTools, FlushSyncsAndNoSignalAfterTheReap) {
  CaseFolder dir;
  const auto trace = Traced(dir, "fsync,kill",
                            "uses environment, streams;\nvar P: TProcess; h: Longint;\nbegin\n"
                            "  h := FileOpen('traced.p', fmOpenRead);\n  WriteLn(FileFlush(h));\n  FileClose(h);\n"
                            "  P.Init;\n  P.SetCommandLine('/bin/sleep 100');\n  P.Execute;\n"
                            "  WriteLn(P.Terminate, P.Terminate, P.Suspend, P.Resume);\n  P.Free;\nend.\n");
  if (!trace) GTEST_SKIP() << "ptrace is not permitted here";
  EXPECT_NE(trace->find("fsync("), std::string::npos) << *trace;
  // The first Terminate sends SIGTERM (and SIGKILL when the child still
  // runs); nothing is sent once the child has been reaped.
  std::size_t kills = 0;
  // Only calls match: an exit line such as "killed by SIGTERM" has no "kill(" in it.
  for (std::size_t at = trace->find("kill("); at != std::string::npos; at = trace->find("kill(", at + 1)) ++kills;
  EXPECT_GE(kills, 1u);
  EXPECT_LE(kills, 2u) << *trace;
  // Suspend and Resume come after Terminate, when the system may already have given the pid to an
  // unrelated process.
  EXPECT_EQ(trace->find("SIGSTOP"), std::string::npos) << *trace;
  EXPECT_EQ(trace->find("SIGCONT"), std::string::npos) << *trace;
}

}  // namespace
}  // namespace vantrel
