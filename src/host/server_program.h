// The connection server program: the configuration, one generic server per
// listener, the main loop (stop keys, SIGINT and SIGTERM, the kill-thread
// file) and the stop, which waits for running sessions before it frees what
// they use.  src/apps/brelvox2.cpp is a thin main over BrelvoxMain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/ini_file.h"

namespace vantrel {

// Paths taken from the environment (an unset or empty variable keeps the
// default).
struct TBrelvoxPaths {
  std::string LogFile = "/var/log/brelvox";               // BRELVOX_LOG_FILE
  std::string KillFile = "/var/log/brelvox.killthread";   // BRELVOX_KILL_FILE
  std::string PidDir = "/var/run/";                       // BRELVOX_PID_DIR
  std::string EtcConf = "/etc/brelvox2.conf";             // BRELVOX_ETC_CONF
  static TBrelvoxPaths FromEnvironment();
};

// The help text written when no configuration is found, every line ended
// by LF.
std::string ShowServerHelp(std::string_view OwnPath);

// One listener's section.
struct TListenerSettings {
  bool KeepAlive = false;  // each only for exactly "yes"
  bool Blocking = false;
  bool Nagle = false;
  std::string OnConnect;
  std::string IpAddr = "0.0.0.0";
  std::string PortText = "2874";  // as written, for the messages
  int64_t Port = 2874;            // the integer read (2874 when no number)
};
TListenerSettings ReadListenerSettings(const TIniFile& Ini, int N);
// Servers of [Listeners]; a negative count is 0.
int ReadListenerCount(const TIniFile& Ini);
// No more listeners than there are ports: a larger count starts none.
inline constexpr int kMaxListeners = 65535;

// An unsigned decimal thread id (the first line of the kill file).
bool ParseThreadId(std::string_view Line, uint64_t& Tid);

// The whole program over main's arguments; the exit status.
int BrelvoxMain(int argc, char** argv);

}  // namespace vantrel
