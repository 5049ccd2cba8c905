/*
 * Turns components into a tagged binary form and back, either bare or behind a resource header
 * that carries the data's size. Writers end up in WriteDescendent; the resource form brackets it
 * between a header with a placeholder size and the patch that fills it in. The public readers wrap
 * unguarded ones in Restoring, which undoes stream movement on failure. A class table behind a
 * mutex, shared by registration and reading, supplies factories when the caller passes no
 * instance.
 */
#include "rtl/component_stream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "rtl/component.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {

namespace {

constexpr char kComponentSignature[4] = {'V', 'C', 'P', '1'};
constexpr char kResourceSignature[4] = {'V', 'R', 'S', '1'};
// Class names and component names are short: a longer length that the
// data does not hold is damage (one it holds is read, as it was written).
constexpr uint32_t kMaxNameLength = 4096;

// Callers rely on these two not returning: ReadComponentData, for one, uses the iterator it found
// right after the check that raises.
[[noreturn]] void InvalidData() { throw EStreamError("Invalid component data"); }
[[noreturn]] void InvalidHeader() { throw EStreamError("Invalid resource header"); }

struct TClassTable {
  std::mutex Lock;
  std::map<std::string, TComponentFactory, std::less<>> Factories;
};

// Built on first use, so a class can be registered from a static initializer in another file, and
// never destroyed, so it stays usable during exit.
TClassTable& Classes() {
  static TClassTable* t = [] {
    auto* table = new TClassTable;
    table->Factories["TComponent"] = [] { return new TComponent(nullptr); };
    return table;
  }();
  return *t;
}

// A text of the length before it.  Past kMaxNameLength bytes it is read a
// piece at a time, so that a damaged length runs out of data (OnDamage)
// before it asks for memory the stream never held.
std::string ReadName(TStream& S, void (*OnDamage)()) {
  const uint32_t len = S.ReadDWord();
  if (len <= kMaxNameLength) {
    std::string s(len, '\0');
    S.ReadBuffer(s.data(), len);
    return s;
  }
  std::string s;
  try {
    while (s.size() < len) {
      // A length of 70000 is read as 65536 bytes and then 4464; if the data ends within the first
      // piece, the second is never allocated.
      const std::size_t at = s.size(), piece = std::min<std::size_t>(len - at, 65536);
      s.resize(at + piece);
      S.ReadBuffer(s.data() + at, static_cast<int64_t>(piece));
    }
  } catch (const EReadError&) {
    // Only a long length turns a short read into damage; for one up to kMaxNameLength the
    // EReadError reaches the caller unchanged.
    OnDamage();
  }
  return s;
}

void CheckSignature(TStream& S, const char (&Sig)[4], void (*OnDamage)()) {
  char buf[4];
  S.ReadBuffer(buf, 4);
  if (std::memcmp(buf, Sig, 4) != 0) OnDamage();
}

}  // namespace

// Registering a name again replaces its earlier factory.
void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory) {
  TClassTable& t = Classes();
  std::lock_guard<std::mutex> g(t.Lock);
  t.Factories[ClassName] = std::move(Factory);
}

void WriteComponent(TStream& S, TComponent& Instance) { WriteDescendent(S, Instance, nullptr); }

void WriteDescendent(TStream& S, TComponent& Instance, const TComponent* Ancestor) {
  // Only the Tag is compared with the ancestor; class name and Name are written even when they are
  // equal.
  const int64_t ancestorTag = Ancestor != nullptr ? Ancestor->Tag() : 0;
  S.WriteBuffer(kComponentSignature, 4);
  S.WriteAnsiString(Instance.ClassName());
  S.WriteAnsiString(Instance.Name());
  if (Instance.Tag() != ancestorTag) {
    S.WriteByte(1);
    // Unsigned, so that the shift yields plain halves: a Tag of -2 goes out as FFFFFFFE, then
    // FFFFFFFF, and the reader joins them to -2 again.
    const uint64_t tag = static_cast<uint64_t>(Instance.Tag());
    S.WriteDWord(static_cast<uint32_t>(tag));
    S.WriteDWord(static_cast<uint32_t>(tag >> 32));
  } else {
    S.WriteByte(0);
  }
}

namespace {

// Runs Read; when it raises, a seekable stream goes back to where it was.
template <class F>
auto Restoring(TStream& S, F Read) {
  // -1 marks a stream that cannot seek; what a failed read consumed there stays consumed.
  const int64_t start = S.HasSize() ? S.Position() : -1;
  try {
    return Read();
  } catch (...) {
    if (start >= 0) S.SetPosition(start);
    throw;
  }
}

TComponent* ReadComponentData(TStream& S, TComponent* Instance);
std::string ReadResHeaderData(TStream& S);

}  // namespace

