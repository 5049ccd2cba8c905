/*
 * Builds a PDF document in memory and writes it to a stream. Dictionaries, streams and other
 * numbered objects are entered in TPdfXref, which owns them; catalog, info, outline and
 * destination classes are wrappers that edit those objects. The order of use is NewDoc, AddPage,
 * drawing on the canvas, then SaveToStream, which writes the objects by number, notes their byte
 * offsets and closes with the table and trailer. FreeDoc drops everything again, the wrappers
 * before the objects they point to.
 */
#include "documents/pdf/pdf_document.h"

#include "documents/pdf/pdf_canvas.h"
#include "util/environment.h"

namespace vantrel {

namespace {

void Put(TStream& S, std::string_view V) { _WriteString(V, S); }

// Fills up with zeros on the left, so 42 in width 5 is "00042"; a longer number is not shortened.
std::string Padded(int64_t V, std::size_t Width) {
  std::string t = _IntToStr(V);
  if (t.size() < Width) t.insert(0, Width - t.size(), '0');
  return t;
}

// Offsets and lengths are 32-bit in the file frame.
int32_t Offset32(TStream& S) {
  const int64_t p = S.Position();
  // Throws instead of letting the conversion wrap to a negative offset; a position of exactly
  // INT32_MAX still passes.
  if (p > INT32_MAX) throw EPdfInvalidOperation("SaveToStream --the document exceeds 2 GiB.");
  return static_cast<int32_t>(p);
}

// This table and the ones below are indexed by enum value or bit number, and the two for layouts
// and modes are also searched to turn a name back into its enum. Their order must therefore match
// the enums.
const char* const kLayoutNames[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
const char* const kModeNames[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
const char* const kPreferenceKeys[] = {"HideToolbar", "HideMenubar", "HideWindowUI", "FitWindow", "CenterWindow"};
const char* const kDestinationNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
const char* const kAnnotationNames[] = {"Text", "Link"};

}  // namespace

// ---------------------------------------------------------------------------
// Cross-reference table, header and trailer

TPdfXrefEntry::TPdfXrefEntry(TPdfObject* AValue) {
  // The entry takes ownership of the object. A null pointer makes a free entry, which the table
  // uses for number 0.
  if (AValue != nullptr) {
    EntryType = PDF_IN_USE_ENTRY;
    GenerationNumber = AValue->GenerationNumber();
    Value.reset(AValue);
  } else {
    EntryType = PDF_FREE_ENTRY;
  }
}

// Gives 18 characters, such as "0000000017 00000 n". With the CR LF that SaveToStream adds, an
// entry is the 20 bytes PDF prescribes, which lets a reader jump to an entry by its number.
std::string TPdfXrefEntry::GetAsString() const {
  return Padded(ByteOffset < 0 ? 0 : ByteOffset, 10) + " " + Padded(GenerationNumber, 5) + " " + EntryType;
}

// Entry 0 is the head of PDF's list of free objects, so it holds no object and real numbers start
// at 1.
TPdfXref::TPdfXref() {
  auto e = std::make_unique<TPdfXrefEntry>(nullptr);
  e->GenerationNumber = PDF_MAX_GENERATION_NUM;
  FEntries.push_back(std::move(e));
}

// The object's number is its index in FEntries, read before the entry is appended: the first
// object gets 1. SaveToStream relies on number and index being the same. The table owns the object
// from here on.
void TPdfXref::AddObject(TPdfObject* AObject) {
  if (AObject == nullptr || AObject->ObjectType() != otDirectObject)
    throw EPdfInvalidOperation("AddObject --wrong object type.");
  const auto n = static_cast<int32_t>(FEntries.size());
  FEntries.push_back(std::make_unique<TPdfXrefEntry>(AObject));
  AObject->SetObjectNumber(n);
}

// Null for a number out of range and also for 0, whose entry is free.
TPdfObject* TPdfXref::GetObject(int32_t ObjectID) {
  if (ObjectID < 0 || ObjectID >= ItemCount()) return nullptr;
  return FEntries[static_cast<std::size_t>(ObjectID)]->Value.get();
}

void TPdfHeader::WriteToStream(TStream& AStream) { Put(AStream, "%PDF-1.2 \r\n"); }

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* AObjectMgr) : FAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)) {
  // Only a placeholder; SaveToStream puts in the real count.
  FAttributes->AddNumberItem("Size", 0);
}

