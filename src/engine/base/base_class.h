// The two root classes of the engine's objects.  TZaroBaseClass gives every
// engine object the IUnknown interface with reference counting switched off
// (lifetime stays with the owner); TZaroBaseDeclClass adds a tag and the
// query for the object's place in the script source.
#pragma once

#include <cstdint>

#include "engine/base/types.h"
#include "rtl/guid.h"

namespace vantrel {


using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// {00000000-0000-0000-C000-000000000046}
inline constexpr TGUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const TGUID& IID, void*& Obj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IUnknown() = default;
};

class TZaroBaseClass : public IUnknown {
 public:
  TZaroBaseClass() = default;
  TZaroBaseClass(const TZaroBaseClass&) = delete;
  TZaroBaseClass& operator=(const TZaroBaseClass&) = delete;
  virtual ~TZaroBaseClass() = default;

  // Answers IUnknown for every object; a class that implements further
  // interfaces overrides this, answers its own identifiers and passes the
  // rest on.  Obj receives the interface (as a pointer to that interface
  // type) on success; the result is S_OK or E_NOINTERFACE.
  HRESULT QueryInterface(const TGUID& IID, void*& Obj) override;
  // No reference counting: both return -1 and do nothing.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  TZaroBaseClass* GetSelf() { return this; }
};

class TZaroBaseDeclClass : public TZaroBaseClass {
 public:
  int64_t Tag = 0;

  // The object's place in the script source.
  virtual TDocPos GetDocPos() const = 0;
};

}  // namespace vantrel
