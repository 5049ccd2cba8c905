// The script unit "streams": the stream classes, one registration routine
// each (the process class, its last routine, is in streams_unit_process.h).
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TStreamDeclarations();
TUnitRows THandleStreamDeclarations();
TUnitRows TFileStreamDeclarations();
TUnitRows TCustomMemoryStreamDeclarations();
TUnitRows TMemoryStreamDeclarations();
TUnitRows TStringStreamDeclarations();
TUnitRows TOutputPipeStreamDeclarations();
TUnitRows TInputPipeStreamDeclarations();
void REGISTER_TSTREAM(TZaroCompiler& C);
void REGISTER_THANDLESTREAM(TZaroCompiler& C);
void REGISTER_TFILESTREAM(TZaroCompiler& C);
void REGISTER_TCUSTOMMEMORYSTREAM(TZaroCompiler& C);
void REGISTER_TMEMORYSTREAM(TZaroCompiler& C);
void REGISTER_TSTRINGSTREAM(TZaroCompiler& C);
void REGISTER_TOUTPUTPIPESTREAM(TZaroCompiler& C);
void REGISTER_TINPUTPIPESTREAM(TZaroCompiler& C);

}  // namespace vantrel
