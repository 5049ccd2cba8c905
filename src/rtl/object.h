// The base object of the run-time classes: class names and class
// information, the virtual ToString and Equals, and one process-wide
// registry of live objects.
//
// Every object registers its address on construction and unregisters it on
// destruction, so a binding can tell a live object from a nil, a stale or a
// foreign address before it calls a method (IsLive).  A freed object's
// memory is held back from reuse for a while (the thread's last objects
// freed, up to a small budget; see object.cpp), so that a handle used after
// Free finds no object instead of the next one made at its address.  Only
// an address freed long before and since reused by a new object escapes
// that check: the handle then reaches the new object.
//
// Each class names itself once with VANTREL_RTL_CLASS(Name) in its body,
// which gives ClassName, ClassInfo and InstanceSize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The class information of one run-time class: its name, its parent's
// information (nil for TObject) and its instance size.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  std::size_t InstanceSize;
};

#define VANTREL_RTL_CLASS(Name, Parent)                                                 \
 public:                                                                                \
  static const TClassInfo* StaticClassInfo() {                                          \
    static const TClassInfo info{#Name, Parent::StaticClassInfo(), sizeof(Name)};       \
    return &info;                                                                       \
  }                                                                                     \
  const TClassInfo* ClassInfo() const override { return StaticClassInfo(); }            \
  std::size_t InstanceSize() const override { return sizeof(Name); }                    \
                                                                                        \
 private:

class TObject {
 public:
  TObject();
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // The memory of a deleted object is held back before it goes (above);
  // it comes from the global allocation functions, as these forms say.
  static void* operator new(std::size_t Size);
  static void* operator new(std::size_t Size, std::align_val_t Align);
  static void* operator new(std::size_t Size, const std::nothrow_t& N) noexcept;
  static void* operator new(std::size_t, void* Place) noexcept { return Place; }
  static void operator delete(void* P, std::size_t Size);
  static void operator delete(void* P, std::size_t Size, std::align_val_t Align);
  static void operator delete(void* P, const std::nothrow_t& N) noexcept;
  static void operator delete(void*, void*) noexcept {}

  static const TClassInfo* StaticClassInfo();
  virtual const TClassInfo* ClassInfo() const { return StaticClassInfo(); }
  virtual std::size_t InstanceSize() const { return sizeof(TObject); }
  const char* ClassName() const { return ClassInfo()->Name; }
  // Name, cut to 255 characters, equals the class name ignoring ASCII case.
  bool ClassNameIs(std::string_view Name) const;
  // True when this class is Info or descends from it.
  bool InheritsFrom(const TClassInfo* Info) const;

  // The text form; the class name unless a class says otherwise.
  virtual std::string ToString() const { return ClassName(); }
  // Identity unless a class compares contents.
  virtual bool Equals(const TObject* Obj) const { return Obj == this; }

  // The object at Address is alive (constructed and not yet destroyed).
  static bool IsLive(const void* Address);
  // The birth number of the live object at Address (the objects of the
  // process count up from 1), or 0 when none lives there: an object made
  // later at a freed address has another number.
  static uint64_t BirthOf(const void* Address);
  // The object born Birth (a BirthOf taken earlier) still lives at Address:
  // what an owner keeps with an object it may free, since the script may
  // have freed it and another object taken its place.  Never for Birth 0.
  static bool LivesAs(const void* Address, uint64_t Birth) { return Birth != 0 && BirthOf(Address) == Birth; }
  // Number of live objects (for tests of the registry).
  static std::size_t LiveCount();

  // Whether an owner that keeps O on a script's behalf (a string list that
  // owns its objects) may free it: not an object the host or another object
  // keeps as a part of itself.  The layer that hands objects to scripts
  // installs the test; without one, every object may be freed.
  using TOwnerFreeTest = bool (*)(const TObject*);
  static void SetOwnerFreeTest(TOwnerFreeTest Test) noexcept;
  static bool OwnerMayFree(const TObject* O);

 protected:
  // Leaves the registry ahead of the destructor's end, so that objects this
  // one frees while it is destroyed (owned objects that own it in turn)
  // find it gone instead of freeing it a second time.
  void Unregister();
};

// The objects made on one thread while a trail is current there (TScope),
// and which of them were handed to a script: what a run left alive when it
// ended, for its host to free.  Only objects allocated on their own by new
// are followed (no member, static or object placed in other storage), and
// an object counts as handed out once a native has stored its address in
// script storage (NoteHandedOut, called by the engine's handle store): the
// objects a script could free itself.  Objects made along with them and
// kept by them (a query's connection, a list's items) are their owners' to
// free.
class TObjectTrail {
 public:
  TObjectTrail();
  ~TObjectTrail();
  TObjectTrail(const TObjectTrail&) = delete;
  TObjectTrail& operator=(const TObjectTrail&) = delete;

  // Makes Trail current on this thread for the scope's life.
  class TScope {
   public:
    explicit TScope(TObjectTrail& Trail);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    TObjectTrail* FPrevious;
  };

  // An object of the trail with its birth number (TObject::BirthOf).
  struct TLeft {
    TObject* Object;
    uint64_t Birth;
  };
  // The objects of the trail that were handed out and are still alive, the
  // oldest first.  Freeing one may free others (its owned objects):
  // compare BirthOf with Birth before each.
  std::vector<TLeft> HandedOutAlive() const;

  // O's address was stored in script storage (nothing without a current
  // trail, and for an object the trail did not see made).
  static void NoteHandedOut(const TObject* O) noexcept;

 private:
  friend class TObject;
  struct TMade;  // the objects by address (object.cpp)
  void Made(const TObject* O, uint64_t Birth) noexcept;

  TMade* FMade;
};

// While one lives on a thread, the memory of run-time objects deleted there
// is not given back until it ends: no address freed meanwhile can be given
// to a new object, on any thread, so an owner that checks IsLive before it
// frees what it owns never finds another object at a freed address.
class THoldFreedObjects {
 public:
  THoldFreedObjects();
  ~THoldFreedObjects();
  THoldFreedObjects(const THoldFreedObjects&) = delete;
  THoldFreedObjects& operator=(const THoldFreedObjects&) = delete;

 private:
  friend class TObject;
  struct TBlock {
    void* P;
    std::size_t Size;
  };
  std::vector<TBlock> FBlocks;
  THoldFreedObjects* FPrevious;
};

// Case-insensitive comparison of ASCII letters, bytes compared unsigned.
int CompareTextAscii(std::string_view A, std::string_view B);
bool SameTextAscii(std::string_view A, std::string_view B);

// Ignores SIGPIPE for the whole process, so that a write to a closed pipe
// fails with EPIPE (a stream error) instead of ending the process, and puts
// /dev/null on a standard input, output or error the process was started
// without, so that the first files the script opens never take their
// places (console reads and writes would then reach those files).  Called
// once at the start of every program and test binary that uses streams.
void RtlStartup();

}  // namespace vantrel
