// Persistent objects and components: TPersistent (Assign, GetNamePath) and
// TComponent (owner, owned components, name, tag, state).
//
// A component with an owner is freed by its owner (when the owner is freed
// or runs DestroyComponents) unless it is freed first, in which case it
// leaves its owner's list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace vantrel {

class TPersistent : public TObject {
  VANTREL_RTL_CLASS(TPersistent, TObject)
 public:
  // Copies Source's content into this object; a class that cannot take
  // Source raises EConvertError "Cannot assign a <Source> to a <this>".
  virtual void Assign(TPersistent* Source);
  virtual std::string GetNamePath() const { return ClassName(); }

 protected:
  // Source's side of Assign: copy this object into Dest, or raise.
  virtual void AssignTo(TPersistent* Dest);
};

// The state flags: bit n for the n-th member of TComponentState.
enum TComponentStateBit : uint32_t {
  csLoading = 0,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance,
};

class TComponent : public TPersistent {
  VANTREL_RTL_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  // EListError "List index N out of range" outside 0..ComponentCount-1.
  TComponent* GetComponent(int64_t Index) const;
  // Position in the owner's list; -1 without owner.
  int32_t ComponentIndex() const;
  // Moves the component within its owner's list (the index is clamped).
  void SetComponentIndex(int32_t Index);

  const std::string& Name() const { return FName; }
  // Empty, or an identifier (letter or '_' first, then letters, digits and
  // '_') not used by a sibling (case ignored); else EComponentError.
  void SetName(const std::string& NewName);
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t Value) { FTag = Value; }
  uint32_t ComponentState() const { return FState; }
  bool HasState(TComponentStateBit Bit) const { return (FState >> Bit) & 1u; }

  // The owned component of that name (case ignored); nil for none or ''.
  TComponent* FindComponent(std::string_view AName) const;
  // This object becomes AComponent's owner (AComponent leaves its old one);
  // AComponent may not be this object or one of its owners (EComponentError).
  void InsertComponent(TComponent* AComponent);
  // This object stops owning AComponent (nothing when it does not).
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component.
  void DestroyComponents();
  // Marks the object and its owned components as being destroyed.
  void Destroying();

  std::string GetNamePath() const override { return FName; }

 private:
  void ValidateName(const std::string& NewName, const TComponent* Ignore) const;

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  int64_t FTag = 0;
  uint32_t FState = 0;
};

// True for a valid component name: letter or '_' first, then letters,
// digits and '_'.
bool IsValidComponentName(std::string_view Name);

}  // namespace vantrel