// XrefAddress has to be set before this call, since a reader starts from the end of the file and
// finds the table through that number.
void TPdfTrailer::WriteToStream(TStream& AStream) {
  Put(AStream, "trailer\r\n");
  FAttributes->WriteToStream(AStream);
  Put(AStream, "\r\nstartxref\r\n" + _IntToStr(XrefAddress) + "\r\n%%EOF\r\n");
}

// ---------------------------------------------------------------------------
// Wrappers

std::string TPdfInfo::Text(std::string_view Key) const {
  // A wrapper without data and a missing key both read as an empty string.
  TPdfString* s = FData ? FData->PdfTextByName(Key) : nullptr;
  return s ? s->Value : std::string();
}
// Unlike the getters, this needs FData, so SetData must have been called.
void TPdfInfo::SetText(std::string_view Key, std::string_view V) { FData->AddItem(Key, new TPdfText(std::string(V))); }
TDateTime TPdfInfo::Date(std::string_view Key) const {
  // A date that cannot be parsed is reported as 0, the same as a missing one, so a bad entry does
  // not stop the caller.
  try {
    TPdfString* s = FData ? FData->PdfTextByName(Key) : nullptr;
    return s ? _PdfDateToDateTime(s->Value) : 0;
  } catch (const Exception&) {
    return 0;
  }
}

// Anything but a dictionary of Type Pages is ignored without an error, so the Type has to be set
// before this call, as CreatePages does.
void TPdfCatalog::SetPages(TPdfDictionary* APages) {
  if (APages != nullptr && _GetTypeOf(*APages) == "Pages") FData->AddItem("Pages", APages);
}
TPdfDictionary* TPdfCatalog::Pages() const {
  TPdfDictionary* p = FData->PdfDictionaryByName("Pages");
  if (p == nullptr) throw EPdfInvalidOperation("GetPages --page object is null..");
  return p;
}

namespace {
// Finds the table position of a name, comparing exactly. A missing or unknown name gives -1, for
// which the callers substitute their default.
template <std::size_t N>
int IndexOfName(const char* const (&Names)[N], const TPdfName* Name) {
  if (Name == nullptr) return -1;
  for (std::size_t i = 0; i < N; ++i)
    if (Name->Value == Names[i]) return static_cast<int>(i);
  return -1;
}
// Changes an existing name object rather than adding a second one under the key.
void SetNameInPlace(TPdfDictionary* D, std::string_view Key, const char* V) {
  if (TPdfName* n = D->PdfNameByName(Key))
    n->Value = V;
  else
    D->AddNameItem(Key, V);
}
}  // namespace

TPdfPageLayout TPdfCatalog::PageLayout() const {
  const int i = IndexOfName(kLayoutNames, FData->PdfNameByName("PageLayout"));
  return i < 0 ? plSinglePage : static_cast<TPdfPageLayout>(i);
}
// The mask keeps the index inside the table of four names, whatever value was cast to the enum.
void TPdfCatalog::SetPageLayout(TPdfPageLayout V) { SetNameInPlace(FData, "PageLayout", kLayoutNames[V & 3]); }
TPdfPageMode TPdfCatalog::PageMode() const {
  const int i = IndexOfName(kModeNames, FData->PdfNameByName("PageMode"));
  return i < 0 ? pmUseNone : static_cast<TPdfPageMode>(i);
}
void TPdfCatalog::SetPageMode(TPdfPageMode V) { SetNameInPlace(FData, "PageMode", kModeNames[V & 3]); }

