#include "host/server_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "data/sql_driver.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/chain_store.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/vm/interpreter.h"
#include "host/kq2_program.h"
#include "host/log_line.h"
#include "host/session_registry.h"
#include "net/generic_server.h"
#include "net/script_socket.h"
#include "rtl/exceptions.h"
#include "units/class_binding.h"
#include "xbase/disk_file.h"

namespace vantrel {

TScriptEnvironment ServerScriptEnvironment() {
  TScriptEnvironment env;
  env.Options = ECompilerOptionsSet{kServerUseOptions};
  env.Engine = kBrelvoxEngine;
  env.Build = kBrelvoxBuild;
  env.ServerVariant = true;
  env.Hints = false;
  env.PreloadAnsiSockets = true;
  return env;
}

namespace {

std::string& LogFileRef() {
  static std::string file = "/var/log/brelvox";
  return file;
}

std::mutex& StdoutLock() {
  static std::mutex m;
  return m;
}

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Everything one session owns, freed once on every way out: the compiler
// before its tokenizer, the wrapper last; the session leaves the registry
// before any of it goes.
class TSession {
 public:
  TSession(TEvents& Events, TWKQJGenericServerSession& Conn)
      : FEvents(Events), FTid(static_cast<uint64_t>(::gettid())) {
    FWrapper = new TQJSock(&Conn);
    FWrapper->SetHostOwned(true);
    FSessionVar = FWrapper;
    FControl.Connection = &Conn;
    TSessionRegistry::Instance().Add(FTid, &FControl);
  }
  ~TSession() {
    TSessionRegistry::Instance().Remove(FTid);
    EndOutputLine();  // a console line a failed run left unended
    // The objects the script made and did not free hold their descriptors
    // and memory for the life of the server: they go as their Free would
    // take them, before the files and connections below are closed under
    // them.
    FreeLeftObjects(FTrail);
    // What a failed run left open holds its locks and descriptors.
    CloseThreadConnections();
    XB_CloseThreadFiles();
    FreePass();
    TChainStore::FreeChainArray(FStored);
    delete FWrapper;  // whatever the script left in its Session variable
  }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  void Run();

 private:
  void FreePass() {
    FControl.Compiler.store(nullptr);
    delete FCompiler;
    FCompiler = nullptr;
    delete FTokenizer;
    FTokenizer = nullptr;
  }
  void DisconnectSession() { FWrapper->Sock().Disconnect(); }

  TEvents& FEvents;
  uint64_t FTid;
  TSessionControl FControl;
  TQJSock* FWrapper = nullptr;
  TObject* FSessionVar = nullptr;      // the storage of the script global Session
  TZaroCompiler* FCompiler = nullptr;
  TZaroCompiler* FCompilerVar = nullptr;  // the storage of Chain and Exception
  TZaroTokenizerFile* FTokenizer = nullptr;
  TChainArr FStored;
  TObjectTrail FTrail;  // the objects the session's runs make
};

void TSession::Run() {
  const TObjectTrail::TScope trail(FTrail);
  std::string path = FEvents.OnConnect;
  ServerLog("running " + path, true);
  const TScriptEnvironment env = ServerScriptEnvironment();
  while (!FControl.StopRequested.load()) {
    std::string found;
    if (!FindScriptFile(path, found, kServerScriptExtensions)) {
      ServerPrint(path + " not found.\r");
      DisconnectSession();
      return;
    }
    path = found;
    try {
      FTokenizer = new TZaroTokenizerFile(path);
    } catch (const EInOutError& e) {
      // A script that cannot be read is named in the message (as an
      // include that cannot be read is) and logged as a compile error;
      // the session guard then reports it and closes the connection.
      const std::string named = e.Message() + ": \"" + path + "\"";
      ServerLog("compile error " + named + " in " + path, false);
      throw EInOutError(named);
    }
    FTokenizer->SetOptions(env.Options);
    FCompiler = new TZaroCompiler(FTokenizer, false);
    SetUpScriptCompiler(*FCompiler, env, path, FStored, &FCompilerVar, &FSessionVar);
    try {
      if (!FCompiler->Compile(true)) ServerPrint("Uncaught compilation error!");
    } catch (const Exception& e) {
      ServerLog("compile error " + e.Message() + " in " + path, false);
      // What the compile wrote (a warning: an unknown unit) goes out now,
      // not in front of a later session's output.
      EndOutputLine();
      std::fflush(stdout);
      DisconnectSession();
      return;
    }
    TZaroCompiler& c = *FCompiler;
    TZaroCodeEmitter* em = c.Emitter();
    // The run is made stoppable before it starts; a stop asked meanwhile
    // is seen here (the requester sets the flag before it stops the run).
    FControl.Compiler.store(FCompiler);
    c.SetDoContinue(TInitBool::bTrue);
    if (FControl.StopRequested.load()) c.SetDoContinue(TInitBool::bFalse);
    const int64_t start = MonotonicMs();
    try {
      RunCode(c, em->Code(), static_cast<std::size_t>(em->CodeLen()));
      ServerLog("Running Time: " + std::to_string(MonotonicMs() - start) + "ms.", true);
    } catch (const Exception& e) {
      ServerLog("error " + e.Message() + " in " + path, false);
      DisconnectSession();
    }
    FControl.Compiler.store(nullptr);
    // What the script wrote on the console, its unfinished line ended.
    EndOutputLine();
    std::fflush(stdout);
    if (c.DoContinue() != TInitBool::bChain || FControl.StopRequested.load()) {
      c.ChainClear();
      return;
    }
    c.SaveChainArray(FStored);
    path = c.ChainFileName();
    ServerLog("Chaining " + path, true);
    FreePass();
  }
}

}  // namespace

void SetServerLogFile(std::string LogFile) { LogFileRef() = std::move(LogFile); }
const std::string& ServerLogFile() { return LogFileRef(); }

void ServerLog(std::string_view Msg, bool ThreadPart) {
  APPENDTOFILE(LogFileRef(), ThreadPart ? MakeLogLine(Msg) : MakeLogLineNoThread(Msg));
}

void ServerPrint(std::string_view Line) {
  std::string text(Line);
  text += '\n';
  // One write: the stream's own lock keeps the line whole against the
  // sessions' output, which goes out a line at a time too.
  std::lock_guard<std::mutex> g(StdoutLock());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void TEvents::RunSession(void* Sender) {
  auto* conn = static_cast<TWKQJGenericServerSession*>(Sender);
  TSession session(*this, *conn);
  session.Run();
}

}  // namespace vantrel
