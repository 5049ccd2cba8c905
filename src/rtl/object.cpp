#include "rtl/object.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VANTREL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define VANTREL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define VANTREL_POISON(P, N) ((void)(P), (void)(N))
#define VANTREL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace vantrel {

namespace {

// Each live object's address with its birth number (1, 2, ...: never two
// alike in a process), which tells a new object from an old one at the
// same address.
struct TLiveRegistry {
  std::mutex Lock;
  std::unordered_map<const void*, uint64_t> Objects;
  uint64_t Births = 0;
  // The object born Birth lives at Address (the caller holds Lock).
  bool Holds(const void* Address, uint64_t Birth) const {
    const auto it = Objects.find(Address);
    return it != Objects.end() && it->second == Birth;
  }
};

// Never destroyed: objects may be freed while the process ends.
TLiveRegistry& Registry() {
  static TLiveRegistry* r = new TLiveRegistry;
  return *r;
}

unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// The memory of the objects a thread deleted last, held back from reuse: a
// script's handle to an object it freed then finds no live object at its
// address (IsLive), where the allocator would otherwise give that address
// to the next object made, which the handle would reach.  Bounded by count
// and bytes per thread (a server runs a thread per session); the oldest go
// first, and all of them when the thread ends.
class TFreedObjects {
 public:
  static constexpr std::size_t kCount = 128;
  static constexpr std::size_t kBytes = 32 * 1024;

  ~TFreedObjects() {
    while (FCount > 0) ReleaseOldest();
    Closed = true;
  }

  void Hold(void* P, std::size_t Size) {
    if (Size > kBytes) {
      ::operator delete(P, Size);
      return;
    }
    while (FCount == kCount || FBytes + Size > kBytes) ReleaseOldest();
    // A use of the held memory is still a use after free to the address
    // sanitizer.
    VANTREL_POISON(P, Size);
    FRing[(FFirst + FCount) % kCount] = {P, Size};
    ++FCount;
    FBytes += Size;
  }

  // Set once the thread's ring has gone: later deletes free at once.
  static thread_local bool Closed;

 private:
  struct TBlock {
    void* P;
    std::size_t Size;
  };

  void ReleaseOldest() {
    const TBlock b = FRing[FFirst];
    FFirst = (FFirst + 1) % kCount;
    --FCount;
    FBytes -= b.Size;
    VANTREL_UNPOISON(b.P, b.Size);
    ::operator delete(b.P, b.Size);
  }

  TBlock FRing[kCount];
  std::size_t FFirst = 0;
  std::size_t FCount = 0;
  std::size_t FBytes = 0;
};

thread_local bool TFreedObjects::Closed = false;

// The trail current on this thread, and the blocks this thread's news gave
// out for objects whose TObject part is not built yet (while a trail is
// current; a few levels: one object's constructor arguments may make
// another): an object built at one of them is one allocated on its own.
// Plain values, so that deletes at the thread's very end may read them.
thread_local TObjectTrail* tTrail = nullptr;
constexpr int kNewBlocks = 16;
thread_local const void* tNewBlocks[kNewBlocks];
thread_local int tNewCount = 0;
// The hold current on this thread.
thread_local THoldFreedObjects* tHold = nullptr;

void NoteNewBlock(const void* P) noexcept {
  if (tTrail == nullptr || P == nullptr || tNewCount == kNewBlocks) return;
  tNewBlocks[tNewCount++] = P;
}

// True when P was given out for an object being built (and forgets it).
bool TakeNewBlock(const void* P) noexcept {
  for (int i = tNewCount; i-- > 0;) {
    if (tNewBlocks[i] != P) continue;
    for (int k = i + 1; k < tNewCount; ++k) tNewBlocks[k - 1] = tNewBlocks[k];
    --tNewCount;
    return true;
  }
  return false;
}

}  // namespace

struct TObjectTrail::TMade {
  struct TMark {
    uint64_t Birth;
    bool HandedOut;
  };
  std::unordered_map<const void*, TMark> Objects;
  std::size_t SweepAt = 1024;  // size at which freed objects are dropped
};

TObjectTrail::TObjectTrail() : FMade(new TMade) {}

TObjectTrail::~TObjectTrail() { delete FMade; }

TObjectTrail::TScope::TScope(TObjectTrail& Trail) : FPrevious(tTrail) { tTrail = &Trail; }

TObjectTrail::TScope::~TScope() {
  tTrail = FPrevious;
  if (tTrail == nullptr) tNewCount = 0;
}

void TObjectTrail::Made(const TObject* O, uint64_t Birth) noexcept {
  auto& objects = FMade->Objects;
  try {
    // A new object at an address the trail knows is another object.
    objects[O] = {Birth, false};
  } catch (...) {
    return;  // not followed: left to the process, as any object without a trail
  }
  if (objects.size() < FMade->SweepAt) return;
  // Objects freed since they were made: a long run must not keep them.
  {
    TLiveRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    std::erase_if(objects, [&r](const auto& e) { return !r.Holds(e.first, e.second.Birth); });
  }
  FMade->SweepAt = std::max<std::size_t>(1024, 2 * objects.size());
}

