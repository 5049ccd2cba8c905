// The index file base shared by every index format: what the page model and
// the tags ask of the file that holds their pages.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class XBobjIndexFile {
 public:
  XBobjIndexFile() = default;
  virtual ~XBobjIndexFile() = default;
  XBobjIndexFile(const XBobjIndexFile&) = delete;
  XBobjIndexFile& operator=(const XBobjIndexFile&) = delete;

  std::string FileName;     // the index file's name as opened
  bool KeyWithRec = false;  // equal keys are ordered by record number
  bool Exact = false;       // finds need an exact match
  bool Corrupted = false;   // a damaged page or header was met

  // The address of a free page for a new page object.
  virtual int32_t GetAvailPage() = 0;
};

}  // namespace vantrel
