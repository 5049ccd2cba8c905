// Dotted IPv4 addresses and the percent-escaping of URLs and form values.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Each of the four parts (a missing one is 0, a fifth is ignored) is read as
// an integer (0 when it is not one) and cut to its low 8 bits.
std::string FIXDOTTEDIP(const std::string& IPAddr);
std::string FATDOTTEDIP(const std::string& IPAddr);
// The first part is the least significant byte (network order in memory).
std::string IPINTTOIPSTR(uint32_t IPAddr);
uint32_t IPSTRTOIPINT(const std::string& IPAddr);

// Decodes %XX pairs; a pair that is not hexadecimal stays as written, "+"
// stays "+".
std::string ESCAPEDECODE(const std::string& S);
// Escapes "&", "%", ":", bytes 0 to 20 and bytes above 127 (a blank becomes
// "+" or "%20"); everything else is copied.
std::string ESCAPEENCODE(const std::string& S, bool SpaceAsPlus);
std::string ENCODEURI(const std::string& S);
std::string ENCODEURICOMPONENT(const std::string& S);

}  // namespace vantrel
