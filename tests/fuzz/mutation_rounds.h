// Bounded, deterministic mutation rounds over a fuzz target's seeds: the
// unit tests run a reader's harness on the seeds and on mutations of them
// from a fixed random seed, so a finding of the fuzzer stays a test.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::fuzz {

// Every file of DIR (dot files aside), in name order.
inline std::vector<std::string> ReadSeeds(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> seeds;
  for (const auto& n : names) {
    std::ifstream in(dir + "/" + n, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    seeds.push_back(bytes.str());
  }
  return seeds;
}

// One seed with one to four edits: a piece of VOCAB inserted or put in a
// character's place, up to MAX_ERASE characters deleted, or up to
// MAX_SPLICE - 1 bytes of another seed spliced in.
template <std::size_t N>
std::string Mutate(const std::vector<std::string>& seeds, const char* const (&vocab)[N], std::mt19937& rng,
                   unsigned max_erase, unsigned max_splice) {
  std::string in = seeds[rng() % seeds.size()];
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = in.empty() ? 0 : rng() % (in.size() + 1);
    const std::string piece = vocab[rng() % N];
    switch (rng() % 4) {
      case 0: in.insert(at, piece); break;
      case 1:
        if (at < in.size()) in.erase(at, 1 + rng() % max_erase);
        break;
      case 2:
        if (at < in.size()) in.replace(at, 1, piece);
        break;
      case 3: {
        const std::string& other = seeds[rng() % seeds.size()];
        const size_t from = rng() % (other.size() + 1);
        in.insert(at, other.substr(from, rng() % max_splice));
        break;
      }
    }
  }
  return in;
}

}  // namespace vantrel::fuzz
