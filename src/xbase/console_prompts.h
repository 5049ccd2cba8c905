// Whether a program may ask its operator on the console (the overwrite
// question of the table-creation component).  On by default, as in kq2,
// which reads its standard input piped or not; the application server
// turns it off, because its console is polled for the stop keys, and the
// question is then answered "no" without asking.
#pragma once

namespace vantrel {

void SetConsolePromptsAllowed(bool Value);
bool ConsolePromptsAllowed();

}  // namespace vantrel
