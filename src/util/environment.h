// Local time, time zones and GMT texts, Unix time, the millisecond tick
// counter, sleeping, host/user/process identity, UUIDs, temporary names and
// slash helpers.
//
// The wall clock, the host name and the user id are read through seams that
// tests can replace (Set...Source with nullptr restores the system's).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "rtl/datetime.h"
#include "rtl/guid.h"

namespace vantrel {

// Seams.
struct TimeOfDay {
  int64_t tv_sec;
  int64_t tv_usec;
};
using ClockSource = TimeOfDay (*)();
using HostNameSource = std::string (*)();
using UserIdSource = uid_t (*)();
void SetClockSource(ClockSource source);
void SetHostNameSource(HostNameSource source);
void SetUserIdSource(UserIdSource source);
// The current reading of the clock seam (gettimeofday by default).
TimeOfDay CurrentTimeOfDay();

// Time zone, dates and times.
// Minutes west of Greenwich of the current local time (-tm_gmtoff / 60).
int32_t LOCALTIMEZONEBIAS();
// The bias in minutes as text: 300 gives "-0300", -120 gives "+0120".
std::string TIMEZONEBIAS();
TDateTime DATETIMETOGMT(TDateTime DT);
// "ddd, dd mmm yyyy hh:nn:ss" of DATETIMETOGMT(DT) followed by " GMT".
std::string DATETIMETOGMTRFC822(TDateTime DT);
std::string SHORTTIMEZONE();
bool ISLEAPYEAR(uint16_t Year);
// 0 for an invalid date or time.
TDateTime ENCODEDATE(uint16_t Year, uint16_t Month, uint16_t Day);
TDateTime ENCODETIME(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
void DECODETIME(TDateTime DateTime, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// Local date and time to the millisecond.
TDateTime NOW();
TTimeStamp CONVERTDATETIMETOTIMESTAMP(TDateTime DateTime);
int64_t CONVERTTIMESTAMPTOMSECS(const TTimeStamp& TimeStamp);
void MYVALIDATETIMESTAMP(const TTimeStamp& TimeStamp);
int64_t DATETIMETOUNIX(TDateTime AValue);
TDateTime UNIXTODATETIME(int64_t AValue);

// Millisecond ticks: (unix second and $FFFF) * 1000 + milliseconds, so the
// counter restarts at 0 every 65,536 seconds.
int64_t __TIMECOUNTER();
int64_t TIMECOUNTER();
// Current - Original, cut to 32 bits; no wrap correction.
int32_t TIMECOUNTERDIFF(int64_t Original, int64_t Current);
// True once TIMECOUNTER reaches MyTime; a deadline beyond the restart
// (MyTime >= 65,536,000) is also reached by the counter after the restart.
bool TIMEDOUT(int64_t MyTime);
std::string TIMECOUNTERDURATION(int64_t Original, int64_t Current);

// Process, host and user.
void SHOWMESSAGEWINDOW(const std::string& Caption, const std::string& Message);
void PROCESSWINDOWSMESSAGEQUEUE();
void DOSLEEPEX(uint32_t Interval);
// The host name up to its first "." (at most 32 characters).
std::string GETCOMPUTERNAME();
// Login name of the real user; "" when the password database has no entry.
std::string GETUSERNAME();
uint32_t GETPROCESSID();
bool ISRUNNINGINSTANCE(const std::string& MutexName);
bool REDUCEWORKINGSIZE();

// UUIDs.
// A new time-based (version 1) UUID; returns 1.
int32_t COCREATEGUID(TGUID& GUID);
std::string MAKEUUID();        // 8-4-4-4-12 upper-case hex digits
std::string RAWUUID();         // the same 32 digits without dashes
std::string MAKEUUIDPACKED();  // the 16 bytes of TGUID in memory order
// The three texts of a given GUID.
std::string GUIDTOUUIDSTRING(const TGUID& GUID);
std::string GUIDTORAWSTRING(const TGUID& GUID);
std::string GUIDTOPACKED(const TGUID& GUID);

// Temporary names and paths.
std::string GETTEMPFILENAME(const std::string& ThreeLetterPrefix);
std::string TOUNIXSLASHES(const std::string& S);
std::string TODOSSLASHES(const std::string& S);
std::string TOOSSLASHES(const std::string& S);
std::string ADDTRAILINGSLASH(const std::string& S);
std::string NOTRAILINGSLASH(const std::string& S);

}  // namespace vantrel