TPdfPageMode TPdfCatalog::NonFullScreenPageMode() const {
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (vp == nullptr) return pmUseNone;
  const int i = IndexOfName(kModeNames, vp->PdfNameByName("NonFullScreenPageMode"));
  return i < 0 ? pmUseNone : static_cast<TPdfPageMode>(i);
}
void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode V) {
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (vp == nullptr) {
    vp = new TPdfDictionary(FData->ObjectMgr());
    FData->AddItem("ViewerPreferences", vp);
  }
  // These two modes are expressed by leaving the key out. Reading it back then gives pmUseNone,
  // for pmFullScreen as well.
  if (V == pmUseNone || V == pmFullScreen)
    vp->RemoveItem("NonFullScreenPageMode");
  else
    vp->AddNameItem("NonFullScreenPageMode", kModeNames[V & 3]);
}
// Bit i stands for kPreferenceKeys[i]: HideToolbar and FitWindow together are 1 + 8 = 9. A key
// that is absent or false leaves its bit clear.
TPdfViewerPreferences TPdfCatalog::ViewerPreference() const {
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  TPdfViewerPreferences r = 0;
  if (vp == nullptr) return r;
  for (int i = 0; i < 5; ++i)
    if (TPdfBoolean* b = vp->PdfBooleanByName(kPreferenceKeys[i]); b != nullptr && b->Value) r |= 1u << i;
  return r;
}
// Replaces the whole set: keys whose bits are clear are removed, not written as false. With no
// bits set and no dictionary yet, nothing is created.
void TPdfCatalog::SetViewerPreference(TPdfViewerPreferences V) {
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (vp == nullptr) {
    if (V == 0) return;
    vp = new TPdfDictionary(FData->ObjectMgr());
    FData->AddItem("ViewerPreferences", vp);
  }
  for (int i = 0; i < 5; ++i) {
    if (V & (1u << i))
      vp->AddItem(kPreferenceKeys[i], new TPdfBoolean(true));
    else
      vp->RemoveItem(kPreferenceKeys[i]);
  }
}
// Runs at each save, so changes made to the destination up to then are included, and an action
// that has since been cleared disappears from the catalog.
void TPdfCatalog::SaveOpenAction() {
  if (OpenAction == nullptr)
    FData->RemoveItem("OpenAction");
  else
    FData->AddItem("OpenAction", OpenAction->GetValue());
}

// ---------------------------------------------------------------------------
// Destinations

TPdfDestination::TPdfDestination(TPdfDoc* APdfDoc) : FDoc(APdfDoc) {
  if (APdfDoc == nullptr || !APdfDoc->HasDoc())
    throw EPdfInvalidOperation("TPdfDestination --cannot destination object.");
  // The destination is tied to the page the canvas is on at this moment; switching pages later
  // does not move it. With no page attached, GetPage throws.
  FPage = APdfDoc->Canvas()->GetPage();
}

// Both bounds, 0 and PDF_MAX_ZOOMSIZE, are accepted, and a rejected value leaves the old zoom.
void TPdfDestination::SetZoom(float Value) {
  if (Value < 0) throw EPdfInvalidValue("Zoom property cannot set to under 0.");
  if (Value > PDF_MAX_ZOOMSIZE) throw EPdfInvalidValue("Zoom property cannot set to over " + _IntToStr(PDF_MAX_ZOOMSIZE) + ".");
  FZoom = Value;
}

int32_t TPdfDestination::PageWidth() const {
  TPdfArray* box = FPage->PdfArrayByName("MediaBox");
  // The count is checked before item 2 is read; a short box or an item of another type falls back
  // to the document's default size.
  auto* n = box && box->ItemCount() > 2 ? dynamic_cast<TPdfNumber*>(box->Items(2)) : nullptr;
  return n ? n->Value : FDoc->DefaultPageWidth;
}
int32_t TPdfDestination::PageHeight() const {
  TPdfArray* box = FPage->PdfArrayByName("MediaBox");
  auto* n = box && box->ItemCount() > 3 ? dynamic_cast<TPdfNumber*>(box->Items(3)) : nullptr;
  return n ? n->Value : FDoc->DefaultPageHeight;
}

