#include "rtl/component.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
  throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " + Dest->ClassName());
}

// ---------------------------------------------------------------------------
// TComponent

bool IsValidComponentName(std::string_view Name) {
  if (Name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(Name[0])) return false;
  for (char c : Name)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int64_t Index) const {
  if (Index < 0 || Index >= static_cast<int64_t>(FComponents.size()))
    throw EListError("List index " + std::to_string(Index) + " out of range");
  return FComponents[static_cast<std::size_t>(Index)];
}

int32_t TComponent::ComponentIndex() const {
  if (FOwner == nullptr) return -1;
  const auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TComponent::SetComponentIndex(int32_t Index) {
  if (FOwner == nullptr) return;
  auto& list = FOwner->FComponents;
  const int32_t cur = ComponentIndex();
  if (cur < 0) return;
  const int32_t last = static_cast<int32_t>(list.size()) - 1;
  Index = std::clamp(Index, 0, last);
  if (Index == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Index, this);
}

void TComponent::ValidateName(const std::string& NewName, const TComponent* Ignore) const {
  if (NewName.empty()) return;
  if (!IsValidComponentName(NewName)) throw EComponentError("\"" + NewName + "\" is not a valid component name");
  if (FOwner != nullptr) {
    for (const TComponent* c : FOwner->FComponents)
      if (c != Ignore && SameTextAscii(c->FName, NewName))
        throw EComponentError("Duplicate component name \"" + NewName + "\"");
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  ValidateName(NewName, this);
  FName = NewName;
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameTextAscii(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  // Ownership is a tree: a cycle would free its members twice.  Only a
  // component that owns others can be one of this object's owners.
  if (AComponent == this) throw EComponentError("A component cannot own itself or one of its owners");
  if (!AComponent->FComponents.empty())
    for (const TComponent* c = FOwner; c != nullptr; c = c->FOwner)
      if (c == AComponent) throw EComponentError("A component cannot own itself or one of its owners");
  if (!AComponent->FName.empty()) {
    for (const TComponent* c : FComponents)
      if (SameTextAscii(c->FName, AComponent->FName))
        throw EComponentError("Duplicate component name \"" + AComponent->FName + "\"");
  }
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

// The last component first: DestroyComponents takes them from the end, and
// freeing an owner of many stays linear in their number.
void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  if (!FComponents.empty() && FComponents.back() == AComponent) {
    FComponents.pop_back();
  } else {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end()) FComponents.erase(it);
  }
  AComponent->FOwner = nullptr;
}

// Owned components are gathered level by level and freed deepest first, so
// that each destructor finds its own list empty: no recursion, however
// deep the ownership goes.  A destructor may free others of them: each is
// freed only while the object gathered, by its birth number, still lives at
// its address, never twice and never a later object made there.
void TComponent::DestroyComponents() {
  std::vector<TComponent*> all(FComponents.begin(), FComponents.end());
  for (std::size_t i = 0; i < all.size(); ++i)
    all.insert(all.end(), all[i]->FComponents.begin(), all[i]->FComponents.end());
  std::vector<uint64_t> births(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) births[i] = TObject::BirthOf(all[i]);
  for (std::size_t i = all.size(); i-- > 0;) {
    TComponent* c = all[i];
    if (!TObject::LivesAs(c, births[i])) continue;  // freed since
    if (c->FOwner != nullptr) c->FOwner->RemoveComponent(c);
    delete c;
  }
}

void TComponent::Destroying() {
  if (HasState(csDestroying)) return;
  if (FComponents.empty()) {
    FState |= 1u << csDestroying;
    return;
  }
  std::vector<TComponent*> todo{this};
  while (!todo.empty()) {
    TComponent* c = todo.back();
    todo.pop_back();
    if (c->HasState(csDestroying)) continue;
    c->FState |= 1u << csDestroying;
    todo.insert(todo.end(), c->FComponents.begin(), c->FComponents.end());
  }
}

}  // namespace vantrel
