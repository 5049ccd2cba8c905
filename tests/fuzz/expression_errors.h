// The errors a DBF expression may raise, by parsing (EZivazadExpression),
// by the engine around it (EZivazadError) or by evaluating it on a record,
// as every expression does: a division by zero, a value that does not
// convert, an invalid operation.  The expression and index targets let
// these through; anything else escapes to the fuzzer or the mutation test.
#pragma once

#include "rtl/exceptions.h"
#include "xbase/xb_errors.h"

namespace vantrel::fuzz {

template <class F>
void WithExpressionErrors(F&& f) {
  try {
    f();
  } catch (const EZivazadExpression&) {
  } catch (const EZivazadError&) {
  } catch (const EConvertError&) {
  } catch (const EInvalidOp&) {
  } catch (const EDivByZero&) {
  }
}

}  // namespace vantrel::fuzz