// Builds a new array on each call: the page, the name of the fit mode, then the operands that mode
// takes.
TPdfArray* TPdfDestination::GetValue() {
  auto* a = new TPdfArray(FDoc->ObjectMgr());
  a->AddItem(FPage);
  a->AddItem(new TPdfName(kDestinationNames[DestinationType & 7]));
  auto num = [&](int32_t v) -> TPdfObject* {
    // A value under -100 stands for "not given" and becomes null, which tells the reader to keep
    // its current position: -101 gives null, while -100 is still written as a number.
    if (v < -100) return new TPdfNull;
    return new TPdfNumber(v);
  };
  const int32_t left = FValues[0], top = FValues[1], right = FValues[2], bottom = FValues[3];
  switch (DestinationType) {
    case dtXYZ:
      // A negative zoom is stored as 0, which a reader takes as leaving the magnification
      // unchanged.
      if (FZoom < 0) FZoom = 0;
      a->AddItem(num(left));
      a->AddItem(num(top));
      a->AddItem(new TPdfReal(FZoom));
      break;
    case dtFitH:
    case dtFitBH: a->AddItem(num(top)); break;
    case dtFitV:
    case dtFitBV: a->AddItem(num(left)); break;
    // PDF wants left, bottom, right, top here, while FValues holds left, top, right, bottom, hence
    // the changed order. These four are written as numbers even under -100, since a rectangle
    // needs all its sides.
    case dtFitR:
      a->AddItem(new TPdfNumber(left));
      a->AddItem(new TPdfNumber(bottom));
      a->AddItem(new TPdfNumber(right));
      a->AddItem(new TPdfNumber(top));
      break;
    default: break;
  }
  return a;
}

// ---------------------------------------------------------------------------
// Outlines

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry* AParent) {
  if (AParent == nullptr) throw Exception("CreateEntry --invalid parent.");
  Doc = AParent->Doc;
  Parent = AParent;
  auto* d = new TPdfDictionary(Doc->ObjectMgr());
  // The dictionary becomes a numbered object of its own, because parent, siblings and children
  // refer to it from several places.
  Doc->ObjectMgr()->AddObject(d);
  SetData(d);
}

TPdfOutlineEntry* TPdfOutlineEntry::AddChild() {
  // Count covers all descendants, so the new child is added to this entry and to its ancestors up
  // to the root. With one child in the root and one below that child, the root has 2 and the child
  // 1.
  for (TPdfOutlineEntry* e = this; e != nullptr; e = e->Parent) e->Count++;
  auto* child = Doc->Own(new TPdfOutlineEntry(this));
  // Children form a doubly linked list: First is set once, and each later child is hooked behind
  // Last.
  if (First == nullptr) First = child;
  if (Last != nullptr) {
    Last->Next = child;
    child->Prev = Last;
  }
  Last = child;
  return child;
}

void TPdfOutlineEntry::Save() {
  // A closed entry stores its count as a negative number: three descendants are written as -3,
  // which tells the reader to show the entry collapsed.
  FData->AddNumberItem("Count", Opened ? Count : -Count);
  FData->AddItem("Title", new TPdfText(Title));
  if (Dest != nullptr) FData->AddItem("Dest", Dest->GetValue());
  if (First != nullptr) {
    FData->AddItem("First", First->Data());
    // Each entry saves its first child and its next sibling, so one call on the first entry
    // reaches the whole list and everything below it.
    First->Save();
  }
  if (Last != nullptr) FData->AddItem("Last", Last->Data());
  if (Prev != nullptr) FData->AddItem("Prev", Prev->Data());
  if (Next != nullptr) {
    FData->AddItem("Next", Next->Data());
    Next->Save();
  }
}

// Uses the tagged base constructor because the ordinary one rejects a missing parent. The
// document's object table must already exist, as the dictionary is registered in it here.
TPdfOutlineRoot::TPdfOutlineRoot(TPdfDoc* ADoc) : TPdfOutlineEntry(TRootTag{}, ADoc) {
  Opened = true;
  auto* d = new TPdfOutlines(ADoc->ObjectMgr());
  ADoc->ObjectMgr()->AddObject(d);
  d->AddNameItem("Type", "Outlines");
  SetData(d);
}

