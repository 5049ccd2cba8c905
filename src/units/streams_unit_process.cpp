// TProcess: a script class over Pointer (no TObject methods) whose handle
// is a native process object; the pipe streams it hands out belong to it.
#include "units/streams_unit_process.h"

#include "rtl/process.h"
#include "rtl/streams.h"

namespace vantrel {

namespace {

// Adapts a native process object to calls from a script. Init creates the object and puts it in
// the script's handle, the other rows reach it through that handle, and Free gives it up, so Init
// comes first and no stream or text reference taken from the object may be used after Free. The
// small adapters turn fields and pipe streams into callable functions; members that already have a
// fitting shape are bound directly in the declaration table.
void ProcessInit(PParamArray P) { InitHandle(P, new TProcess); }
void ProcessFree(PParamArray P) { FreeHandle(P); }

TOutputPipeStream* ProcessStdIn(TProcess& Pr) { return Pr.Input(); }
TInputPipeStream* ProcessStdOut(TProcess& Pr) { return Pr.Output(); }
TInputPipeStream* ProcessStdErr(TProcess& Pr) { return Pr.Stderr(); }
int32_t ProcessID(TProcess& Pr) { return Pr.ProcessID(); }
int32_t ThreadID(TProcess&) { return 0; }
// The view only borrows the caller's characters, so the text is copied into the process's own
// string, which then stays valid until Execute reads it.
void SetCommandLine(TProcess& Pr, std::string_view S) { Pr.CommandLine = std::string(S); }
// Returns a reference to the field itself, so it holds only while the process lives.
const std::string& GetCurrentDirectory(TProcess& Pr) { return Pr.CurrentDirectory; }
void SetCurrentDirectory(TProcess& Pr, std::string_view S) { Pr.CurrentDirectory = std::string(S); }
uint32_t GetOptions(TProcess& Pr) { return Pr.Options; }
void SetOptions(TProcess& Pr, uint32_t V) { Pr.Options = V; }

}  // namespace

TUnitRows TProcessDeclarations() {
  // The order of the names in TProcessOption fixes their ordinals, and Options passes the set as a
  // plain 32-bit number; moving a name would change which option a script's set selects.
  TDeclarationList d("TProcess");
  d.Type("TProcessOption",
         "(poRunSuspended,poWaitOnExit,poUsePipes,poStderrToOutPut,poNoConsole,poNewConsole,poDefaultErrorMode,"
         "poNewProcessGroup,poDebugProcess,poDebugOnlyThisProcess)")
      .Type("TProcessOptions", "set of TProcessOption")
      .Class("Pointer")
      .Proc("TProcess.Init()", &ProcessInit)
      .Func("TProcess.StdIn:TOutputPipeStream", &Func<&ProcessStdIn>)
      .Func("TProcess.StdOut:TInputPipeStream", &Func<&ProcessStdOut>)
      .Func("TProcess.StdErr:TInputPipeStream", &Func<&ProcessStdErr>)
      .Func("TProcess.GetProcessID:Longint", &Func<&ProcessID>)
      .Func("TProcess.GetThreadID:Longint", &Func<&ThreadID>)
      .Func("TProcess.Resume:Longint", &Func<&TProcess::Resume>)
      .Func("TProcess.Suspend:Longint", &Func<&TProcess::Suspend>)
      .Func("TProcess.Terminate:Boolean", &Func<&TProcess::Terminate>)
      .Func("TProcess.WaitOnExit:Boolean", &Func<&TProcess::WaitOnExit>)
      .Func("TProcess.IsRunning:Boolean", &Func<&TProcess::IsRunning>)
      .Func("TProcess.GetExitStatus:Longint", &Func<&TProcess::ExitStatus>)
      .Proc("TProcess.Execute", &Proc<&TProcess::Execute>)
      .Proc("TProcess.SetCommandLine(S:String)", &Proc<&SetCommandLine>)
      .Property("Active", "Boolean", &Func<&TProcess::Active>, &Proc<&TProcess::SetActive>)
      .Property("CurrentDirectory", "String", &Func<&GetCurrentDirectory>, &Proc<&SetCurrentDirectory>)
      .Property("Options", "TProcessOptions", &Func<&GetOptions>, &Proc<&SetOptions>)
      .Proc("TProcess.Free()", &ProcessFree);
  return d.Take();
}

void REGISTER_TPROCESS(TZaroCompiler& C) { RegisterUnitRows(C, TProcessDeclarations()); }

}  // namespace vantrel
