// The seed files of a fuzz target (tests/fuzz/<name>_seeds), in name order:
// the unit tests run every seed, and every input a fuzzer once found a
// fault with, through the target's harness.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::fuzz {

inline std::vector<std::pair<std::string, std::string>> FuzzSeeds(const std::string& Name) {
  const std::filesystem::path dir = std::filesystem::path(VANTREL_TESTS_DIR) / "fuzz" / (Name + "_seeds");
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    seeds.emplace_back(e.path().filename().string(), std::string(std::istreambuf_iterator<char>(f), {}));
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

inline const uint8_t* SeedBytes(const std::string& S) { return reinterpret_cast<const uint8_t*>(S.data()); }

}  // namespace vantrel::fuzz
