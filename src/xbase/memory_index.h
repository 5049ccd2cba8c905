// Memory indexes: one CDX tag whose pages live in the process's memory for
// as long as the object does.  Page numbers are item numbers (0, 1, 2 ...);
// nothing is ever written to disk, and the pages bypass the table cipher.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/index_file.h"

namespace vantrel {

class XBO_dBaseFld;

// One page held in memory.
class XBobjMemBufr {
 public:
  XBobjMemBufr() = default;
  // Keeps Count bytes (reallocating when it held fewer).  Always true.
  bool PUTINBUFFER(const void* Bytes, int32_t Count);
  // False when it holds fewer than Count bytes.
  bool GETFROMBUFFER(void* Bytes, int32_t Count) const;
  int32_t BUFSIZE() const { return static_cast<int32_t>(buf_.size()); }

 private:
  std::vector<uint8_t> buf_;
};

class XBobjMIXFile : public XBobjIndexFile {
 public:
  XBobjMIXFile(XBO_dBaseFld* PDB, const std::string& Name);
  ~XBobjMIXFile() override;

  // One tag per object: a second AddTag returns False and changes nothing.
  bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
              bool Uniq) override;
  int32_t GetAvailPage() override;
  int32_t ResetAvailPage() override;
  bool PageRead(int64_t Blok, void* Page, int32_t Size) override;
  bool PageWrite(int64_t Blok, const void* Page, int32_t Size) override;
  int64_t PageCount() override { return static_cast<int64_t>(MEMCOLL.size()); }

  std::vector<std::unique_ptr<XBobjMemBufr>> MEMCOLL;
};

}  // namespace vantrel
