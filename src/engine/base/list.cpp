/*
 * Raises the list errors outside the template, so all TZaroList instantiations share one copy of
 * the message-building code.
 */
#include "engine/base/list.h"

#include "rtl/convert.h"

namespace vantrel::list_detail {

void RaiseInvalidIndex(int32_t Index) { ZaroExceptionFmt("Invalid index \"%s\"", {IntToStr(Index)}); }

void RaiseImpossible() { ZaroException("It's impossible!"); }

void RaiseDuplicate(std::string_view Text) { ZaroExceptionFmt("Duplicate declaration \"%s\"", {Text}); }

}  // namespace vantrel::list_detail