TComponent* ReadComponent(TStream& S, TComponent* Instance) {
  return Restoring(S, [&] { return ReadComponentData(S, Instance); });
}

std::string ReadResHeader(TStream& S) {
  return Restoring(S, [&] { return ReadResHeaderData(S); });
}

TComponent* ReadComponentRes(TStream& S, TComponent* Instance) {
  // Calls the unguarded readers under one guard, so a failure in the component goes back to before
  // the header, not just to after it.
  return Restoring(S, [&] {
    ReadResHeaderData(S);
    return ReadComponentData(S, Instance);
  });
}

namespace {

TComponent* ReadComponentData(TStream& S, TComponent* Instance) {
  CheckSignature(S, kComponentSignature, &InvalidData);
  const std::string className = ReadName(S, &InvalidData);
  const std::string name = ReadName(S, &InvalidData);
  const uint8_t hasTag = S.ReadByte();
  if (hasTag > 1) InvalidData();
  int64_t tag = 0;
  if (hasTag == 1) {
    const uint64_t lo = S.ReadDWord();
    const uint64_t hi = S.ReadDWord();
    tag = static_cast<int64_t>(lo | (hi << 32));
  }
  // Checked before a target is chosen, so a bad name neither creates a component nor touches
  // Instance. An empty name is valid.
  if (!name.empty() && !IsValidComponentName(name)) InvalidData();
  TComponent* target = Instance;
  if (target == nullptr) {
    TComponentFactory factory;
    {
      TClassTable& t = Classes();
      std::lock_guard<std::mutex> g(t.Lock);
      auto it = t.Factories.find(className);
      if (it == t.Factories.end()) InvalidData();
      // Copied out and called after the lock is released: the mutex is not recursive, and a
      // factory that registers a class or reads a component would otherwise deadlock.
      factory = it->second;
    }
    target = factory();
  }
  try {
    // The name goes first because setting it can raise; Instance then still has its old Tag, and a
    // component created here is deleted, while the caller's is left alone.
    target->SetName(name);
  } catch (...) {
    if (Instance == nullptr) delete target;
    throw;
  }
  // Without a stored Tag the target keeps the one it has, so an Instance already holding the
  // ancestor's values ends up right.
  if (hasTag == 1) target->SetTag(tag);
  return target;
}

}  // namespace

void WriteResourceHeader(TStream& S, std::string_view ResName, int32_t& FixupInfo) {
  S.WriteBuffer(kResourceSignature, 4);
  S.WriteAnsiString(ResName);
  const int64_t pos = S.Position();
  if (pos > INT32_MAX) throw ERangeError();
  FixupInfo = static_cast<int32_t>(pos);
  S.WriteDWord(0);
}

void FixupResourceHeader(TStream& S, int32_t FixupInfo) {
  const int64_t end = S.Position();
  // The data starts after the 4-byte size field. With a 2-character name written at position 0,
  // the field is at 10 and the data at 14; an end at 50 gives 36.
  const int64_t size = end - (static_cast<int64_t>(FixupInfo) + 4);
  if (FixupInfo < 0 || size < 0 || size > INT32_MAX) InvalidHeader();
  S.SetPosition(FixupInfo);
  S.WriteDWord(static_cast<uint32_t>(size));
  // Back to the end, so that later writes follow the data instead of overwriting it.
  S.SetPosition(end);
}

namespace {

std::string ReadResHeaderData(TStream& S) {
  CheckSignature(S, kResourceSignature, &InvalidHeader);
  std::string name = ReadName(S, &InvalidHeader);
  const int32_t size = static_cast<int32_t>(S.ReadDWord());
  if (size < 0) InvalidHeader();
  // The size is checked against what is left only where the stream knows its length.
  if (S.HasSize() && size > S.Size() - S.Position()) throw EReadError("Read beyond end of stream");
  return name;
}

}  // namespace

void WriteComponentRes(TStream& S, std::string_view ResName, TComponent& Instance) {
  WriteDescendentRes(S, ResName, Instance, nullptr);
}

void WriteDescendentRes(TStream& S, std::string_view ResName, TComponent& Instance, const TComponent* Ancestor) {
  int32_t fixup = 0;
  WriteResourceHeader(S, ResName, fixup);
  WriteDescendent(S, Instance, Ancestor);
  FixupResourceHeader(S, fixup);
}


}  // namespace vantrel
