// The script unit "sockets" (alias "socket", REGISTER_TQJSOCK): the socket
// class TQJSock.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TQJSockDeclarations();
void REGISTER_TQJSOCK(TZaroCompiler& C);

}  // namespace vantrel
