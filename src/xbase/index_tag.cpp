// The index tag base.
#include "xbase/index_tag.h"

#include "xbase/xb_errors.h"

namespace vantrel {

XBobjIndexTag::XBobjIndexTag(XBobjIndexFile* AOwner) : Owner(AOwner), CurKeyInfo(0) {}

// A format closes its tag in its own destructor (which writes the pages and
// the header); here the page objects only go.
XBobjIndexTag::~XBobjIndexTag() = default;

bool XBobjIndexTag::PageLoad(int32_t, XBobjIndexKey*) { return false; }
bool XBobjIndexTag::PageStore(XBobjIndexKey*) { return false; }
bool XBobjIndexTag::TagStore() {
  TagChanged = false;
  return false;
}

void XBobjIndexTag::SetRoot(XBobjIndexKey* PIK) {
  auto* r = new XBobjIndexKey(this, nullptr, 0);
  PIK->Owner = r;
  r->Page = PIK->Page;
  r->PageType = ptRoot;
  PIK->PageType = ptUnknown;
  PIK->Page = Owner->GetAvailPage();
  XBobjIndexKeyData* e = PIK->Count() > 0 ? PIK->Entry(PIK->Count() - 1)->CloneLinks() : new XBobjIndexKeyData(0);
  e->Tag = PIK->Page;
  r->InsertAt(0, e);
  r->CurKey = 0;
  r->Changed = true;
  // The new root holds the splitting page as its child.  When the page is
  // being released it is not the tag's any more; the release takes it back.
  if (RootPage.get() == PIK) (void)RootPage.release();
  r->Child.reset(PIK);
  RootPage.reset(r);
  TagChanged = true;
}

void XBobjIndexTag::TagClose() {
  if (RootPage) XBobjIndexKey::ReleasePage(RootPage.release());
  RootPage.reset();
  if (TagChanged) TagStore();
  CurKeyInfo.Tag = 0;
}

std::string XBobjIndexTag::CorruptName() const {
  std::string f = Owner ? Owner->FileName : std::string();
  const auto slash = f.find_last_of('/');
  if (slash != std::string::npos) f.erase(0, slash + 1);
  return f + "->" + TagName;
}

}  // namespace vantrel
