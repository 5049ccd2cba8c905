/*
 * Builds error texts from templates and throws them as EDatabaseError.
 */
#include "data/db_messages.h"

#include "rtl/exceptions.h"

namespace vantrel {

std::string DatabaseErrorFmt(std::string_view Fmt, std::initializer_list<std::string_view> Args) {
  std::string out;
  out.reserve(Fmt.size() + 32);
  auto arg = Args.begin();
  for (std::size_t i = 0; i < Fmt.size(); ++i) {
    // A "%" at the very end, or before any other character, is copied as it stands.
    if (Fmt[i] == '%' && i + 1 < Fmt.size() && (Fmt[i + 1] == 's' || Fmt[i + 1] == 'd')) {
      // With no argument left the placeholder vanishes; surplus arguments are ignored.
      if (arg != Args.end()) out.append(*arg++);
      ++i;
    } else {
      out.push_back(Fmt[i]);
    }
  }
  return out;
}

void DatabaseError(std::string_view Message) { throw EDatabaseError(std::string(Message)); }

void DatabaseErrorFmtRaise(std::string_view Fmt, std::initializer_list<std::string_view> Args) {
  throw EDatabaseError(DatabaseErrorFmt(Fmt, Args));
}

}  // namespace vantrel