// The root has no title, destination or siblings, so only the count and the links to its children
// are written.
void TPdfOutlineRoot::Save() {
  FData->AddNumberItem("Count", Opened ? Count : -Count);
  if (First != nullptr) {
    FData->AddItem("First", First->Data());
    First->Save();
  }
  if (Last != nullptr) FData->AddItem("Last", Last->Data());
}

// ---------------------------------------------------------------------------
// Page tree helpers

void _Pages_AddKids(TPdfDictionary* AParent, TPdfDictionary* AKid) {
  // AParent must already have its Kids array. Count is taken from the length of that array, so the
  // two cannot drift apart.
  TPdfArray* kids = AParent->PdfArrayByName("Kids");
  kids->AddItem(AKid);
  AParent->AddNumberItem("Count", kids->ItemCount());
}

// Null when either dictionary is missing; SetFont and DrawX then skip the resource entry.
TPdfDictionary* _Page_GetResources(TPdfDictionary* APage, std::string_view AName) {
  TPdfDictionary* res = APage->PdfDictionaryByName("Resources");
  return res ? res->PdfDictionaryByName(AName) : nullptr;
}

// ---------------------------------------------------------------------------
// The document

TPdfDoc::TPdfDoc() : FCanvas(std::make_unique<TPdfCanvas>(this)) { InitPdfFontRegistry(); }

TPdfDoc::~TPdfDoc() {
  Unregister();
  // Called in the destructor body, while the canvas member still exists, because FreeDoc has to
  // detach it.
  FreeDoc();
}

void TPdfDoc::FreeDoc() {
  // Testing FXref as well means that a document whose NewDoc was broken off by an exception,
  // before FHasDoc was set, is still cleaned up.
  if (!FHasDoc && !FXref) return;
  // The canvas lets go first, as it holds pointers to a page, its contents and a font that are
  // freed below.
  FCanvas->Detach();
  FXObjectList.reset();
  while (!FFontList.empty()) FFontList.pop_back();
  FDestinations.clear();
  while (!FObjectList.empty()) FObjectList.pop_back();
  // The table owns the objects, so it goes after the fonts, destinations and wrappers that point
  // into it.
  FXref.reset();
  FHeader.reset();
  FTrailer.reset();
  // These are plain pointers to things just freed, so they are cleared for the next document.
  FInfo = nullptr;
  FRoot = nullptr;
  FCurrentPages = nullptr;
  FOutlineRoot = nullptr;
  FHasDoc = false;
}

// Kids and Type are in place before the node is linked: SetPages checks the Type, and
// _Pages_AddKids will need the array. Without a parent of Type Pages, the node becomes the
// catalog's page tree.
TPdfDictionary* TPdfDoc::CreatePages(TPdfDictionary* Parent) {
  auto* p = new TPdfDictionary(FXref.get());
  FXref->AddObject(p);
  p->AddNameItem("Type", "Pages");
  p->AddItem("Kids", new TPdfArray(FXref.get()));
  p->AddNumberItem("Count", 0);
  if (Parent != nullptr && _GetTypeOf(*Parent) == "Pages")
    _Pages_AddKids(Parent, p);
  else
    FRoot->SetPages(p);
  return p;
}

