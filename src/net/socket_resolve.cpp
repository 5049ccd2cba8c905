// Names and addresses: forward and reverse lookups through the platform's
// resolver and, for a name that resolves nowhere, this machine's own
// interface list.
#include <arpa/inet.h>

#include "net/socket.h"
#include "net/socket_platform.h"
#include "util/environment.h"
#include "util/internet.h"

namespace vantrel {

std::string GetIPAddressByHost(const std::string& Host, int32_t Which) {
  if (Which < 1 || Host.empty()) return std::string();
  // A name with or without dots goes to the resolver as given: it applies
  // the hosts file and the default domain list itself (a bare "localhost"
  // must stay loopback).
  const std::vector<uint32_t> found = Platform().ResolveIPv4(Host);
  if (Host.find('.') != std::string::npos) {
    if (static_cast<size_t>(Which) <= found.size()) return IPINTTOIPSTR(found[static_cast<size_t>(Which) - 1]);
    return std::string();
  }
  // A bare name gives its first address.
  if (!found.empty()) return IPINTTOIPSTR(found[0]);
  // A bare name nobody knows: this machine's first interface address that
  // is not loopback, else eth0's, else what the scan left.
  std::vector<std::pair<std::string, std::string>> interfaces;
  std::string left;
  if (Platform().Interfaces(interfaces)) {
    for (const auto& entry : interfaces) {
      left = entry.second;
      if (entry.second != "127.0.0.1") return entry.second;
    }
  }
  const std::string eth0 = Platform().InterfaceAddress("eth0");
  return eth0.empty() ? left : eth0;
}

int32_t GetAddressCountByHost(const std::string& Host) {
  if (Host.empty()) return 0;
  return static_cast<int32_t>(Platform().ResolveIPv4(Host).size());
}

int32_t GetAddressCountByIP(const std::string& IPAddress) {
  return static_cast<int32_t>(Platform().ReverseLookup(IPSTRTOIPINT(FIXDOTTEDIP(IPAddress))).size());
}

std::string GetHostByIPAddress(const std::string& IPAddress, int32_t Which) {
  if (Which < 1) return std::string();
  const auto names = Platform().ReverseLookup(IPSTRTOIPINT(FIXDOTTEDIP(IPAddress)));
  if (static_cast<size_t>(Which) > names.size()) return std::string();
  return names[static_cast<size_t>(Which) - 1];
}

std::string GetLocalHostName() {
  const std::string address = GetIPAddressByHost(GETCOMPUTERNAME(), 1);
  const std::string name = address.empty() ? std::string() : GetHostByIPAddress(address, 1);
  return name.empty() ? "Localhost" : name;
}

}  // namespace vantrel
