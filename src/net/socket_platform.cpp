/*
 * Wraps the system's socket, name lookup, interface and clock calls behind one replaceable object.
 * Callers fetch the current object through Platform(), and SetSocketPlatform swaps it for the
 * whole process. The transfer calls repeat themselves when a signal interrupts them and hand other
 * failures back with errno set. The lookups return empty results on failure, and IPv4 is the only
 * address family they handle.
 */
#include "net/socket_platform.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

namespace vantrel {

// The close-on-exec flag is set in the creating call itself, so another thread's fork and exec
// cannot inherit the descriptor in between.
int SocketPlatform::Socket(int domain, int type, int protocol) {
  return ::socket(domain, type | SOCK_CLOEXEC, protocol);
}
int SocketPlatform::Connect(int fd, const sockaddr* addr, socklen_t len) {
  int rc;
  do rc = ::connect(fd, addr, len);
  while (rc < 0 && errno == EINTR);
  return rc;
}
int SocketPlatform::Bind(int fd, const sockaddr* addr, socklen_t len) { return ::bind(fd, addr, len); }
// May send fewer than len bytes, so the caller must go by the count. Repeating is harmless: a
// signal that arrives after some bytes were taken yields their count, not EINTR.
ssize_t SocketPlatform::Send(int fd, const void* buf, size_t len, int flags) {
  ssize_t n;
  do n = ::send(fd, buf, len, flags);
  while (n < 0 && errno == EINTR);
  return n;
}
ssize_t SocketPlatform::SendTo(int fd, const void* buf, size_t len, int flags, const sockaddr* addr, socklen_t alen) {
  ssize_t n;
  do n = ::sendto(fd, buf, len, flags, addr, alen);
  while (n < 0 && errno == EINTR);
  return n;
}
ssize_t SocketPlatform::Recv(int fd, void* buf, size_t len, int flags) {
  ssize_t n;
  do n = ::recv(fd, buf, len, flags);
  while (n < 0 && errno == EINTR);
  return n;
}
int SocketPlatform::SetSockOpt(int fd, int level, int name, const void* value, socklen_t len) {
  return ::setsockopt(fd, level, name, value, len);
}

// Addresses stay in network byte order.
std::vector<uint32_t> SocketPlatform::ResolveIPv4(const std::string& host) {
  std::vector<uint32_t> out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return out;
  for (addrinfo* a = res; a && out.size() < 10; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    const uint32_t v = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    // The hints name no socket type, so getaddrinfo can list one address once per type; three such
    // entries become one here. The limit of ten therefore counts distinct addresses.
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  ::freeaddrinfo(res);
  return out;
}

std::vector<std::string> SocketPlatform::ReverseLookup(uint32_t address) {
  std::vector<std::string> out;
  hostent he{}, *result = nullptr;
  std::vector<char> buf(16384);
  int err = 0;
  in_addr a{};
  a.s_addr = address;
  // An unknown address can come back as 0 with a null result, so both are checked.
  if (::gethostbyaddr_r(&a, sizeof a, AF_INET, &he, buf.data(), buf.size(), &result, &err) != 0 || !result)
    return out;
  if (result->h_name) out.push_back(result->h_name);
  // The main name counts towards the ten, leaving room for nine aliases.
  for (char** alias = result->h_aliases; alias && *alias && out.size() < 10; ++alias) out.push_back(*alias);
  return out;
}

bool SocketPlatform::Interfaces(std::vector<std::pair<std::string, std::string>>& list) {
  ifaddrs* ifs = nullptr;
  if (::getifaddrs(&ifs) != 0) return false;
  for (ifaddrs* i = ifs; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    list.emplace_back(i->ifa_name ? i->ifa_name : "", text);
  }
  ::freeifaddrs(ifs);
  return true;
}

std::string SocketPlatform::InterfaceAddress(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> list;
  if (!Interfaces(list)) return std::string();
  for (const auto& [n, a] : list)
    if (n == name) return a;
  return std::string();
}

int64_t SocketPlatform::MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened before multiplying; 12 s and 345678901 ns give 12345.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {
SocketPlatform g_default;
std::atomic<SocketPlatform*> g_platform{&g_default};
}  // namespace

SocketPlatform& Platform() { return *g_platform.load(std::memory_order_acquire); }
void SetSocketPlatform(SocketPlatform* platform) {
  // Null restores the default. Only the pointer is kept, so the object must outlive its use;
  // release pairs with the acquire in Platform().
  g_platform.store(platform ? platform : &g_default, std::memory_order_release);
}

}  // namespace vantrel
