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
  // Number of live objects (for tests of the registry).
  static std::size_t LiveCount();

 protected:
  // Leaves the registry ahead of the destructor's end, so that objects this
  // one frees while it is destroyed (owned objects that own it in turn)
  // find it gone instead of freeing it a second time.
  void Unregister();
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