void TPdfDoc::NewDoc(std::string_view Title, std::string_view Author, std::string_view Subject,
                     std::string_view Keywords, TDateTime, TDateTime, std::string_view Creator,
                     std::string_view Producer) {
  // An open document is discarded without being saved, and pointers obtained from it are no longer
  // valid.
  FreeDoc();
  FXref = std::make_unique<TPdfXref>();
  FHeader = std::make_unique<TPdfHeader>();
  FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
  FXObjectList = std::make_unique<TPdfArray>(FXref.get());

  // The catalog wrapper needs its dictionary before CreatePages runs below, since that stores the
  // page tree through FRoot.
  FRoot = Own(new TPdfCatalog);
  auto* catalog = new TPdfDictionary(FXref.get());
  FXref->AddObject(catalog);
  catalog->AddNameItem("Type", "Catalog");
  FTrailer->Attributes().AddItem("Root", catalog);
  FRoot->SetData(catalog);

  if (UseOutlines) {
    FOutlineRoot = Own(new TPdfOutlineRoot(this));
    catalog->AddItem("Outlines", FOutlineRoot->Data());
  }

  auto* info = new TPdfDictionary(FXref.get());
  FXref->AddObject(info);
  // An empty Producer is replaced by the built-in version text.
  info->AddItem("Producer", new TPdfText(Producer.empty() ? std::string(PDFDOC_VERSION_TEXT) : std::string(Producer)));
  FTrailer->Attributes().AddItem("Info", info);
  FInfo = Own(new TPdfInfo);
  FInfo->SetData(info);

  FInfo->SetCreationDate(NOW());
  FInfo->SetTitle(Title);
  FInfo->SetAuthor(Author);
  FInfo->SetSubject(Subject);
  FInfo->SetKeywords(Keywords);
  FInfo->SetCreationDate(NOW());
  FInfo->SetModDate(NOW());
  FInfo->SetCreator(Creator);

  FCurrentPages = CreatePages(nullptr);
  // Set last, so Canvas, Info and Root refuse to work on a half-built document. There is no page
  // yet; drawing needs AddPage first.
  FHasDoc = true;
}

void TPdfDoc::AddPage() {
  if (FCurrentPages == nullptr) throw EPdfInvalidOperation("AddPage --current pages null.");
  auto* page = new TPdfDictionary(FXref.get());
  FXref->AddObject(page);
  _Pages_AddKids(FCurrentPages, page);
  page->AddNameItem("Type", "Page");
  page->AddItem("Parent", FCurrentPages);
  // The size is copied from the defaults now; changing them later affects new pages only.
  page->AddItem("MediaBox", TPdfArray::CreateNumArray(FXref.get(), {0, 0, DefaultPageWidth, DefaultPageHeight}));
  auto* res = new TPdfDictionary(FXref.get());
  page->AddItem("Resources", res);
  // The Font and XObject dictionaries must exist from the start, even empty: SetFont and DrawX add
  // entries to them but do not create them.
  res->AddItem("Font", new TPdfDictionary(FXref.get()));
  res->AddItem("XObject", new TPdfDictionary(FXref.get()));
  auto* procset = new TPdfArray(FXref.get());
  procset->AddItem(new TPdfName("PDF"));
  procset->AddItem(new TPdfName("Text"));
  procset->AddItem(new TPdfName("ImageC"));
  res->AddItem("ProcSet", procset);
  auto* contents = new TPdfStream(FXref.get());
  FXref->AddObject(contents);
  // The filter is fixed when the page is made, so a later change of CompressionMethod leaves
  // existing pages as they are.
  if (CompressionMethod == cmFlateDecode)
    contents->Attributes()->PdfArrayByName("Filter")->AddItem(new TPdfName("FlateDecode"));
  page->AddItem("Contents", contents);
  // Comes last because SetPage looks up Contents and at once writes the default font into it,
  // which also adds an entry to the page's resources.
  FCanvas->SetPage(page);
}

