/*
 * Keeps the engine's message texts and throws its exceptions. The catalogue macro expands into a
 * constant table of names, default texts and classes, while a second array, filled from it on
 * first use, holds the current texts. Setting and resetting write to that array; raising reads it,
 * formats the text and throws the class the table gives. Nothing here locks, so texts must be
 * replaced before other threads read them.
 */
#include "xbase/xb_errors.h"

#include <array>

namespace vantrel {

namespace {

struct Entry {
  const char* name;
  const char* text;
  XbErrClass cls;
};

constexpr Entry kEntries[] = {
#define VANTREL_XB_ENTRY(name, text, cls) {#name, text, XbErrClass::cls},
    VANTREL_XB_CATALOGUE(VANTREL_XB_ENTRY)
#undef VANTREL_XB_ENTRY
};
static_assert(std::size(kEntries) == XBERR_COUNT);

// Being local to the function, the array is built on the first call and is ready even for code
// that runs during static initialization.
std::array<std::string, XBERR_COUNT>& Texts() {
  static std::array<std::string, XBERR_COUNT> texts = [] {
    std::array<std::string, XBERR_COUNT> t;
    for (int i = 0; i < XBERR_COUNT; ++i) t[i] = kEntries[i].text;
    return t;
  }();
  return texts;
}

bool Valid(XbErr id) { return id >= 0 && id < XBERR_COUNT; }

}  // namespace

const char* XbMessageName(XbErr id) { return Valid(id) ? kEntries[id].name : ""; }
const char* XbMessageDefault(XbErr id) { return Valid(id) ? kEntries[id].text : ""; }
XbErrClass XbMessageClass(XbErr id) { return Valid(id) ? kEntries[id].cls : XbErrClass::Error; }

const std::string& XbMessage(XbErr id) {
  static const std::string empty;
  return Valid(id) ? Texts()[id] : empty;
}

bool XbSetMessage(std::string_view name, std::string text) {
  for (int i = 0; i < XBERR_COUNT; ++i) {
    if (name == kEntries[i].name) {
      Texts()[i] = std::move(text);
      return true;
    }
  }
  return false;
}

void XbResetMessages() {
  for (int i = 0; i < XBERR_COUNT; ++i) Texts()[i] = kEntries[i].text;
}

void XbRaise(XbErr id, std::initializer_list<FormatArg> args) {
  const std::string& text = XbMessage(id);
  // Without arguments the text is thrown as it stands, and a percent sign in it is not
  // interpreted.
  std::string message = args.size() == 0 ? text : Format(text, args);
  switch (XbMessageClass(id)) {
    case XbErrClass::Encryption: throw EZivazadEncryption(std::move(message));
    case XbErrClass::Expression: throw EZivazadExpression(std::move(message));
    case XbErrClass::Error: break;
  }
  // Entries of class Error end here, as do ids outside the catalogue, for which XbMessageClass
  // returns Error.
  throw EZivazadError(std::move(message));
}

void XbRaiseText(std::string_view fmt, std::initializer_list<FormatArg> args) {
  throw EZivazadError(Format(fmt, args));
}

}  // namespace vantrel
