// The unit logging: TLogging over the buffered log writer TWKQJLogging.
// Lines stay cached until the cache passes its size, Flush or Free.
#include "units/class_binding.h"
#include "units/logging_unit.h"
#include "util/logging.h"

namespace vantrel {

namespace {

void LoggingInit(PParamArray P) { InitHandle(P, new TWKQJLogging); }
void LoggingFree(PParamArray P) { FreeHandle(P); }
void LoggingWriteln(TWKQJLogging& L, std::string_view S) { L.WRITELN(std::string(S)); }
void LoggingFlush(TWKQJLogging& L) { L.FLUSHNOW(); }
std::string LoggingFileName(TWKQJLogging& L) { return L.FileName(); }
void LoggingSetFileName(TWKQJLogging& L, std::string_view S) { L.SETFFILENAME(std::string(S)); }

}  // namespace

TUnitRows TLoggingDeclarations() {
  TDeclarationList d("TLogging");
  d.Class("TObject")
      .Proc("TLogging.Init;", &LoggingInit)
      .Proc("TLogging.Writeln(Const S:String);", &Proc<&LoggingWriteln>)
      .Proc("TLogging.Flush;", &Proc<&LoggingFlush>)
      .Property("LogFilename", "String", &Func<&LoggingFileName>, &Proc<&LoggingSetFileName>)
      .Proc("TLogging.Free();", &LoggingFree);
  return d.Take();
}

void REGISTER_TLOGGING(TZaroCompiler& C) { RegisterUnitRows(C, TLoggingDeclarations()); }

}  // namespace vantrel