void TPdfDoc::SaveToStream(TStream& AStream) {
  // This test and the GetPage call, made for its exception alone, come before the stream is
  // touched, so a document that cannot be saved leaves it unchanged.
  if (!FHasDoc) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
  (void)FCanvas->GetPage();
  FInfo->SetModDate(NOW());
  // Open action and outlines are turned into dictionary entries now, before the objects are
  // written; afterwards they would be missing from the output.
  FRoot->SaveOpenAction();
  // The pointer is tested as well because UseOutlines may have been switched on after NewDoc, when
  // no root was created.
  if (UseOutlines && FOutlineRoot != nullptr) FOutlineRoot->Save();
  // Offsets in the table count from the start of the file, so writing has to begin at position 0.
  AStream.SetPosition(0);
  FHeader->WriteToStream(AStream);
  // Starts at 1, since entry 0 is free and has no object. Each offset is noted just before its
  // object is written.
  for (int32_t i = 1; i < FXref->ItemCount(); ++i) {
    TPdfXrefEntry& e = FXref->Items(i);
    e.ByteOffset = Offset32(AStream);
    e.Value->WriteValueToStream(AStream);
  }
  FTrailer->XrefAddress = Offset32(AStream);
  // One section covers all the entries from 0 on, so with five objects the count is 6, and Size in
  // the trailer is the same number.
  std::string xref = "xref\r\n0 " + _IntToStr(FXref->ItemCount()) + "\r\n";
  for (int32_t i = 0; i < FXref->ItemCount(); ++i) xref += FXref->Items(i).GetAsString() + "\r\n";
  Put(AStream, xref);
  if (TPdfNumber* size = FTrailer->Attributes().PdfNumberByName("Size"))
    size->Value = FXref->ItemCount();
  else
    FTrailer->Attributes().AddNumberItem("Size", FXref->ItemCount());
  FTrailer->WriteToStream(AStream);
  // A reused stream or a longer file ends here, not in stale bytes; a
  // stream that cannot be resized keeps what follows.
  const int64_t end = AStream.Position();
  try {
    if (AStream.HasSize() && AStream.Size() > end) AStream.SetSize(end);
  } catch (const EStreamError&) {
  }
}

// Replaces any open document with an empty one of a single page, on which text can be measured and
// resources used while no drawing operators are stored.
void TPdfDoc::SetVirtualMode() {
  NewDoc({}, {}, {}, {}, NOW(), NOW(), {}, {});
  // Virtual before the page is attached, so that not even its font line
  // is written.
  FCanvas->SetVirtual(true);
  AddPage();
}

// A font is created on first use and then shared, so there is one object per name in a document
// and its pointer can be compared, as SetFont does.
TPdfFont* TPdfDoc::GetFont(std::string_view FontName) {
  if (!FHasDoc) throw EPdfInvalidOperation("GetFont --document is null.");
  for (const auto& f : FFontList)
    if (f->Name() == FontName) return f.get();
  return CreateFont(FontName);
}

TPdfFont* TPdfDoc::CreateFont(std::string_view FontName) {
  const TPdfFontClass* c = FindPdfFontClass(FontName);
  if (c == nullptr) throw EClassNotFound("Class \"" + std::string(FontName) + "\" not found");
  auto f = std::make_unique<TPdfType1Font>(*c, *FXref, std::string(FontName));
  // Named by the number of fonts present before this one is added: F0, F1 and so on. The list only
  // grows while the document is open, so names do not repeat.
  f->Data()->AddNameItem("Name", "F" + _IntToStr(static_cast<int64_t>(FFontList.size())));
  FFontList.push_back(std::move(f));
  return FFontList.back().get();
}

void TPdfDoc::RegisterXObject(TPdfXObject* AObject, std::string_view AName) {
  if (AObject == nullptr) throw EPdfInvalidValue("RegisterXObject --AObject is null");
  if (_GetTypeOf(*AObject->Attributes()) != "XObject") throw EPdfInvalidValue("RegisterXObject --not XObject");
  if (AObject->ObjectType() != otIndirectObject) FXref->AddObject(AObject);
  // An object that already has a Name counts as registered and is left alone; otherwise the name
  // must be unused, because GetXObject finds objects by it.
  if (AObject->Attributes()->ValueByName("Name") == nullptr) {
    if (GetXObject(AName) != nullptr)
      throw EPdfInvalidValue("RegisterXObject --dupulicate name: " + std::string(AName));
    FXObjectList->AddItem(AObject);
    AObject->Attributes()->AddNameItem("Name", AName);
  }
}

