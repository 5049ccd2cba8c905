// Helpers of the socket tests: loopback connection pairs, free ports,
// descriptor counts and a platform seam that records what it is asked.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/socket.h"
#include "net/socket_platform.h"

namespace vantrel::test {

// A TCP listener on 127.0.0.1 with a kernel-chosen port.
class RawListener {
 public:
  RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RawListener() { ::close(fd_); }
  uint16_t Port() const { return port_; }
  int Fd() const { return fd_; }
  // Accepts one connection, waiting at most 5 s; -1 when none came.
  int AcceptOne() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (at the time of asking).
inline uint16_t FreePort() {
  RawListener l;
  return l.Port();
}

// A port on 127.0.0.1 bound for the object's life and never listened on:
// every connection to it is refused.
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// A connected loopback TCP pair: `ours` is handed to a TWKQJSock, `peer`
// is driven directly by the test.
struct TcpPair {
  int ours = -1;
  int peer = -1;
  TcpPair() {
    RawListener l;
    ours = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(l.Port());
    ::connect(ours, reinterpret_cast<sockaddr*>(&a), sizeof a);
    peer = l.AcceptOne();
  }
  ~TcpPair() {
    if (peer >= 0) ::close(peer);
  }
  void ClosePeer() {
    if (peer >= 0) ::close(peer);
    peer = -1;
  }
  void Send(const std::string& s) const { ::send(peer, s.data(), s.size(), MSG_NOSIGNAL); }
  // What the peer has received within `ms`, up to `want` bytes.
  std::string Receive(size_t want, int ms = 2000) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{peer, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(peer, buf, std::min(sizeof buf, want - out.size()), 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

// Waits (at most 2 s) until `n` bytes are queued on the descriptor.
inline void AwaitQueued(int fd, int n) {
  for (int i = 0; i < 400; ++i) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) == 0 && count >= n) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline int OpenDescriptorCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

inline int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Records sends, socket options and bind addresses; fakes names.
class RecordingPlatform : public SocketPlatform {
 public:
  std::mutex mu;
  std::vector<size_t> sends;
  std::vector<std::pair<int, int>> linger_settings;  // (on, seconds)
  std::vector<std::string> bound;                    // dotted addresses handed to bind
  bool bind_to_loopback = false;                     // really bind to 127.0.0.1 instead
  std::vector<std::pair<std::string, std::vector<uint32_t>>> names;
  bool fake_names = false;
  std::vector<std::pair<std::string, std::string>> interfaces;
  bool fake_interfaces = false;
  std::string eth0;

  ssize_t Send(int fd, const void* buf, size_t len, int flags) override {
    {
      std::lock_guard<std::mutex> g(mu);
      sends.push_back(len);
    }
    return SocketPlatform::Send(fd, buf, len, flags);
  }
  int SetSockOpt(int fd, int level, int name, const void* value, socklen_t len) override {
    if (level == SOL_SOCKET && name == SO_LINGER) {
      const auto* l = static_cast<const linger*>(value);
      std::lock_guard<std::mutex> g(mu);
      linger_settings.emplace_back(l->l_onoff, l->l_linger);
    }
    return SocketPlatform::SetSockOpt(fd, level, name, value, len);
  }
  int Bind(int fd, const sockaddr* addr, socklen_t len) override {
    if (addr->sa_family == AF_INET) {
      sockaddr_in a = *reinterpret_cast<const sockaddr_in*>(addr);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
      {
        std::lock_guard<std::mutex> g(mu);
        bound.push_back(text);
      }
      if (bind_to_loopback) {
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return SocketPlatform::Bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      }
    }
    return SocketPlatform::Bind(fd, addr, len);
  }
  std::vector<uint32_t> ResolveIPv4(const std::string& host) override {
    if (!fake_names) return SocketPlatform::ResolveIPv4(host);
    for (const auto& [n, a] : names)
      if (n == host) return a;
    return {};
  }
  bool Interfaces(std::vector<std::pair<std::string, std::string>>& list) override {
    if (!fake_interfaces) return SocketPlatform::Interfaces(list);
    list = interfaces;
    return true;
  }
  std::string InterfaceAddress(const std::string& name) override {
    if (!fake_interfaces) return SocketPlatform::InterfaceAddress(name);
    return name == "eth0" ? eth0 : std::string();
  }
};

// Installs a platform for one scope.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(SocketPlatform* p) { SetSocketPlatform(p); }
  ~ScopedPlatform() { SetSocketPlatform(nullptr); }
};

inline uint32_t Ip(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

}  // namespace vantrel::test
