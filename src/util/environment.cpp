/*
 * Supplies time, time zone, host, user, GUID, temporary-name and slash helpers. Clock, host name
 * and user id come from replaceable sources held in atomic pointers, with the system call used
 * while a pointer is null. Local time, the zone offset, the millisecond counter and temporary
 * names all read CurrentTimeOfDay, so a replaced clock moves them together. GUIDs come from
 * libuuid and do not follow that clock.
 */
#include "util/environment.h"

#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "util/numeric.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

TimeOfDay SystemClock() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return TimeOfDay{tv.tv_sec, tv.tv_usec};
}

std::string SystemHostName() {
  utsname u;
  if (uname(&u) != 0) return std::string();
  return u.nodename;
}

uid_t SystemUserId() { return getuid(); }

// Atomic so that one thread can swap a source while another reads it. Storing null brings the
// system's own source back.
std::atomic<ClockSource> g_clock{nullptr};
std::atomic<HostNameSource> g_hostName{nullptr};
std::atomic<UserIdSource> g_userId{nullptr};

bool LocalTimeNow(tm& out) {
  const time_t t = static_cast<time_t>(CurrentTimeOfDay().tv_sec);
  return localtime_r(&t, &out) != nullptr;
}

void NewGuid(TGUID& g) {
  uuid_t u;
  uuid_generate_time(u);
  // The generator's bytes come in network order; the numeric fields are read big-endian.
  g.D1 = (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
  g.D2 = static_cast<uint16_t>((u[4] << 8) | u[5]);
  g.D3 = static_cast<uint16_t>((u[6] << 8) | u[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = u[8 + i];
}

}  // namespace

void SetClockSource(ClockSource source) { g_clock.store(source); }
void SetHostNameSource(HostNameSource source) { g_hostName.store(source); }
void SetUserIdSource(UserIdSource source) { g_userId.store(source); }

TimeOfDay CurrentTimeOfDay() {
  // The pointer is loaded once, so the test and the call see the same source even if it is swapped
  // in between.
  ClockSource c = g_clock.load(std::memory_order_relaxed);
  return c ? c() : SystemClock();
}

int32_t LOCALTIMEZONEBIAS() {
  tm t;
  if (!LocalTimeNow(t)) return 0;
  // Minutes to add to local time to reach UTC: an offset of +7200 seconds gives -120. The offset
  // is the one in force now, daylight saving included.
  return static_cast<int32_t>(-t.tm_gmtoff / 60);
}

std::string TIMEZONEBIAS() {
  const int32_t bias = LOCALTIMEZONEBIAS();
  const int64_t mag = bias < 0 ? -static_cast<int64_t>(bias) : bias;
  std::string digits = INTEGER64TOSTRING(mag);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return (bias < 0 ? "+" : "-") + digits;
}

// Applies the offset in force at the time of the call, whatever the date in DT. A bias of -120
// takes off 120/1440, a twelfth of a day.
TDateTime DATETIMETOGMT(TDateTime DT) { return DT + LOCALTIMEZONEBIAS() / 1440.0; }

std::string DATETIMETOGMTRFC822(TDateTime DT) {
  return FormatDateTime("ddd, dd mmm yyyy hh:nn:ss", DATETIMETOGMT(DT), EnglishFormatSettings()) + " GMT";
}

std::string SHORTTIMEZONE() {
  tm t;
  if (!LocalTimeNow(t) || !t.tm_zone) return std::string();
  return t.tm_zone;
}

bool ISLEAPYEAR(uint16_t Year) { return IsLeapYear(Year); }

TDateTime ENCODEDATE(uint16_t Year, uint16_t Month, uint16_t Day) {
  TDateTime r = 0;
  TryEncodeDate(Year, Month, Day, r);
  return r;
}

TDateTime ENCODETIME(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
  TDateTime r = 0;
  TryEncodeTime(Hour, Min, Sec, MSec, r);
  return r;
}

void DECODETIME(TDateTime DateTime, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  const TTimeStamp ts = CONVERTDATETIMETOTIMESTAMP(DateTime);
  // Splitting at the minute first keeps both parts within 16 bits: at most 1,439 minutes and
  // 59,999 ms. For 12:34:56.789, 45,296,789 ms gives 754 and 56,789, then 12:34 and 56.789.
  // Dividing the whole day by 1000 could give 86,399, which does not fit.
  uint16_t minCount, msecCount;
  // A time of day that rounds to a whole day is the next day's midnight
  // (as the date's own decoding takes it), not hour 24.
  DIVMOD(ts.Time >= MSecsPerDay ? ts.Time - MSecsPerDay : ts.Time, 60000, minCount, msecCount);
  DIVMOD(minCount, 60, Hour, Min);
  DIVMOD(msecCount, 1000, Sec, MSec);
}

TDateTime NOW() {
  // One reading supplies both seconds and milliseconds, so the two cannot come from either side of
  // a second's change.
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t secs = static_cast<time_t>(now.tv_sec);
  tm t;
  if (!localtime_r(&secs, &t)) return 0;
  // A leap second reads as 59 so that the value never lands on the next midnight.
  const int sec = t.tm_sec > 59 ? 59 : t.tm_sec;
  return ENCODEDATE(static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                    static_cast<uint16_t>(t.tm_mday)) +
         ENCODETIME(static_cast<uint16_t>(t.tm_hour), static_cast<uint16_t>(t.tm_min), static_cast<uint16_t>(sec),
                    static_cast<uint16_t>(now.tv_usec / 1000));
}

TTimeStamp CONVERTDATETIMETOTIMESTAMP(TDateTime DateTime) { return DateTimeToTimeStamp(DateTime); }

int64_t CONVERTTIMESTAMPTOMSECS(const TTimeStamp& TimeStamp) {
  // Widened before multiplying, since a day count times the milliseconds of a day passes 32 bits
  // after 24 days.
  return static_cast<int64_t>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

void MYVALIDATETIMESTAMP(const TTimeStamp& TimeStamp) {
  if (TimeStamp.Time < 0 || TimeStamp.Date <= 0)
    SHOWMESSAGEWINDOW("Improper Value", "Error reading timestamp from operating system!");
}

int64_t DATETIMETOUNIX(TDateTime AValue) {
  const double secs = std::nearbyint(DateTimeToUnixSecondsExact(AValue));
  // The test is written negated so that NaN, which fails both comparisons, is refused too. The
  // bounds lie just inside the 64-bit range, which keeps the cast defined.
  if (!(secs >= -9.2e18 && secs <= 9.2e18)) throw EInvalidOp();
  return static_cast<int64_t>(secs);
}

TDateTime UNIXTODATETIME(int64_t AValue) { return UnixSecondsToDateTime(AValue); }

int64_t __TIMECOUNTER() {
  const TimeOfDay now = CurrentTimeOfDay();
  // Keeps the low 16 bits of the seconds, so the counter runs from 0 to 65,535,999 and restarts
  // about every 18.2 hours.
  return (now.tv_sec & 0xFFFF) * 1000 + now.tv_usec / 1000;
}

int64_t TIMECOUNTER() { return __TIMECOUNTER(); }

int32_t TIMECOUNTERDIFF(int64_t Original, int64_t Current) {
  // Subtracts unsigned, where wrapping is defined, then reads the low 32 bits as signed: from
  // 1,500 to 500 gives -1,000.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Current) - static_cast<uint64_t>(Original)));
}

// MyTime is a counter reading plus a wait and may exceed the counter's range. With 65,540,000,
// readings before the restart are too small; after it the deadline counts as reached from 4,000 up
// to 32,771,999.
bool TIMEDOUT(int64_t MyTime) {
  constexpr int64_t kRestart = 65536000;  // the counter's period in milliseconds
  const int64_t now = TIMECOUNTER();
  if (now >= MyTime) return true;
  // A deadline set shortly before the restart lies beyond the counter's range;
  // after the restart it is reached at MyTime - period.  Readings in the
  // second half of the period still belong to the time before the restart.
  return MyTime >= kRestart && now >= MyTime - kRestart && now < MyTime - kRestart / 2;
}

std::string TIMECOUNTERDURATION(int64_t Original, int64_t Current) {
  const int32_t d = TIMECOUNTERDIFF(Original, Current);
  std::string days = INTEGERTOSTRING(d / 86400000) + ":";
  // A length of 2 is one digit and the colon, which gets a leading zero.
  if (days.size() == 2) days = "0" + days;
  const int32_t rest = d % 86400000;
  const std::string hours = RIGHTJUSTIFYCH(INTEGERTOSTRING(rest / 3600000) + ":", '0', 3);
  const std::string mins = RIGHTJUSTIFYCH(INTEGERTOSTRING(rest % 3600000 / 60000) + ".", '0', 3);
  // The last field is the milliseconds within the minute, up to 59,999: 93,784,005 splits into 1
  // day, 2 hours, 3 minutes and 4,005.
  const std::string ms = RIGHTJUSTIFYCH(INTEGERTOSTRING(rest % 60000), '0', 3);
  return days + hours + mins + ms;
}

void SHOWMESSAGEWINDOW(const std::string&, const std::string&) {}

void PROCESSWINDOWSMESSAGEQUEUE() { sched_yield(); }

void DOSLEEPEX(uint32_t Interval) { std::this_thread::sleep_for(std::chrono::milliseconds(Interval)); }

std::string GETCOMPUTERNAME() {
  HostNameSource src = g_hostName.load();
  std::string name = src ? src() : SystemHostName();
  // The limit applies to the full name, before the domain is cut off at the first dot:
  // "alpha.local" gives "alpha", while a first label of 40 characters comes out as 32.
  if (name.size() > 32) name.resize(32);
  const size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string GETUSERNAME() {
  UserIdSource src = g_userId.load();
  const uid_t uid = src ? src() : SystemUserId();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may report no limit with -1, so a fixed starting size stands in; it need not be
  // enough, hence the loop.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  for (;;) {
    passwd pw;
    passwd* found = nullptr;
    const int rc = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
    // ERANGE means the buffer was too small. It is doubled until it holds at least 1 MiB, after
    // which the failure is returned as an empty name.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // A result of 0 with a null found means no such user. The name is copied because it points
    // into buf, which dies on return.
    return (rc == 0 && found && found->pw_name) ? std::string(found->pw_name) : std::string();
  }
}

uint32_t GETPROCESSID() { return static_cast<uint32_t>(getpid()); }
bool ISRUNNINGINSTANCE(const std::string&) { return false; }
bool REDUCEWORKINGSIZE() { return false; }

int32_t COCREATEGUID(TGUID& GUID) {
  NewGuid(GUID);
  return 1;
}

std::string GUIDTOUUIDSTRING(const TGUID& GUID) {
  std::string s = INTEGERTOHEXPAD(static_cast<int32_t>(GUID.D1), 8) + "-" + INTEGERTOHEXPAD(GUID.D2, 4) + "-" +
                  INTEGERTOHEXPAD(GUID.D3, 4) + "-";
  for (int i = 0; i < 8; ++i) {
    // The first two bytes of D4 form the fourth group and the other six the fifth, giving the
    // usual 8-4-4-4-12 digits.
    if (i == 2) s += '-';
    s += INTEGERTOHEXPAD(GUID.D4[i], 2);
  }
  return s;
}

std::string GUIDTORAWSTRING(const TGUID& GUID) { return STRINGREPLACE(GUIDTOUUIDSTRING(GUID), "-", "", rfReplaceAll); }

// The three numeric fields are stored low byte first, unlike in the text form: D1 = $01020304
// becomes 04 03 02 01. D4 keeps its order.
std::string GUIDTOPACKED(const TGUID& GUID) {
  unsigned char b[16];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(GUID.D1 >> (8 * i));
  b[4] = static_cast<unsigned char>(GUID.D2);
  b[5] = static_cast<unsigned char>(GUID.D2 >> 8);
  b[6] = static_cast<unsigned char>(GUID.D3);
  b[7] = static_cast<unsigned char>(GUID.D3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = GUID.D4[i];
  // The explicit length keeps zero bytes, which would otherwise end the string.
  return std::string(reinterpret_cast<const char*>(b), 16);
}

std::string MAKEUUID() {
  TGUID g;
  COCREATEGUID(g);
  return GUIDTOUUIDSTRING(g);
}

std::string RAWUUID() {
  TGUID g;
  COCREATEGUID(g);
  return GUIDTORAWSTRING(g);
}

std::string MAKEUUIDPACKED() {
  TGUID g;
  COCREATEGUID(g);
  return GUIDTOPACKED(g);
}

// The name of the current millisecond; never the name this process gave
// last (two calls within one millisecond, a clock set back) nor that of a
// file that exists: the next millisecond's name instead.
std::string GETTEMPFILENAME(const std::string& ThreeLetterPrefix) {
  // The mutex guards both statics over the whole search, so threads of this process cannot pick
  // the same name at once.
  static std::mutex mutex;
  static TDateTime last = 0;
  static std::string lastName;
  constexpr TDateTime kMillisecond = 1.0 / 86400000.0;
  const std::lock_guard<std::mutex> lock(mutex);
  // Starting no earlier than the last time used keeps the names moving forward when the clock is
  // set back.
  TDateTime t = std::max(NOW(), last);
  std::string name;
  // Each try moves on one millisecond, so the search covers at most 100 seconds of names.
  for (int i = 0; i < 100000; ++i, t += kMillisecond) {
    name = ThreeLetterPrefix + FormatDateTime("yyyymmdd_hhnnsszzz", t, EnglishFormatSettings()) + ".tmp";
    struct stat st;
    // Comparing names as well as times matters because a sum of fractions of a day can still
    // format to the same millisecond. lstat does not follow links, so a dangling link also counts
    // as taken.
    if (name != lastName && (!UsableFileName(name) || ::lstat(name.c_str(), &st) != 0)) break;
  }
  last = t;
  lastName = name;
  return name;
}

std::string TOUNIXSLASHES(const std::string& S) { return REPLACECHAR(S, '\\', '/'); }
std::string TODOSSLASHES(const std::string& S) { return REPLACECHAR(S, '/', '\\'); }
std::string TOOSSLASHES(const std::string& S) { return TOUNIXSLASHES(S); }

std::string ADDTRAILINGSLASH(const std::string& S) {
  // An empty path stays empty; adding a slash would turn it into the root directory.
  if (S.empty() || S.back() == '/') return S;
  return S + "/";
}

std::string NOTRAILINGSLASH(const std::string& S) {
  // Removes a single slash: "a//" becomes "a/", and "/" becomes empty.
  if (!S.empty() && S.back() == '/') return S.substr(0, S.size() - 1);
  return S;
}

}  // namespace vantrel
