#include "units/class_binding.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/compiler/unit_declarations.h"
#include "rtl/variant.h"

namespace vantrel {

TDeclarationList& TDeclarationList::Class(const std::string& Parent) {
  FRows.push_back({TClassDeclaration::Class, Parent, FClass});
  return *this;
}

TDeclarationList& TDeclarationList::Type(const std::string& Name, const std::string& Text) {
  FRows.push_back({TClassDeclaration::Type, Text, Name});
  return *this;
}

TDeclarationList& TDeclarationList::StringType(const std::string& Name) {
  FRows.push_back({TClassDeclaration::StringType, "AnsiString", Name});
  return *this;
}

TDeclarationList& TDeclarationList::Proc(const std::string& Header, TZaroImportedProc P) {
  FRows.push_back({TClassDeclaration::Procedure, Header, {}, reinterpret_cast<void*>(P)});
  return *this;
}

TDeclarationList& TDeclarationList::Func(const std::string& Header, TZaroImportedFunc F) {
  FRows.push_back({TClassDeclaration::Function, Header, {}, reinterpret_cast<void*>(F)});
  return *this;
}

TDeclarationList& TDeclarationList::Property(const std::string& Item, const std::string& Typ, TZaroImportedFunc Get,
                                             TZaroImportedProc Set, const std::string& IndexType) {
  const bool arr = !IndexType.empty();
  if (Get != nullptr) Func(PropertyGetterHeader(FClass, Item, Typ, arr, IndexType), Get);
  if (Set != nullptr) Proc(PropertySetterHeader(FClass, Item, Typ, arr, IndexType), Set);
  return *this;
}

TDeclarationList& TDeclarationList::Heading(const std::string& Text, void* Native) {
  FRows.push_back({TClassDeclaration::Heading, Text, {}, Native});
  return *this;
}

TDeclarationList& TDeclarationList::Constant(const std::string& Name, const std::string& Typ, int64_t Value) {
  TClassDeclaration d{TClassDeclaration::Constant, Typ, Name};
  d.Value = Value;
  FRows.push_back(std::move(d));
  return *this;
}

void RegisterDeclarations(TZaroCompiler& C, const TClassDeclarations& Decls) {
  for (const TClassDeclaration& d : Decls) {
    switch (d.DeclKind) {
      case TClassDeclaration::Class: DeclareType(C, "type " + d.Text, d.Name); break;
      case TClassDeclaration::Type: DeclareType(C, d.Text, d.Name); break;
      case TClassDeclaration::StringType: DeclareBaseTypeCopy(C, ltAnsiString, d.Name); break;
      case TClassDeclaration::Procedure: DeclareProcedure(C, d.Text, d.Address); break;
      case TClassDeclaration::Function: DeclareFunction(C, d.Text, d.Address); break;
      case TClassDeclaration::Heading: DeclareRoutine(C, d.Text, d.Address); break;
      case TClassDeclaration::Constant: {
        if (d.Text == "Variant") {
          Variant value;
          VarFromInt64(&value, d.Value);
          DeclareConstant(C, d.Name, value);
        } else if (d.Text == "Cardinal") {
          DeclareConstant(C, d.Name, static_cast<uint32_t>(d.Value));
        } else {
          DeclareConstant(C, d.Name, static_cast<int32_t>(d.Value));
        }
        break;
      }
    }
  }
}

namespace {

// Part address -> owner address.  An entry whose owner is gone is stale
// (the part went with it, and the address may since hold a new object).
struct TPartRegistry {
  std::mutex Lock;
  std::unordered_map<const TObject*, const TObject*> Owners;
  std::size_t SweepAt = 1024;  // size at which stale entries are dropped
};
TPartRegistry& Parts() {
  static TPartRegistry r;
  return r;
}

}  // namespace

void MarkPart(const TObject* Part, const TObject* Owner) {
  if (Part == nullptr) return;
  TPartRegistry& r = Parts();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Owners[Part] = Owner;
  if (r.Owners.size() >= r.SweepAt) {
    // Parts and owners freed since: a long-running server must not keep them.
    std::erase_if(r.Owners, [](const auto& e) { return !TObject::IsLive(e.first) || !TObject::IsLive(e.second); });
    r.SweepAt = std::max<std::size_t>(1024, 2 * r.Owners.size());
  }
}

bool IsOwnedPart(const TObject* Obj) {
  TPartRegistry& r = Parts();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Owners.find(Obj);
  if (it == r.Owners.end()) return false;
  if (TObject::IsLive(it->second)) return true;
  r.Owners.erase(it);
  return false;
}

void FreeHandle(PParamArray P) {
  TObject* o = HandleAt(P[0]);
  if (o == nullptr) return;
  if (!TObject::IsLive(o)) throw EAccessViolation();
  if (IsOwnedPart(o)) throw EInvalidPointer();
  delete o;
}

}  // namespace vantrel
