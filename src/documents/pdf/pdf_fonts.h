// The twelve standard Type 1 fonts a document accepts, their font
// dictionaries and the width tables the canvas measures text with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/pdf/pdf_objects.h"

namespace vantrel {

// A font class: what each of the font classes sets up in its constructor.
struct TPdfFontClass {
  const char* ClassName;     // "TPdfArial"
  const char* BaseFont;      // "Helvetica"
  const uint16_t* Widths;    // 224 widths for codes 32..255; nil: 600 everywhere
  int32_t UnderlinePosition;
  int32_t UnderlineThickness;
};

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  TPdfFont(std::string AName) : FName(std::move(AName)) {}
  const std::string& Name() const { return FName; }
  int32_t UnderlinePosition() const { return FUnderlinePosition; }
  int32_t UnderlineThickness() const { return FUnderlineThickness; }
  // Width of the character at 1-based APos of AText in 1/1000 of the size.
  virtual uint16_t GetCharWidth(std::string_view AText, int32_t APos) const {
    (void)AText;
    (void)APos;
    return 0;
  }

 protected:
  std::string FName;
  int32_t FUnderlinePosition = -150;
  int32_t FUnderlineThickness = 50;
};

class TPdfType1Font : public TPdfFont {
 public:
  // The font dictionary, numbered through AXref, as class C writes it.
  TPdfType1Font(const TPdfFontClass& C, TPdfObjectMgr& AXref, std::string AName);
  // Fills the width table from "MissingWidth", "FirstChar" and "Widths";
  // never past entry 255.
  void SetData(TPdfDictionary* AData) override;
  uint16_t GetCharWidth(std::string_view AText, int32_t APos) const override;
  uint8_t FirstChar() const { return FFirstChar; }
  uint8_t LastChar() const { return FLastChar; }
  const TPdfFontClass& FontClass() const { return *FClass; }

 protected:
  struct TScriptTag {};
  TPdfType1Font(TScriptTag, TPdfObjectMgr& AXref, std::string AName);

 private:
  const TPdfFontClass* FClass;
  uint8_t FFirstChar = 0;
  uint8_t FLastChar = 0;
  uint16_t FWidths[256] = {};
};

// The script face: registered under no name; writes its widths and a
// font descriptor.
class TPdfScript : public TPdfType1Font {
 public:
  TPdfScript(TPdfObjectMgr& AXref, std::string AName);
};

// Fills the registry of the twelve font names (once; later calls do
// nothing).  Documents call it before they create a font.
void InitPdfFontRegistry();
// The class registered under Name, ignoring case; nil when none.
const TPdfFontClass* FindPdfFontClass(std::string_view Name);
// The registered names in table order.
int32_t PdfFontRegistryCount();
const char* PdfFontRegistryName(int32_t Index);

}  // namespace vantrel
