// A driver for tests: it records every call it gets (in one log the test
// keeps after the connection has freed the driver) and replays scripted
// answers to Execute, or fails a chosen call with a chosen message.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/sql_driver.h"
#include "rtl/exceptions.h"

namespace vantrel::testing {

struct TScriptedLog {
  std::vector<std::string> Calls;
  TDriverConnectParams LastConnect;
  // Answers of Execute, in order; an empty queue answers nullptr.
  std::deque<std::unique_ptr<TDriverResult>> Answers;
  // A call named here ("Connect", "Commit", "Execute"...) raises
  // EDatabaseError FailMessage once.
  std::string FailCall;
  std::string FailMessage;
};

class TScriptedDriver : public TSqlDriver {
 public:
  explicit TScriptedDriver(std::shared_ptr<TScriptedLog> Log) : FLog(std::move(Log)) {}

  void Connect(const TDriverConnectParams& Params) override {
    Call("Connect");
    FLog->LastConnect = Params;
    FConnected = true;
  }
  void Disconnect() override {
    if (!FConnected) return;
    Call("Disconnect");
    FConnected = false;
  }
  bool Connected() const override { return FConnected; }
  void StartTransaction() override { Call("StartTransaction"); }
  void Commit() override { Call("Commit"); }
  void Rollback() override { Call("Rollback"); }
  std::unique_ptr<TDriverResult> Execute(std::string_view Text, bool WantResult) override {
    Call(std::string(WantResult ? "Open: " : "Exec: ") + std::string(Text), "Execute");
    if (FLog->Answers.empty()) return nullptr;
    std::unique_ptr<TDriverResult> r = std::move(FLog->Answers.front());
    FLog->Answers.pop_front();
    return r;
  }
  int64_t LastInsertId() override { return 42; }

 private:
  void Call(const std::string& Entry, const std::string& Name = "") {
    const std::string& name = Name.empty() ? Entry : Name;
    if (!FLog->FailCall.empty() && FLog->FailCall == name) {
      FLog->FailCall.clear();
      FLog->Calls.push_back(Entry + " (failed)");
      throw EDatabaseError(FLog->FailMessage);
    }
    FLog->Calls.push_back(Entry);
  }
  std::shared_ptr<TScriptedLog> FLog;
  bool FConnected = false;
};

// A result of the given columns and rows.
inline std::unique_ptr<TDriverResult> MakeResult(std::vector<TDriverColumn> Columns,
                                                 std::vector<std::vector<TDriverValue>> Rows) {
  auto r = std::make_unique<TDriverResult>();
  r->Columns = std::move(Columns);
  r->Rows = std::move(Rows);
  return r;
}

}  // namespace vantrel::testing
