// One run of the JAM message base over arbitrary files.  Byte 0 picks the
// form: even, the four files come from the input (three 16-bit lengths,
// then the .jhr, .jdt and .jdx bytes, the rest is the .jlr); odd, a fresh
// base of three messages is made and then changed by the input, four bytes
// a change (file, 16-bit offset, a byte to XOR in).  The base is opened,
// read through (headers, subfields, texts, searches, last-read records),
// then a message is added and the index rebuilt.  The object never
// raises: anything that escapes goes to the caller (the fuzzer reports it,
// the seed test fails).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "documents/jam/jam_base.h"

namespace vantrel::fuzz {

inline const std::string& JamScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/jamfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline constexpr const char* kJamExts[4] = {".jhr", ".jdt", ".jdx", ".jlr"};

inline void JamWriteFile(const std::string& Path, const std::string& Data) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return;
  if (!Data.empty()) std::fwrite(Data.data(), 1, Data.size(), f);
  std::fclose(f);
}

inline std::string JamReadFile(const std::string& Path) {
  std::string s;
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

// A base of three messages, two of them to Sysop.
inline void MakeJamBase(const std::string& Base) {
  for (const char* e : kJamExts) std::remove((Base + e).c_str());
  QJJAMOBJ j;
  j.SetPathFilename(Base);
  if (!j.CreateMB() || !j.LockMB(true)) return;
  const char* to[3] = {"Sysop", "All", "sysop"};
  for (int i = 0; i < 3; ++i) {
    int32_t no = 0;
    if (!j.NewMessage(to[i], no)) break;
    j.AddSubs(JAMSFLD_RECVRNAME, to[i]);
    j.AddSubs(6, "Subject " + std::to_string(i));
    j.AddMsgText("Line one\rLine two of message " + std::to_string(i), false);
    j.Post(no);
  }
  j.UnlockMB(true);
  j.CloseMB();
}

inline void ReadJamBase(QJJAMOBJ& J) {
  int walked = 0;
  for (J.First(); walked < 64 && !J.EOF_(); ++walked) {
    int nodes = 0;
    const CHEATSUBSPTR subs = J.GetSubs();
    for (CHEATSUBSPTR s = subs; s != nullptr && nodes < 100000; s = s->Next) ++nodes;
    DisposeSubs(subs);
    J.GetMsgText(true);
    J.GetMsgText(false);
    J.Next();
  }
  J.Last();
  J.Prior();
  J.BOF();
  J.GotoMsg(J.HdrInfo().BaseMsgNum + 1);
  J.GotoMsg(-5);
  J.Find("Sysop");
  J.FindNext("Sysop");
  int32_t last = 0, high = 0;
  J.GetLastRead(JamNameKey("Sysop"), 1, last, high);
  J.GetLastRead(0, 0, last, high);
}

inline void RunJamInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return;
  const std::string base = JamScratch() + "/mb";
  if (Data[0] % 2 == 0) {
    size_t at = 1;
    std::string parts[4];
    for (int i = 0; i < 3; ++i) {
      size_t len = 0;
      if (at + 2 <= Size) len = Data[at] | (static_cast<size_t>(Data[at + 1]) << 8);
      at = std::min(Size, at + 2);
      len = std::min(len, Size - at);
      parts[i].assign(reinterpret_cast<const char*>(Data + at), len);
      at += len;
    }
    parts[3].assign(reinterpret_cast<const char*>(Data + at), Size - at);
    for (int i = 0; i < 4; ++i) JamWriteFile(base + kJamExts[i], parts[i]);
  } else {
    MakeJamBase(base);
    std::string files[4];
    for (int i = 0; i < 4; ++i) files[i] = JamReadFile(base + kJamExts[i]);
    for (size_t at = 1; at + 4 <= Size; at += 4) {
      std::string& f = files[Data[at] % 4];
      if (f.empty()) continue;
      const size_t off = (Data[at + 1] | (static_cast<size_t>(Data[at + 2]) << 8)) % f.size();
      f[off] = static_cast<char>(f[off] ^ Data[at + 3]);
    }
    for (int i = 0; i < 4; ++i) JamWriteFile(base + kJamExts[i], files[i]);
  }
  {
    QJJAMOBJ j;
    j.SetPathFilename(base);
    if (j.OpenMB()) {
      ReadJamBase(j);
      if (j.LockMB(true)) {
        int32_t no = 0;
        if (j.NewMessage("Fuzz", no)) {
          j.AddSubs(JAMSFLD_RECVRNAME, "Fuzz");
          j.AddMsgText("new text", false);
          j.Post(no);
        }
        j.SetLastRead(JamNameKey("Fuzz"), 2, 1, 1);
        j.UnlockMB(true);
      }
      j.ReindexMB();
      ReadJamBase(j);
      j.CloseMB();
    }
  }
}

}  // namespace vantrel::fuzz
