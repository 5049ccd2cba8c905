#include "rtl/object.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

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

}  // namespace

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
