// A PDF document under construction: the cross-reference table that
// numbers every indirect value, the catalog, the page tree, the document
// information, fonts, external objects, outlines, and the file frame
// written by SaveToStream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/pdf/pdf_fonts.h"
#include "documents/pdf/pdf_objects.h"
#include "rtl/object.h"

namespace vantrel {

class TPdfCanvas;
class TPdfDoc;

// In PDF units of 1/72 inch, 612 by 792 is 8.5 by 11 inches. Both values seed the uint16_t
// defaults in TPdfDoc.
inline constexpr int32_t PDF_DEFAULT_PAGE_WIDTH = 612;
inline constexpr int32_t PDF_DEFAULT_PAGE_HEIGHT = 792;
// The two type letters of a cross-reference line, kept as strings because EntryType is a
// std::string. "n" marks an object in use, "f" a free slot.
inline constexpr char PDF_IN_USE_ENTRY[] = "n";
inline constexpr char PDF_FREE_ENTRY[] = "f";
inline constexpr int32_t PDF_MAX_GENERATION_NUM = 65535;
inline constexpr char PDFDOC_VERSION_TEXT[] = "PdfDoc version 0.9";
inline constexpr int32_t PDF_MAX_ZOOMSIZE = 10;

enum TPdfPageLayout : uint8_t { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPdfPageMode : uint8_t { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
// The enumerators run from 0 to 4, so a set with one bit for each fits the uint8_t below. They are
// positions, not masks: vpHideToolbar is 0 and would test nothing if used directly with the &
// operator.
enum TPdfViewerPreference : uint8_t { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
using TPdfViewerPreferences = uint8_t;  // bit per TPdfViewerPreference
enum TPdfDestinationType : uint8_t { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };
enum TPdfAnnotationSubType : uint8_t { asTextNotes, asLink };
enum TPdfCompressionMethod : uint8_t { cmNone = 0, cmFlateDecode = 1 };

// One row of the cross-reference table together with the object it describes. The entry owns that
// object, so a raw pointer to it dies with the entry.
struct TPdfXrefEntry {
  explicit TPdfXrefEntry(TPdfObject* AValue);
  std::string EntryType;
  // Starts at -1, which no real file position can equal. The largest int32_t, 2147483647, has ten
  // digits and so still fits the ten-digit offset column.
  int32_t ByteOffset = -1;
  int32_t GenerationNumber = 0;
  std::unique_ptr<TPdfObject> Value;
  // "0000000017 00000 n": 18 characters.
  std::string GetAsString() const;
};

// The table is the object manager and the owner of the indirect objects at once: AddObject comes
// from the TPdfObjectMgr interface, and the entries hold the values through unique_ptr.
class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  // "AddObject --wrong object type." for a value that is not direct.
  void AddObject(TPdfObject* AObject) override;
  TPdfObject* GetObject(int32_t ObjectID) override;
  int32_t ItemCount() const { return static_cast<int32_t>(FEntries.size()); }
  // There is no range check, so Index must lie between 0 and ItemCount() - 1. A negative index
  // turns into a huge unsigned one in the cast.
  TPdfXrefEntry& Items(int32_t Index) { return *FEntries[static_cast<std::size_t>(Index)]; }

 private:
  // Entries are held by pointer, so a reference obtained from Items stays valid when the vector
  // grows and moves its slots.
  std::vector<std::unique_ptr<TPdfXrefEntry>> FEntries;
};

class TPdfHeader {
 public:
  void WriteToStream(TStream& AStream);
};

class TPdfTrailer {
 public:
  explicit TPdfTrailer(TPdfObjectMgr* AObjectMgr);
  TPdfDictionary& Attributes() { return *FAttributes; }
  // A PDF trailer is followed by the offset of the cross-reference table, which is known only
  // after the objects ahead of the table have been written. Until it is assigned it is 0.
  int32_t XrefAddress = 0;
  void WriteToStream(TStream& AStream);

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
};

// A typed view of the document information. The string properties share Text and SetText, keyed by
// the PDF entry name, so a new property needs just a key and two one-line accessors.
class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  std::string Author() const { return Text("Author"); }
  void SetAuthor(std::string_view V) { SetText("Author", V); }
  std::string Creator() const { return Text("Creator"); }
  void SetCreator(std::string_view V) { SetText("Creator", V); }
  std::string Title() const { return Text("Title"); }
  void SetTitle(std::string_view V) { SetText("Title", V); }
  std::string Subject() const { return Text("Subject"); }
  void SetSubject(std::string_view V) { SetText("Subject", V); }
  std::string Keywords() const { return Text("Keywords"); }
  void SetKeywords(std::string_view V) { SetText("Keywords", V); }
  TDateTime CreationDate() const { return Date("CreationDate"); }
  // Dates are stored as text too: _DateTimeToPdfDate formats the value before SetText, and the
  // getter goes through Date to turn the entry back into a TDateTime.
  void SetCreationDate(TDateTime V) { SetText("CreationDate", _DateTimeToPdfDate(V)); }
  TDateTime ModDate() const { return Date("ModDate"); }
  void SetModDate(TDateTime V) { SetText("ModDate", _DateTimeToPdfDate(V)); }

