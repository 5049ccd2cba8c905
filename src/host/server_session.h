// One connection of the server: the listener's settings (TEvents) and the
// session body that compiles and runs the listener's script with the
// connection bound to the script global Session, following chain requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/types.h"
#include "rtl/object.h"

namespace vantrel {

// The server's build values (kq2's are in kq2_program.h).
inline constexpr std::string_view kBrelvoxEngine = "Vantrel \"Brelvox\"";
inline constexpr std::string_view kBrelvoxBuild = "(LINUX,CPU64,X86_64,LITTLEENDIAN,BRELVOX,ASPELL,1200120)";
// The server's options are kServerUseOptions (engine/base/types.h).

struct TScriptEnvironment;
// What a session compiles its scripts with (kq2_program.h): the server's
// options and build values, its unit loader, no hints, the ANSI sockets unit
// preloaded.
TScriptEnvironment ServerScriptEnvironment();

// The log the server writes (set once before the first listener starts).
void SetServerLogFile(std::string LogFile);
const std::string& ServerLogFile();
// One log line, with or without the thread part.
void ServerLog(std::string_view Msg, bool ThreadPart);

// One line on the server's standard output, written whole.
void ServerPrint(std::string_view Line);

// A listener's settings, read once at start-up.
class TEvents : public TObject {
  VANTREL_RTL_CLASS(TEvents, TObject)
 public:
  bool KeepAlive = false;
  bool Blocking = false;
  bool Nagle = false;
  std::string OnConnect;

  // The session body: Sender is the connection (TWKQJGenericServerSession).
  void RunSession(void* Sender);
};

}  // namespace vantrel
