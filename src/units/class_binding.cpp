#include "units/class_binding.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/compiler/unit_declarations.h"
#include "engine/vm/routine_call.h"
#include "net/script_socket.h"
#include "units/databases/db_binding.h"

namespace vantrel {

TDeclarationList& TDeclarationList::Class(const std::string& Parent) {
  FRows.push_back({EUnitRowKind::Class, Parent, FClass});
  return *this;
}

TDeclarationList& TDeclarationList::Type(const std::string& Name, const std::string& Text) {
  FRows.push_back(TypeRow(Name, Text));
  return *this;
}

TDeclarationList& TDeclarationList::StringType(const std::string& Name) {
  FRows.push_back(BaseTypeCopyRow(Name, ltAnsiString));
  return *this;
}

TDeclarationList& TDeclarationList::Proc(const std::string& Header, TZaroImportedProc P) {
  FRows.push_back(ProcRow(Header, P));
  return *this;
}

TDeclarationList& TDeclarationList::Func(const std::string& Header, TZaroImportedFunc F) {
  FRows.push_back(FuncRow(Header, F));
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
  FRows.push_back({EUnitRowKind::Heading, Text, {}, Native});
  return *this;
}

TDeclarationList& TDeclarationList::Constant(const std::string& Name, const std::string& Typ, int64_t Value) {
  const EUnitRowKind kind = Typ == "Variant"    ? EUnitRowKind::ConstVariantInt64
                            : Typ == "Cardinal" ? EUnitRowKind::ConstLongWord
                                                : EUnitRowKind::ConstLongInt;
  FRows.push_back(ConstRow(kind, Name, Value));
  return *this;
}

namespace {

// Part address -> its owner, both with their birth numbers.  An entry is
// stale once either object is gone: new objects at the same addresses (a
// later session's list where an earlier one's part lay, and a new owner
// where its owner lay) have other numbers and are no part.
struct TPartEntry {
  uint64_t PartBirth;
  const TObject* Owner;
  uint64_t OwnerBirth;
  bool Holds(const TObject* Part) const {
    return TObject::BirthOf(Part) == PartBirth && TObject::BirthOf(Owner) == OwnerBirth;
  }
};
struct TPartRegistry {
  std::mutex Lock;
  std::unordered_map<const TObject*, TPartEntry> Owners;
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
  const TPartEntry entry{TObject::BirthOf(Part), Owner, TObject::BirthOf(Owner)};
  std::lock_guard<std::mutex> g(r.Lock);
  r.Owners[Part] = entry;
  if (r.Owners.size() >= r.SweepAt) {
    // Parts and owners freed since: a long-running server must not keep them.
    std::erase_if(r.Owners, [](const auto& e) { return !e.second.Holds(e.first); });
    r.SweepAt = std::max<std::size_t>(1024, 2 * r.Owners.size());
  }
}

bool IsOwnedPart(const TObject* Obj) {
  TPartRegistry& r = Parts();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Owners.find(Obj);
  if (it == r.Owners.end()) return false;
  if (it->second.Holds(Obj)) return true;
  r.Owners.erase(it);
  return false;
}

namespace {

// Neither another object's part nor the host's own connection object (the
// Session variable's): those go with their holders.
bool ScriptMayFree(const TObject* O) {
  if (IsOwnedPart(O)) return false;
  const auto* sock = dynamic_cast<const TQJSock*>(O);
  return sock == nullptr || !sock->HostOwned();
}

// A list that owns its objects frees them by the same rule.
const bool kOwnerFreeTestSet = (TObject::SetOwnerFreeTest(&ScriptMayFree), true);

}  // namespace

void FreeLeftObjects(const TObjectTrail& Trail) noexcept {
  try {
    const TRoutineCallsSkipped noHandlers;
    const THoldFreedObjects hold;
    for (const TObjectTrail::TLeft& left : Trail.HandedOutAlive()) {
      TObject* o = left.Object;
      if (!TObject::LivesAs(o, left.Birth) || !ScriptMayFree(o)) continue;
      if (const auto* ds = dynamic_cast<const TDataSet*>(o)) ReleaseScriptBookmarks(ds);
      delete o;
    }
  } catch (...) {
    // No memory for the list: the objects stay, as they would without it.
  }
}

void FreeHandle(PParamArray P) {
  TObject* o = HandleAt(P[0]);
  if (o == nullptr) return;
  if (!TObject::IsLive(o)) throw EAccessViolation();
  if (IsOwnedPart(o)) throw EInvalidPointer();
  delete o;
}

}  // namespace vantrel
