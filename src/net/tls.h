// TLS on a TWKQJSock: the unit routines that describe the negotiated cipher
// and the peer certificate, and a hook for tests on the context that
// EnableEncryption makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/socket.h"

namespace vantrel {

std::string GetCipherName(TWKQJSock& Instance);
std::string GetCipherVersion(TWKQJSock& Instance);
int32_t GetCipherBits(TWKQJSock& Instance);
int32_t GetCipherActualBits(TWKQJSock& Instance);
std::string GetCipherDescription(TWKQJSock& Instance);

// AboutIssuer: False for the subject line, True for the issuer line.
std::string GetCertSubjectName(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertOrganization(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertOrganizationalUnit(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertCommonName(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertDistinguishedName(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertState(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertLocation(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertCountry(TWKQJSock& Instance, bool AboutIssuer);
std::string GetCertificateAuthority(TWKQJSock& Instance);

// The same on given one-line names ("/C=US/O=Org/CN=server1").
// The value after the first occurrence of Key ("/CN=") up to the next "/".
std::string CertLineComponent(const std::string& Line, const std::string& Key);
std::string CertLineCountry(const std::string& Line);
std::string CertLineAuthority(const std::string& Subject, const std::string& Issuer);

// The country table: 256 rows of code and name.  The texts are held in the
// rows (no pointers), so the table is read-only data as the program file
// holds it, not a table the loader writes over at every start.
struct TCountryRow {
  char Code[5];   // two to four letters
  char Name[45];  // UTF-8
};
extern const TCountryRow kCertCountries[256];

// Called with every context EnableEncryption has set up, before the
// handshake (nullptr: none).
void SetTlsContextHook(std::function<void(ssl_ctx_st*)> Hook);

}  // namespace vantrel
