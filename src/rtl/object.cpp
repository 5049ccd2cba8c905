#include "rtl/object.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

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

}  // namespace

// Kept out of line (also in a batch of sources compiled together), so that
// a new and its delete are seen as the pair they are.
[[gnu::noinline]] void* TObject::operator new(std::size_t Size) { return ::operator new(Size); }

[[gnu::noinline]] void* TObject::operator new(std::size_t Size, std::align_val_t Align) {
  return ::operator new(Size, Align);
}

[[gnu::noinline]] void* TObject::operator new(std::size_t Size, const std::nothrow_t& N) noexcept {
  return ::operator new(Size, N);
}

void TObject::operator delete(void* P, const std::nothrow_t& N) noexcept { ::operator delete(P, N); }

void TObject::operator delete(void* P, std::size_t Size) {
  if (P == nullptr) return;
  if (TFreedObjects::Closed) {
    ::operator delete(P, Size);
    return;
  }
  thread_local TFreedObjects freed;
  freed.Hold(P, Size);
}

void TObject::operator delete(void* P, std::size_t Size, std::align_val_t Align) {
  ::operator delete(P, Size, Align);
}

TObject::TObject() {
  TLiveRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Objects[this] = ++r.Births;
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
