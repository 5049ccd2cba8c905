// The machinery of the class bindings: the builder of a class's rows
// (unit_decl.h), and the parts and Free of the handles (the
// natives made from C++ methods, Proc<&M> and Func<&M>, and the handle
// checks are in engine/base/native_args.h).  See the
// top of classes_unit.cpp for how to write a class binding.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/native_args.h"
#include "engine/base/types.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"
#include "rtl/strings.h"
#include "units/unit_decl.h"

namespace vantrel {

class TZaroCompiler;

// ---------------------------------------------------------------------------
// Declaration lists.

// Builders of a class's rows, so that a list reads like the unit it
// declares.
class TDeclarationList {
 public:
  explicit TDeclarationList(std::string ClassName) : FClass(std::move(ClassName)) {}
  TDeclarationList& Class(const std::string& Parent);
  TDeclarationList& Type(const std::string& Name, const std::string& Text);
  TDeclarationList& Proc(const std::string& Header, TZaroImportedProc P);
  TDeclarationList& Func(const std::string& Header, TZaroImportedFunc F);
  // The getter and setter pair of a property (nil: not declared), indexed
  // when IndexType is not empty.
  TDeclarationList& Property(const std::string& Item, const std::string& Typ, TZaroImportedFunc Get,
                             TZaroImportedProc Set, const std::string& IndexType = {});
  TDeclarationList& Constant(const std::string& Name, const std::string& Typ, int64_t Value);
  TDeclarationList& StringType(const std::string& Name);
  // A routine from a heading that already begins with "procedure " or
  // "function ".
  TDeclarationList& Heading(const std::string& Text, void* Native);
  TUnitRows Take() { return std::move(FRows); }

 private:
  std::string FClass;
  TUnitRows FRows;
};

// ---------------------------------------------------------------------------
// Handles (see engine/base/native_args.h for reading them).

// Parts: an object that another native object keeps as its own and hands
// out (a query's data set, a data set's fields).  Free of a part raises
// EInvalidPointer "Invalid pointer operation" while its owner lives; the
// owner frees it.
void MarkPart(const TObject* Part, const TObject* Owner);
// True while Obj is a part of a live owner.
bool IsOwnedPart(const TObject* Obj);

// Frees the objects a run made, handed to its script and left alive when
// it ended (Trail: the run's trail), oldest first, as the script's Free
// would: a part stays with its owner, a socket wrapper the host owns stays
// with the host, a data set's script bookmarks go with it, and an object an
// earlier one freed (its owned objects) is not met again.  No script
// routine runs meanwhile (the run's code and frames are gone: event
// handlers are skipped), and no freed address is reused before the last
// object has gone.
void FreeLeftObjects(const TObjectTrail& Trail) noexcept;

// Init: stores Obj into the handle variable (its old value is not freed).
inline void InitHandle(PParamArray P, TObject* Obj) { StoreHandle(P[0], Obj); }
// Free: nil does nothing; a freed or foreign address raises EAccessViolation;
// a part raises EInvalidPointer and frees nothing.
void FreeHandle(PParamArray P);

}  // namespace vantrel
