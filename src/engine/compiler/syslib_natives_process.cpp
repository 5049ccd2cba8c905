// Process-facing routines of the system library: program arguments, the
// process and thread, the current directory, the global lock, run-time
// errors and Halt, shared libraries, Unix time and random values.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "engine/base/native_args.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/vm/interpreter.h"
#include "rtl/convert.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/global_lock.h"
#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "rtl/random.h"
#include "rtl/run_resources.h"

namespace vantrel {
using namespace native;

namespace {

std::mutex g_args_mutex;
std::vector<std::string>* g_args = nullptr;  // set by the host; never freed

std::vector<std::string> ArgsFromProc() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

// ---- Program arguments -----------------------------------------------------------------

void SetProgramArguments(std::vector<std::string> Args) {
  std::lock_guard lock(g_args_mutex);
  if (g_args) {
    *g_args = std::move(Args);
  } else {
    g_args = new std::vector<std::string>(std::move(Args));
  }
}
std::vector<std::string> ProgramArguments() {
  {
    std::lock_guard lock(g_args_mutex);
    if (g_args) return *g_args;
  }
  return ArgsFromProc();
}

void _ZaroParamcount(PParamArray, void* Result) {
  const auto n = static_cast<int32_t>(ProgramArguments().size());
  Put<int32_t>(Result, n > 0 ? n - 1 : 0);
}
void _ZaroParamstr(PParamArray Params, void* Result) {
  const std::vector<std::string> args = ProgramArguments();
  const int32_t w = Arg<int32_t>(Params, 0);
  PutStr(Result, w >= 0 && static_cast<std::size_t>(w) < args.size() ? args[static_cast<std::size_t>(w)] : "");
}
void _ZaroYield(PParamArray Params) {
  sched_yield();
  const uint16_t ms = Arg<uint16_t>(Params, 0);
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Process and current directory ---------------------------------------------------

void _ZaroGetProcessID(PParamArray, void* Result) { Put<uint32_t>(Result, static_cast<uint32_t>(::getpid())); }
void _ZaroGetThreadID(PParamArray, void* Result) {
  Put<uint32_t>(Result, static_cast<uint32_t>(::syscall(SYS_gettid)));
}
void _ZaroFlushFiles(PParamArray) {
  std::fflush(stderr);
  FlushOutput();
}
void _ZaroApplicationName(PParamArray, void* Result) {
  const std::vector<std::string> args = ProgramArguments();
  std::string name = args.empty() ? std::string() : args[0];
  if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  PutStr(Result, name);
}
void _ZaroGetCurrentDir(PParamArray, void* Result) {
  std::string dir;
  if (char* cwd = ::getcwd(nullptr, 0)) {
    dir = cwd;
    std::free(cwd);
  } else {
    SetLastOsError(errno);
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  PutStr(Result, dir);
}
void _ZaroSetCurrentDir(PParamArray Params, void* Result) {
  const std::string dir(ArgStr(Params, 0));
  const bool usable = UsableFileName(dir);
  const bool ok = usable && ::chdir(dir.c_str()) == 0;
  if (!ok) SetLastOsError(usable ? errno : ENOENT);
  PutBoolean(Result, ok);
}
void _ZaroLastOSError(PParamArray, void* Result) { Put<int32_t>(Result, LastOsError()); }

// ---- Small routines -------------------------------------------------------------------

void _ZaroMinNotZero(PParamArray Params, void* Result) {
  const int32_t l1 = Arg<int32_t>(Params, 0), l2 = Arg<int32_t>(Params, 1);
  Put<int32_t>(Result, l1 != 0 && l1 < l2 ? l1 : l2);
}
void _ZaroParseInt(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  Put<int32_t>(Result, n == 0 ? 0 : StrToInt(s.substr(0, n)));
}
void _ZaroCompare(PParamArray Params, void* Result) {
  const int64_t x = Arg<int64_t>(Params, 0), y = Arg<int64_t>(Params, 1);
  Put<int32_t>(Result, x == y ? 0 : (x < y ? -1 : 1));
}
void _ZaroGLock(PParamArray) { GLock(); }
void _ZaroGUnlock(PParamArray) { GUnlock(); }

// ---- Run-time errors and Halt -------------------------------------------------------------

void RaiseRunError(int Code) {
  std::string message = RunErrorMessage(Code);
  switch (Code) {
    case 1:
    case 203: throw EOutOfMemory(std::move(message));
    case 200: throw EDivByZero(std::move(message));
    case 201: throw ERangeError(std::move(message));
    case 202: throw EStackOverflow(std::move(message));
    case 204: throw EInvalidPointer(std::move(message));
    case 205: throw EOverflow(std::move(message));
    case 206: throw EUnderflow(std::move(message));
    case 210: throw EObjectCheck(std::move(message));
    case 216: throw EAccessViolation(std::move(message));
    case 227: throw EAssertionFailed(std::move(message));
    case 2: case 3: case 4: case 5: case 6: case 15:
    case 100: case 101: case 102: case 103: case 104: case 105: case 106:
      throw EInOutError(std::move(message));
    default: throw Exception(std::move(message));
  }
}
template <int Code>
void _ZaroRuntimeErrorCode(PParamArray) {
  RaiseRunError(Code);
}
template void _ZaroRuntimeErrorCode<0>(PParamArray);
template void _ZaroRuntimeErrorCode<200>(PParamArray);
template void _ZaroRuntimeErrorCode<201>(PParamArray);
template void _ZaroRuntimeErrorCode<202>(PParamArray);
template void _ZaroRuntimeErrorCode<203>(PParamArray);
template void _ZaroRuntimeErrorCode<204>(PParamArray);
template void _ZaroRuntimeErrorCode<205>(PParamArray);
template void _ZaroRuntimeErrorCode<206>(PParamArray);
template void _ZaroRuntimeErrorCode<210>(PParamArray);
template void _ZaroRuntimeErrorCode<216>(PParamArray);
template void _ZaroRuntimeErrorCode<227>(PParamArray);
void _ZaroRuntimeError(PParamArray Params) { RaiseRunError(Arg<uint16_t>(Params, 0)); }
// Ends the run at once with exit code W.  Inside a run the machine leaves
// through the release of its frames, as for a chain request, and the host
// ends with W (the run's files are flushed and closed when its context
// goes).  Outside a run the process ends here: output written before it is
// flushed first, and the run's files are flushed and closed and its hold on
// the global lock released.
void _ZaroHalt(PParamArray Params) {
  const uint16_t code = Arg<uint16_t>(Params, 0);
  if (RequestHalt(code)) return;
  RunResources::Current().ReleaseAll();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

// ---- Shared libraries ----------------------------------------------------------------
// The loader's handles are kept with the number of loads not yet unloaded,
// so a value LoadLibrary never gave (or one already unloaded) reaches
// neither dlsym nor dlclose: it finds nothing and unloads nothing.

namespace {
struct LoadedLibraries {
  std::mutex mutex;
  std::unordered_map<uint64_t, int64_t> loads;
};
LoadedLibraries& Libraries() {
  static LoadedLibraries* const libs = new LoadedLibraries();  // never destroyed: usable until the very end
  return *libs;
}
}  // namespace

void _ZaroLoadLibrary(PParamArray Params, void* Result) {
  const std::string name(ArgStr(Params, 0));
  uint64_t handle = 0;
  if (!name.empty() && UsableFileName(name)) {
    LoadedLibraries& libs = Libraries();
    std::lock_guard guard(libs.mutex);
    if (void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      handle = reinterpret_cast<uint64_t>(h);
      ++libs.loads[handle];
    }
  }
  Put<uint64_t>(Result, handle);
}
void _ZaroUnloadLibrary(PParamArray Params, void* Result) {
  const uint64_t handle = Arg<uint64_t>(Params, 0);
  LoadedLibraries& libs = Libraries();
  std::lock_guard guard(libs.mutex);
  const auto it = libs.loads.find(handle);
  bool ok = false;
  if (it != libs.loads.end()) {
    ok = ::dlclose(reinterpret_cast<void*>(handle)) == 0;
    if (--it->second == 0) libs.loads.erase(it);
  }
  PutBoolean(Result, ok);
}
void _ZaroGetProcedureAddress(PParamArray Params, void* Result) {
  const uint64_t handle = Arg<uint64_t>(Params, 0);
  const std::string symbol(ArgStr(Params, 1));
  void* address = nullptr;
  LoadedLibraries& libs = Libraries();
  std::lock_guard guard(libs.mutex);
  if (libs.loads.count(handle) != 0 && symbol.find('\0') == std::string::npos)
    address = ::dlsym(reinterpret_cast<void*>(handle), symbol.c_str());
  Put<void*>(Result, address);
}

// ---- Unix time (local clock) ---------------------------------------------------------

namespace {
// A count of seconds outside the signed 64-bit range (or from a NaN) is an
// invalid operation, as for Round: 0 would be a real moment, 1970-01-01.
int64_t DateTimeToUnixSeconds(double dt) {
  const double seconds = std::nearbyint(DateTimeToUnixSecondsExact(dt));  // halves to even
  if (!(seconds >= -0x1p63 && seconds < 0x1p63)) RaiseInvalidOp();
  return static_cast<int64_t>(seconds);
}
}  // namespace
void _ZaroDateTimeToUnix(PParamArray Params, void* Result) {
  Put<int64_t>(Result, DateTimeToUnixSeconds(Arg<double>(Params, 0)));
}
void _ZaroUnixToDateTime(PParamArray Params, void* Result) {
  Put<double>(Result, UnixSecondsToDateTime(Arg<int64_t>(Params, 0)));
}
void _ZaroTimeStamp(PParamArray, void* Result) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts {};
  const int64_t offset = localtime_r(&now.tv_sec, &parts) ? parts.tm_gmtoff : 0;
  const double local_ms = static_cast<double>((static_cast<int64_t>(now.tv_sec) + offset) * 1000 + now.tv_nsec / 1000000);
  Put<int64_t>(Result, DateTimeToUnixSeconds(local_ms / 86400000.0 + 25569.0));
}

// ---- Random --------------------------------------------------------------------------

void _ZaroRandomRange(PParamArray Params, void* Result) {
  Put<int64_t>(Result, RandomBetween(Arg<int64_t>(Params, 0), Arg<int64_t>(Params, 1)));
}
void _ZaroRandomBelow(PParamArray Params, void* Result) { Put<int64_t>(Result, RandomBelow(Arg<int64_t>(Params, 0))); }
void _ZaroRandomChars(PParamArray Params, void* Result) { PutStr(Result, RandomChars(Arg<int64_t>(Params, 0))); }
void _ZaroRandom(PParamArray, void* Result) { StoreExtended(Result, RandomExtended()); }
void _ZaroRandomize(PParamArray) { Randomize(); }

}  // namespace vantrel