 private:
  std::string Text(std::string_view Key) const;
  void SetText(std::string_view Key, std::string_view V);
  TDateTime Date(std::string_view Key) const;
};

// A target position within a page. The type, four elements and zoom are held as plain fields, and
// GetValue turns them into a PDF array, so later changes to the fields do not reach an array
// already made.
class TPdfDestination {
 public:
  // "TPdfDestination --cannot destination object." without an open document.
  explicit TPdfDestination(TPdfDoc* APdfDoc);
  TPdfDoc* Doc() const { return FDoc; }
  TPdfDictionary* Page() const { return FPage; }
  TPdfDestinationType DestinationType = dtXYZ;
  // The mask keeps the index inside the four elements by wrapping instead of failing: 5 reads
  // element 1 and -1 reads element 3. SetElement wraps the same way, so both agree on the slot.
  int32_t ElementAt(int32_t Index) const { return FValues[Index & 3]; }
  // A negative value is stored as -1.
  void SetElement(int32_t Index, int32_t Value) { FValues[Index & 3] = Value < 0 ? -1 : Value; }
  float Zoom() const { return FZoom; }
  void SetZoom(float Value);
  int32_t PageWidth() const;
  int32_t PageHeight() const;
  // A new array: page reference, type name, then the elements of the type.
  TPdfArray* GetValue();

 private:
  // The document and page are borrowed. The destination frees neither and must not be used after
  // they are gone.
  TPdfDoc* FDoc;
  TPdfDictionary* FPage;
  // Elements start at 0, which differs from the -1 that SetElement stores for a negative value.
  int32_t FValues[4] = {0, 0, 0, 0};
  float FZoom = 1;
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  void SetPages(TPdfDictionary* APages);
  TPdfDictionary* Pages() const;
  TPdfPageLayout PageLayout() const;
  void SetPageLayout(TPdfPageLayout V);
  TPdfPageMode PageMode() const;
  void SetPageMode(TPdfPageMode V);
  TPdfPageMode NonFullScreenPageMode() const;
  void SetNonFullScreenPageMode(TPdfPageMode V);
  TPdfViewerPreferences ViewerPreference() const;
  void SetViewerPreference(TPdfViewerPreferences V);
  // Assigning this pointer changes no dictionary by itself; SaveOpenAction is the separate step
  // for it. The catalog does not free the destination.
  TPdfDestination* OpenAction = nullptr;
  void SaveOpenAction();
};

// A node of the outline tree. Siblings are linked through Prev and Next, and a parent reaches its
// children through First and Last. The links are plain pointers that own nothing, so freeing one
// node does not free its children, and whoever unlinks a node must mend its neighbours.
class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  // "CreateEntry --invalid parent." for a nil parent.
  explicit TPdfOutlineEntry(TPdfOutlineEntry* AParent);
  TPdfOutlineEntry* AddChild();
  // Virtual because the root replaces it with its own version.
  virtual void Save();
  TPdfOutlineEntry* Parent = nullptr;
  TPdfOutlineEntry* Next = nullptr;
  TPdfOutlineEntry* Prev = nullptr;
  TPdfOutlineEntry* First = nullptr;
  TPdfOutlineEntry* Last = nullptr;
  TPdfDestination* Dest = nullptr;
  TPdfDoc* Doc = nullptr;
  std::string Title;
  bool Opened = false;
  int32_t Count = 0;

