// Memory indexes.
#include "xbase/memory_index.h"

#include <cstring>

#include "util/string_util.h"
#include "xbase/cdx_tag.h"
#include "xbase/dbf_fields.h"

namespace vantrel {

// The buffer only grows: a shorter write replaces the front and keeps the old tail, so after a
// write of 512 bytes and one of 100, BUFSIZE is still 512. A negative Count is refused.
bool XBobjMemBufr::PUTINBUFFER(const void* Bytes, int32_t Count) {
  if (Count < 0) return false;
  if (buf_.size() < static_cast<size_t>(Count)) buf_.assign(static_cast<size_t>(Count), 0);
  if (Count > 0) std::memcpy(buf_.data(), Bytes, static_cast<size_t>(Count));
  return true;
}

bool XBobjMemBufr::GETFROMBUFFER(void* Bytes, int32_t Count) const {
  if (Count < 0 || buf_.size() < static_cast<size_t>(Count)) return false;
  if (Count > 0) std::memcpy(Bytes, buf_.data(), static_cast<size_t>(Count));
  return true;
}

XBobjMIXFile::XBobjMIXFile(XBO_dBaseFld* PDB, const std::string& Name) : XBobjIndexFile(PDB) {
  IndexName = UpperAscii(Name);
  KeyWithRec = true;
  NextAvail = 0;
  CreateOK = true;
}

XBobjMIXFile::~XBobjMIXFile() {
  // Tags go while the pages still exist, so a tag that uses its pages on the way out finds them.
  TagList.FreeAll();
  MEMCOLL.clear();
}

bool XBobjMIXFile::AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                          bool Uniq) {
  // One tag per object: a second would restart the page numbering over the
  // first tag's pages.
  if (TagCount() > 0) return false;
  // A page's number is its place in MEMCOLL, so numbering from 0 needs the collection emptied
  // together with the counter.
  MEMCOLL.clear();
  NextAvail = 0;
  auto* tag = new XBobjCDXTag(this, ITN, -1);
  if (!AddAndBuildTag(tag, ITN, KeyExp, ForExp, Ascnd, Uniq)) {
    MEMCOLL.clear();
    return false;
  }
  tag->TagClose();
  return true;
}

// Hands out the next number and adds the buffer behind it in one step, which keeps NextAvail equal
// to MEMCOLL.size(). The new buffer is empty: PageRead of a positive Size fails until PageWrite
// has filled it.
int32_t XBobjMIXFile::GetAvailPage() {
  if (NextAvail == -1) ResetAvailPage();
  const int32_t r = NextAvail;
  MEMCOLL.push_back(std::make_unique<XBobjMemBufr>());
  ++NextAvail;
  return r;
}

int32_t XBobjMIXFile::ResetAvailPage() {
  NextAvail = static_cast<int32_t>(MEMCOLL.size());
  return NextAvail;
}

bool XBobjMIXFile::PageRead(int64_t Blok, void* Page, int32_t Size) {
  if (Blok < 0 || Blok >= static_cast<int64_t>(MEMCOLL.size())) return false;
  return MEMCOLL[static_cast<size_t>(Blok)]->GETFROMBUFFER(Page, Size);
}

bool XBobjMIXFile::PageWrite(int64_t Blok, const void* Page, int32_t Size) {
  if (Blok < 0 || Blok >= static_cast<int64_t>(MEMCOLL.size())) return false;
  return MEMCOLL[static_cast<size_t>(Blok)]->PUTINBUFFER(Page, Size);
}

}  // namespace vantrel
