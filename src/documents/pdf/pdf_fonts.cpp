/*
 * Builds the PDF dictionaries of the built-in Type 1 fonts and answers character width queries. A
 * name is looked up in a registry, filled once on first use, which yields a font class record. A
 * font constructor turns such a record into a dictionary registered with the object manager, adds
 * the Widths array and hands the result to SetData. SetData reads the dictionary back into a table
 * by character code, and GetCharWidth indexes that table, so the dictionary must be complete
 * before SetData runs. The script face bypasses the registry and brings its own record and font
 * descriptor.
 */
#include "documents/pdf/pdf_fonts.h"

#include <mutex>

#include "rtl/object.h"

namespace vantrel {

namespace {

#include "pdf_font_widths.inc"

// The script face's widths for codes 32..255.
const uint16_t kScriptWidths[224] = {
    323, 202, 323, 424, 404, 485, 525, 202, 283, 283, 323, 525, 202, 525, 202, 444,  // 32
    404, 404, 404, 404, 404, 404, 404, 404, 404, 404, 202, 202, 485, 525, 485, 364,  // 48
    545, 404, 465, 404, 465, 404, 404, 465, 485, 343, 303, 485, 384, 667, 485, 424,  // 64
    505, 444, 505, 404, 384, 485, 465, 566, 485, 465, 424, 283, 283, 283, 444, 323,  // 80
    222, 323, 283, 222, 323, 202, 162, 303, 303, 141, 141, 283, 162, 505, 364, 283,  // 96
    303, 303, 263, 222, 182, 303, 303, 424, 323, 303, 283, 283, 162, 283, 485, 202,  // 112
    202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202,  // 128
    202, 222, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202,  // 144
    202, 202, 222, 384, 283, 465, 162, 283, 404, 283, 323, 404, 404, 404, 283, 404,  // 160
    404, 404, 404, 404, 404, 384, 424, 404, 404, 404, 283, 404, 404, 404, 404, 364,  // 176
    404, 404, 404, 404, 404, 404, 566, 404, 404, 404, 404, 404, 343, 343, 343, 343,  // 192
    465, 485, 424, 424, 424, 424, 424, 323, 404, 485, 485, 485, 485, 465, 444, 444,  // 208
    323, 323, 323, 323, 323, 323, 384, 222, 202, 202, 202, 202, 141, 141, 141, 141,  // 224
    283, 364, 283, 283, 283, 283, 283, 404, 283, 303, 303, 303, 303, 303, 384, 303,  // 240
};

// Pairs the name callers ask for with the record to build from. The two can differ: "Arial" leads
// to the base font "Helvetica".
struct TRegistryRow {
  const char* Name;
  TPdfFontClass Class;
};

// A null width table, as in the FixedWidth rows, makes WidthArray use 600 for every code. The
// italic Arial rows reuse the upright tables.
const TRegistryRow kFontClasses[] = {
    {"FixedWidth", {"TPdfFixedWidth", "Courier", nullptr, -150, 50}},
    {"FixedWidth-Bold", {"TPdfFixedWidthBold", "Courier-Bold", nullptr, -150, 50}},
    {"FixedWidth-Italic", {"TPdfFixedWidthItalic", "Courier-Oblique", nullptr, -150, 50}},
    {"FixedWidth-BoldItalic", {"TPdfFixedWidthBoldItalic", "Courier-BoldOblique", nullptr, -150, 50}},
    {"Arial", {"TPdfArial", "Helvetica", kHelveticaWidths, -151, 50}},
    {"Arial-Bold", {"TPdfArialBold", "Helvetica-Bold", kHelveticaBoldWidths, -155, 69}},
    {"Arial-Italic", {"TPdfArialItalic", "Helvetica-Oblique", kHelveticaWidths, -151, 50}},
    {"Arial-BoldItalic", {"TPdfArialBoldItalic", "Helvetica-BoldOblique", kHelveticaBoldWidths, -111, 69}},
    {"Times-Roman", {"TPdfTimesRoman", "Times-Roman", kTimesRomanWidths, -150, 50}},
    {"Times-Bold", {"TPdfTimesBold", "Times-Bold", kTimesBoldWidths, -150, 50}},
    {"Times-Italic", {"TPdfTimesItalic", "Times-Italic", kTimesItalicWidths, -150, 50}},
    {"Times-BoldItalic", {"TPdfTimesBoldItalic", "Times-BoldItalic", kTimesBoldItalicWidths, -150, 50}},
};
// Derived from the table, so adding a row also enlarges gRegistry and the fill loop.
constexpr int32_t kFontClassCount = static_cast<int32_t>(sizeof kFontClasses / sizeof kFontClasses[0]);

// Kept out of kFontClasses, so FindPdfFontClass does not find "Script"; this face is reached
// through the TPdfScript constructor.
const TPdfFontClass kScriptClass{"TPdfScript", "Script", kScriptWidths, -150, 50};

// The registry: filled once, read afterwards.
const TRegistryRow* gRegistry[kFontClassCount] = {};
// Stays 0 until the fill has run, which is why each reader calls InitPdfFontRegistry first.
int32_t gRegistryCount = 0;
std::once_flag gRegistryOnce;

// Makes 224 numbers, one for each code from 32 to 255. Index 0 is code 32, so "A" (65) sits at
// index 33, which is 404 in the script table. A table passed in must have all 224 entries.
TPdfArray* WidthArray(TPdfObjectMgr* Mgr, const uint16_t* Widths) {
  auto* a = new TPdfArray(Mgr);
  for (int i = 0; i < 224; ++i) a->AddItem(new TPdfNumber(Widths ? Widths[i] : 600));
  return a;
}

// Creates the part common to both kinds of font and registers it as an object of its own. Widths
// is left to the caller.
TPdfDictionary* NewFontDictionary(TPdfObjectMgr& AXref, const char* BaseFont) {
  auto* d = new TPdfDictionary(&AXref);
  AXref.AddObject(d);
  d->AddNameItem("Type", "Font");
  d->AddNameItem("Subtype", "Type1");
  d->AddNameItem("Encoding", "WinAnsiEncoding");
  // FirstChar and LastChar must match the array from WidthArray: 255 - 32 + 1 = 224 entries.
  // Changing one without the other shifts or cuts off the widths.
  d->AddNumberItem("FirstChar", 32);
  d->AddNumberItem("LastChar", 255);
  d->AddNameItem("BaseFont", BaseFont);
  return d;
}

}  // namespace

void InitPdfFontRegistry() {
  // If several threads arrive first together, one fills the table and the others wait until it has
  // finished. Later calls return at once.
  std::call_once(gRegistryOnce, [] {
    for (int32_t i = 0; i < kFontClassCount; ++i) gRegistry[i] = &kFontClasses[i];
    gRegistryCount = kFontClassCount;
  });
}

// Scans the rows in table order and returns the first match, or null for an unknown name. The
// record is static data, so the pointer stays valid and must not be freed.
const TPdfFontClass* FindPdfFontClass(std::string_view Name) {
  InitPdfFontRegistry();
  for (int32_t i = 0; i < gRegistryCount; ++i)
    if (SameTextAscii(gRegistry[i]->Name, Name)) return &gRegistry[i]->Class;
  return nullptr;
}

int32_t PdfFontRegistryCount() {
  InitPdfFontRegistry();
  return gRegistryCount;
}
const char* PdfFontRegistryName(int32_t Index) {
  InitPdfFontRegistry();
  // Index must lie between 0 and PdfFontRegistryCount() - 1; it is not checked here.
  return gRegistry[Index]->Name;
}

// Keeps the address of C, not a copy, so the record must outlive the font. Registry records do,
// being static.
TPdfType1Font::TPdfType1Font(const TPdfFontClass& C, TPdfObjectMgr& AXref, std::string AName)
    : TPdfFont(std::move(AName)), FClass(&C) {
  TPdfDictionary* d = NewFontDictionary(AXref, C.BaseFont);
  d->AddInternalItem("Widths", WidthArray(&AXref, C.Widths));
  FUnderlinePosition = C.UnderlinePosition;
  FUnderlineThickness = C.UnderlineThickness;
  // Comes last because SetData takes the character range and widths from the dictionary as it
  // stands at that moment.
  SetData(d);
}

// The tag picks this constructor for the script face, which needs a font descriptor besides the
// common entries. Its record is fixed, so no class argument is taken.
TPdfType1Font::TPdfType1Font(TScriptTag, TPdfObjectMgr& AXref, std::string AName)
    : TPdfFont(std::move(AName)), FClass(&kScriptClass) {
  TPdfDictionary* d = NewFontDictionary(AXref, "Script");
  auto* desc = new TPdfDictionary(&AXref);
  // The descriptor is a second registered object, separate from the font dictionary that refers to
  // it through "FontDescriptor" below.
  AXref.AddObject(desc);
  desc->AddNameItem("Type", "FontDescriptor");
  desc->AddNameItem("FontName", "Script");
  desc->AddNameItem("Encoding", "WinAnsiEncoding");
  desc->AddNumberItem("Ascent", 758);
  desc->AddNumberItem("CapHeight", 758);
  desc->AddNumberItem("Descent", -363);
  desc->AddNumberItem("Flags", 96);
  desc->AddNumberItem("ItalicAngle", 0);
  desc->AddNumberItem("StemV", 78);
  desc->AddNumberItem("MissingWidth", 202);
  desc->AddItem("FontBBox", TPdfArray::CreateNumArray(&AXref, {-184, -363, 505, 758}));
  d->AddItem("FontDescriptor", desc);
  d->AddItem("Widths", WidthArray(&AXref, kScriptWidths));
  SetData(d);
}

TPdfScript::TPdfScript(TPdfObjectMgr& AXref, std::string AName) : TPdfType1Font(TScriptTag{}, AXref, std::move(AName)) {}

// Works in two passes: first the whole width table gets the fallback value, then the codes covered
// by Widths are overwritten. A code outside that range thus keeps MissingWidth, or 0 if AData
// itself has no such entry.
void TPdfType1Font::SetData(TPdfDictionary* AData) {
  TPdfFont::SetData(AData);
  int32_t missing = 0;
  if (TPdfNumber* m = AData->PdfNumberByName("MissingWidth")) missing = m->Value;
  for (auto& w : FWidths) w = static_cast<uint16_t>(missing);
  const TPdfNumber* first = AData->PdfNumberByName("FirstChar");
  const TPdfNumber* last = AData->PdfNumberByName("LastChar");
  // A dictionary without FirstChar starts at code 0, so its widths are laid out from there.
  FFirstChar = static_cast<uint8_t>(first ? first->Value : 0);
  FLastChar = static_cast<uint8_t>(last ? last->Value : 0);
  if (TPdfArray* widths = AData->PdfArrayByName("Widths")) {
    // The array length decides how many codes are filled, not LastChar. With FirstChar 32, item
    // 223 lands on code 255; longer arrays are cut off there so that the table is not overrun. An
    // item that is not a number is skipped and its code keeps the fallback.
    for (int32_t i = 0; i < widths->ItemCount() && FFirstChar + i < 256; ++i)
      if (auto* n = dynamic_cast<TPdfNumber*>(widths->Items(i))) FWidths[FFirstChar + i] = static_cast<uint16_t>(n->Value);
  }
}

// APos counts from 1, as in Pascal strings, so 1 means the first byte. A position outside the
// text, including any position in an empty one, gives width 0.
uint16_t TPdfType1Font::GetCharWidth(std::string_view AText, int32_t APos) const {
  if (APos < 1 || APos > static_cast<int32_t>(AText.size())) return 0;
  // The cast to unsigned char matters for codes above 127: where char is signed, byte 233 would
  // otherwise become index -23.
  return FWidths[static_cast<unsigned char>(AText[static_cast<std::size_t>(APos - 1)])];
}

}  // namespace vantrel