void TObjectTrail::NoteHandedOut(const TObject* O) noexcept {
  if (tTrail == nullptr || O == nullptr) return;
  auto& objects = tTrail->FMade->Objects;
  const auto it = objects.find(O);
  if (it != objects.end()) it->second.HandedOut = true;
}

std::vector<TObjectTrail::TLeft> TObjectTrail::HandedOutAlive() const {
  std::vector<TLeft> left;
  {
    TLiveRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    for (const auto& [address, mark] : FMade->Objects) {
      if (mark.HandedOut && r.Holds(address, mark.Birth))
        left.push_back({static_cast<TObject*>(const_cast<void*>(address)), mark.Birth});
    }
  }
  std::sort(left.begin(), left.end(), [](const TLeft& a, const TLeft& b) { return a.Birth < b.Birth; });
  return left;
}

THoldFreedObjects::THoldFreedObjects() : FPrevious(tHold) { tHold = this; }

THoldFreedObjects::~THoldFreedObjects() {
  tHold = FPrevious;
  for (const TBlock& b : FBlocks) {
    VANTREL_UNPOISON(b.P, b.Size);
    ::operator delete(b.P, b.Size);
  }
}

// Kept out of line (also in a batch of sources compiled together), so that
// a new and its delete are seen as the pair they are.
[[gnu::noinline]] void* TObject::operator new(std::size_t Size) {
  void* p = ::operator new(Size);
  NoteNewBlock(p);
  return p;
}

[[gnu::noinline]] void* TObject::operator new(std::size_t Size, std::align_val_t Align) {
  void* p = ::operator new(Size, Align);
  NoteNewBlock(p);
  return p;
}

[[gnu::noinline]] void* TObject::operator new(std::size_t Size, const std::nothrow_t& N) noexcept {
  void* p = ::operator new(Size, N);
  NoteNewBlock(p);
  return p;
}

void TObject::operator delete(void* P, const std::nothrow_t& N) noexcept {
  TakeNewBlock(P);  // a constructor that failed
  ::operator delete(P, N);
}

void TObject::operator delete(void* P, std::size_t Size) {
  if (P == nullptr) return;
  if (tNewCount != 0) TakeNewBlock(P);  // a constructor that failed
  if (tHold != nullptr) {
    try {
      tHold->FBlocks.push_back({P, Size});
      VANTREL_POISON(P, Size);
      return;
    } catch (...) {
      // no room to note it: freed at once
    }
  }
  if (TFreedObjects::Closed) {
    ::operator delete(P, Size);
    return;
  }
  thread_local TFreedObjects freed;
  freed.Hold(P, Size);
}

void TObject::operator delete(void* P, std::size_t Size, std::align_val_t Align) {
  if (tNewCount != 0) TakeNewBlock(P);  // a constructor that failed
  ::operator delete(P, Size, Align);
}

TObject::TObject() {
  uint64_t birth;
  {
    TLiveRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    birth = ++r.Births;
    r.Objects[this] = birth;
  }
  if (tTrail != nullptr && TakeNewBlock(this)) tTrail->Made(this, birth);
}

TObject::~TObject() {
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Objects.erase(this);
}

void TObject::Unregister() {
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Objects.erase(this);
}

const TClassInfo* TObject::StaticClassInfo() {
  static const TClassInfo info{"TObject", nullptr, sizeof(TObject)};
  return &info;
}

bool TObject::ClassNameIs(std::string_view Name) const {
  return SameTextAscii(Name.substr(0, 255), ClassName());
}

bool TObject::InheritsFrom(const TClassInfo* Info) const {
  for (const TClassInfo* c = ClassInfo(); c != nullptr; c = c->Parent)
    if (c == Info) return true;
  return false;
}

namespace {
std::atomic<TObject::TOwnerFreeTest> gOwnerFreeTest{nullptr};
}  // namespace

void TObject::SetOwnerFreeTest(TOwnerFreeTest Test) noexcept { gOwnerFreeTest.store(Test); }

bool TObject::OwnerMayFree(const TObject* O) {
  const TOwnerFreeTest test = gOwnerFreeTest.load();
  return test == nullptr || test(O);
}

bool TObject::IsLive(const void* Address) {
  if (Address == nullptr) return false;
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Objects.count(Address) != 0;
}

uint64_t TObject::BirthOf(const void* Address) {
  if (Address == nullptr) return 0;
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  const auto it = r.Objects.find(Address);
  return it == r.Objects.end() ? 0 : it->second;
}

std::size_t TObject::LiveCount() {
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Objects.size();
}

int CompareTextAscii(std::string_view A, std::string_view B) {
  const std::size_t n = A.size() < B.size() ? A.size() : B.size();
  std::size_t i = 0;
  // Runs of equal bytes are equal folded: skip them eight at a time.
  for (uint64_t a, b; i + 8 <= n; i += 8) {
    std::memcpy(&a, A.data() + i, 8);
    std::memcpy(&b, B.data() + i, 8);
    if (a != b) break;
  }
  for (; i < n; ++i) {
    const unsigned char a = LowerAscii(static_cast<unsigned char>(A[i]));
    const unsigned char b = LowerAscii(static_cast<unsigned char>(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameTextAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && CompareTextAscii(A, B) == 0;
}

void RtlStartup() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int n = ::open("/dev/null", O_RDWR);  // the lowest free number: fd itself
    if (n > fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
}

}  // namespace vantrel
