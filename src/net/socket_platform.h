// The platform calls of the socket library behind one replaceable object:
// production uses the real calls, tests replace single methods to see chunk
// sizes, options and bind addresses, to fake names and interfaces, and to
// move the clock.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

class SocketPlatform {
 public:
  virtual ~SocketPlatform() = default;

  virtual int Socket(int domain, int type, int protocol);
  virtual int Connect(int fd, const sockaddr* addr, socklen_t len);
  virtual int Bind(int fd, const sockaddr* addr, socklen_t len);
  virtual ssize_t Send(int fd, const void* buf, size_t len, int flags);
  virtual ssize_t SendTo(int fd, const void* buf, size_t len, int flags, const sockaddr* addr, socklen_t alen);
  virtual ssize_t Recv(int fd, void* buf, size_t len, int flags);
  virtual int SetSockOpt(int fd, int level, int name, const void* value, socklen_t len);

  // The distinct IPv4 addresses of a name through the platform resolver
  // (hosts file, default domains, DNS), in network order, at most 10.
  virtual std::vector<uint32_t> ResolveIPv4(const std::string& host);
  // The names of an address (network order), official name first, at most 10.
  virtual std::vector<std::string> ReverseLookup(uint32_t address);
  // The configured IPv4 interfaces as (name, dotted address); false when
  // the list cannot be read.
  virtual bool Interfaces(std::vector<std::pair<std::string, std::string>>& list);
  // The dotted address of one interface; "" when it has none.
  virtual std::string InterfaceAddress(const std::string& name);

  // Milliseconds of a monotonic clock: every time limit of the library.
  virtual int64_t MonotonicMs();
};

// The object in use; SetSocketPlatform(nullptr) restores the real calls.
SocketPlatform& Platform();
void SetSocketPlatform(SocketPlatform* platform);

}  // namespace vantrel