 protected:
  // Selects the constructor below, which lets the root exist without a parent although the public
  // constructor refuses a nil one. Being protected, the tag is out of reach for code outside this
  // class family.
  struct TRootTag {};
  // Sets Doc alone; Parent and the other links stay null, which is what marks the top of the tree.
  TPdfOutlineEntry(TRootTag, TPdfDoc* ADoc) : Doc(ADoc) {}
};

class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  explicit TPdfOutlineRoot(TPdfDoc* ADoc);
  void Save() override;
};

class TPdfDoc : public TObject {
  VANTREL_RTL_CLASS(TPdfDoc, TObject)
 public:
  TPdfDoc();
  // TPdfCanvas is merely declared in this header, so the destructor must be defined where the full
  // type is visible; otherwise unique_ptr could not delete the canvas.
  ~TPdfDoc() override;

  // Every argument has a default, so NewDoc() is a valid call. An omitted string arrives empty and
  // an omitted date as 0.
  void NewDoc(std::string_view Title = {}, std::string_view Author = {}, std::string_view Subject = {},
              std::string_view Keywords = {}, TDateTime Created = 0, TDateTime Modified = 0,
              std::string_view Creator = {}, std::string_view Producer = {});
  void FreeDoc();
  void AddPage();
  void SaveToStream(TStream& AStream);
  void SetVirtualMode();

  TPdfFont* GetFont(std::string_view FontName);
  void RegisterXObject(TPdfXObject* AObject, std::string_view AName);
  void AddXObject(std::string_view AName, TPdfXObject* AXObject);
  TPdfXObject* GetXObject(std::string_view AName);
  TPdfDictionary* CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect);
  TPdfDestination* CreateDestination();

  TPdfCanvas* Canvas() const;
  TPdfInfo* Info();
  TPdfCatalog* Root() const;
  TPdfOutlineRoot* OutlineRoot() const;
  TPdfXref* ObjectMgr() const { return FXref.get(); }
  bool HasDoc() const { return FHasDoc; }
  TPdfDictionary* CurrentPages() const { return FCurrentPages; }

  // Held in 16 bits, so a page side can be at most 65535 units.
  uint16_t DefaultPageWidth = PDF_DEFAULT_PAGE_WIDTH;
  uint16_t DefaultPageHeight = PDF_DEFAULT_PAGE_HEIGHT;
  TPdfCompressionMethod CompressionMethod = cmNone;
  bool UseOutlines = false;

  // Adds a wrapper to the list the document frees.
  template <class W>
  W* Own(W* Wrapper) {
    // Wrapper must come from new and be passed in once; a second call with the same pointer would
    // delete it twice. The typed pointer is returned so that creation and registration fit in one
    // expression, but it remains the document's to free.
    FObjectList.emplace_back(Wrapper);
    return Wrapper;
  }

 private:
  TPdfDictionary* CreatePages(TPdfDictionary* Parent);
  TPdfFont* CreateFont(std::string_view FontName);

  std::unique_ptr<TPdfCanvas> FCanvas;
  // Members are destroyed in reverse order, so destinations, wrappers and fonts declared below go
  // before this table and the objects it owns. Moving it further down would let wrappers outlive
  // their dictionaries.
  std::unique_ptr<TPdfXref> FXref;
  std::unique_ptr<TPdfHeader> FHeader;
  std::unique_ptr<TPdfTrailer> FTrailer;
  std::unique_ptr<TPdfArray> FXObjectList;
  std::vector<std::unique_ptr<TPdfFont>> FFontList;
  std::vector<std::unique_ptr<TPdfDictionaryWrapper>> FObjectList;
  std::vector<std::unique_ptr<TPdfDestination>> FDestinations;
  // This pointer and the three after it own nothing. The objects must be held elsewhere, and the
  // pointers go stale as soon as that holder is cleared.
  TPdfCatalog* FRoot = nullptr;
  TPdfInfo* FInfo = nullptr;
  TPdfOutlineRoot* FOutlineRoot = nullptr;
  TPdfDictionary* FCurrentPages = nullptr;
  bool FHasDoc = false;
};

// Appends AKid to AParent's "Kids" and sets "Count" to the number of kids.
void _Pages_AddKids(TPdfDictionary* AParent, TPdfDictionary* AKid);
// The sub-dictionary AName of APage's "Resources".
TPdfDictionary* _Page_GetResources(TPdfDictionary* APage, std::string_view AName);

}  // namespace vantrel
