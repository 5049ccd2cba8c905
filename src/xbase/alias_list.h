// The alias list: table folders by name, shared by the whole process.
// Entries are "NAME=path" lines (a line without "=" is kept as written).
// The list is read from the configuration file on first use: the file the
// environment variable VANTREL_XBASE_CONF names, else /etc/xbase.conf,
// section "Alias".  Every access is guarded by one mutex.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

std::string AliasConfigurationFile();
// Replaces the list with the configuration file's section (a missing file
// gives an empty list).
void LoadConfiguration();
// A copy of the entries.
std::vector<std::string> AliasEntries();
// The path stored for Name (letter case ignored).
std::optional<std::string> AliasPath(const std::string& Name);
// Adds Name=Path unless Name is there already; False when it was.
bool AliasAddIfMissing(const std::string& Name, const std::string& Path);
// The running program's folder with a trailing "/".
std::string ProgramFolder();

}  // namespace vantrel
