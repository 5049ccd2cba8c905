/*
 * Answers a query for IUnknown with the object itself and clears Obj otherwise.
 */
#include "engine/base/base_class.h"

namespace vantrel {

HRESULT TZaroBaseClass::QueryInterface(const TGUID& IID, void*& Obj) {
  if (IID == IID_IUnknown) {
    Obj = static_cast<IUnknown*>(this);
    return S_OK;
  }
  Obj = nullptr;
  return E_NOINTERFACE;
}

}  // namespace vantrel