void TPdfDoc::AddXObject(std::string_view AName, TPdfXObject* AXObject) {
  // The checks all come before AddObject, so when one of them throws, the table has not taken
  // ownership and the object is still the caller's.
  if (GetXObject(AName) != nullptr)
    throw Exception("AddImage --the image named " + std::string(AName) + " is already exists..");
  if (AXObject == nullptr || AXObject->Attributes() == nullptr || _GetTypeOf(*AXObject->Attributes()) != "XObject") 
    throw Exception("AddImage --the image is not valid TPdfImage..");
  TPdfName* sub = AXObject->Attributes()->PdfNameByName("Subtype");
  if (sub == nullptr || sub->Value != "Image") throw Exception("AddImage --the image is not valid TPdfImage..");
  FXref->AddObject(AXObject);
  RegisterXObject(AXObject, AName);
}

// Compares the Name attribute of the registered objects. Without a document there is no list, and
// the answer is null rather than an error.
TPdfXObject* TPdfDoc::GetXObject(std::string_view AName) {
  if (!FXObjectList) return nullptr;
  for (int32_t i = 0; i < FXObjectList->ItemCount(); ++i) {
    auto* x = dynamic_cast<TPdfXObject*>(FXObjectList->Items(i));
    if (x == nullptr) continue;
    TPdfName* n = x->Attributes()->PdfNameByName("Name");
    if (n != nullptr && n->Value == AName) return x;
  }
  return nullptr;
}

// Registers the annotation and hangs it on the canvas's current page. The caller adds what the
// kind needs, such as a link target, to the returned dictionary, which the table owns.
TPdfDictionary* TPdfDoc::CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect) {
  if (!FHasDoc) throw EPdfInvalidOperation("AddAnotation --document is null.");
  TPdfDictionary* page = FCanvas->GetPage();
  auto* a = new TPdfDictionary(FXref.get());
  FXref->AddObject(a);
  a->AddNameItem("Type", "Annot");
  a->AddNameItem("Subtype", kAnnotationNames[AType & 1]);
  auto* rect = new TPdfArray(FXref.get());
  rect->AddItem(new TPdfReal(ARect.Left));
  rect->AddItem(new TPdfReal(ARect.Top));
  rect->AddItem(new TPdfReal(ARect.Right));
  rect->AddItem(new TPdfReal(ARect.Bottom));
  a->AddItem("Rect", rect);
  TPdfArray* annots = page->PdfArrayByName("Annots");
  // The Annots array is created with the first annotation, so pages without any have no such
  // entry.
  if (annots == nullptr) {
    annots = new TPdfArray(FXref.get());
    page->AddItem("Annots", annots);
  }
  annots->AddItem(a);
  return a;
}

// The document keeps the destination until FreeDoc, so the caller must not delete it or use it
// after the next NewDoc.
TPdfDestination* TPdfDoc::CreateDestination() {
  FDestinations.push_back(std::make_unique<TPdfDestination>(this));
  return FDestinations.back().get();
}

// The canvas object exists even without a document, so the check is what keeps callers from
// drawing on a detached one.
TPdfCanvas* TPdfDoc::Canvas() const {
  if (!FHasDoc) throw EPdfInvalidOperation("GetCanvas --Document is null");
  return FCanvas.get();
}

TPdfInfo* TPdfDoc::Info() {
  if (!FHasDoc) throw EPdfInvalidOperation("GetInfo --this method can not use this state..");
  if (FInfo == nullptr) {
    auto* info = new TPdfDictionary(FXref.get());
    FXref->AddObject(info);
    info->AddItem("Producer", new TPdfText(PDFDOC_VERSION_TEXT));
    FTrailer->Attributes().AddItem("Info", info);
    FInfo = Own(new TPdfInfo);
    FInfo->SetData(info);
  }
  return FInfo;
}

TPdfCatalog* TPdfDoc::Root() const {
  if (!FHasDoc) throw EPdfInvalidOperation("GetRoot --this method can not use this state..");
  return FRoot;
}

TPdfOutlineRoot* TPdfDoc::OutlineRoot() const {
  if (!FHasDoc) throw EPdfInvalidOperation("GetOutlineRoot --document is null..");
  if (!UseOutlines) throw EPdfInvalidOperation("GetOutlineRoot --not use outline mode..");
  return FOutlineRoot;
}

}  // namespace vantrel
