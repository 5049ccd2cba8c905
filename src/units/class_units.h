// The object, stream, string-list and collection units: the declaration
// list of every registration routine (what the routine declares, in order)
// and the routines themselves.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

class TZaroCompiler;

// classes (alias object)
TClassDeclarations TObjectDeclarations();
TClassDeclarations TPersistentDeclarations();
TClassDeclarations TComponentDeclarations();
void REGISTER_TOBJECT(TZaroCompiler& C);
void REGISTER_TPERSISTENT(TZaroCompiler& C);
void REGISTER_TCOMPONENT(TZaroCompiler& C);

// streams
TClassDeclarations TStreamDeclarations();
TClassDeclarations THandleStreamDeclarations();
TClassDeclarations TFileStreamDeclarations();
TClassDeclarations TCustomMemoryStreamDeclarations();
TClassDeclarations TMemoryStreamDeclarations();
TClassDeclarations TStringStreamDeclarations();
TClassDeclarations TOutputPipeStreamDeclarations();
TClassDeclarations TInputPipeStreamDeclarations();
void REGISTER_TSTREAM(TZaroCompiler& C);
void REGISTER_THANDLESTREAM(TZaroCompiler& C);
void REGISTER_TFILESTREAM(TZaroCompiler& C);
void REGISTER_TCUSTOMMEMORYSTREAM(TZaroCompiler& C);
void REGISTER_TMEMORYSTREAM(TZaroCompiler& C);
void REGISTER_TSTRINGSTREAM(TZaroCompiler& C);
void REGISTER_TOUTPUTPIPESTREAM(TZaroCompiler& C);
void REGISTER_TINPUTPIPESTREAM(TZaroCompiler& C);

// strings: the TStrings and TStringList part
TClassDeclarations TStringsDeclarations();
TClassDeclarations TStringListDeclarations();
void REGISTER_TSTRINGS(TZaroCompiler& C);
void REGISTER_TSTRINGLIST(TZaroCompiler& C);

// collections
TClassDeclarations TCollectionForwardDeclarations();
TClassDeclarations TCollectionItemDeclarations();
TClassDeclarations TCollectionDeclarations();
void REGISTER_TCOLLECTION_FORWARD(TZaroCompiler& C);
void REGISTER_TCOLLECTIONITEM(TZaroCompiler& C);
void REGISTER_TCOLLECTION(TZaroCompiler& C);

}  // namespace vantrel
