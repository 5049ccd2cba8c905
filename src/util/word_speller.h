// A word speller over GNU Aspell: one Aspell speller per object, made from
// the settings Mode, Encoding and Language ("mode", "encoding", "lang").
// When Aspell refuses the settings the speller retries without the
// language, then with none; when every attempt fails, creation raises
// "Error on speller creation: " and Aspell's message.  Not for sharing
// between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

struct AspellSpeller;

namespace vantrel {

class TWordSpeller : public TObject {
  VANTREL_RTL_CLASS(TWordSpeller, TObject)
 public:
  // Encoding "utf-8", Language LANG or "en" when it is empty, no Mode; the
  // speller is made at once.
  TWordSpeller();
  ~TWordSpeller() override;
  TWordSpeller(const TWordSpeller&) = delete;
  TWordSpeller& operator=(const TWordSpeller&) = delete;

  // Empty when Aspell accepts Word; else its suggestions in its order.
  std::vector<std::string> SpellCheck(std::string_view Word);

  const std::string& Mode() const { return FMode; }
  const std::string& Encoding() const { return FEncoding; }
  const std::string& Language() const { return FLanguage; }
  // Each setter stores the value and makes the speller anew.
  void SetMode(std::string V);
  void SetEncoding(std::string V);
  void SetLanguage(std::string V);

 private:
  void CreateSpeller();
  std::string FMode, FEncoding, FLanguage;
  AspellSpeller* FSpeller = nullptr;
};

}  // namespace vantrel
