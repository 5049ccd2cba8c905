#include "util/word_speller.h"

#include <aspell.h>

#include <cstdlib>

#include "rtl/exceptions.h"
#include "rtl/object.h"

namespace vantrel {

TWordSpeller::TWordSpeller() : FEncoding("utf-8") {
  const char* lang = std::getenv("LANG");
  FLanguage = (lang != nullptr && *lang != '\0') ? lang : "en";
  CreateSpeller();
}

TWordSpeller::~TWordSpeller() {
  if (FSpeller) delete_aspell_speller(FSpeller);
}

void TWordSpeller::CreateSpeller() {
  struct TSetting {
    const char* Key;
    const std::string* Value;
  };
  const TSetting all[] = {{"mode", &FMode}, {"encoding", &FEncoding}, {"lang", &FLanguage}};
  std::string lastError;
  // All settings, then without the language, then none, and last the
  // settings with English: Aspell takes its own default language from LANG,
  // so under a locale whose language has no dictionary the two attempts
  // before ask for that language again ("en" is the default of an empty
  // LANG).  The mode and encoding go with it: the words are read in them.
  for (int attempt = 0; attempt < 4; ++attempt) {
    AspellConfig* config = new_aspell_config();
    if (attempt != 2)
      for (const TSetting& s : all) {
        const bool lang = std::string_view(s.Key) == "lang";
        if (attempt == 3 && lang) {
          aspell_config_replace(config, "lang", "en");
          continue;
        }
        if (s.Value->empty() || (attempt == 1 && lang)) continue;
        aspell_config_replace(config, s.Key, s.Value->c_str());
      }
    AspellCanHaveError* result = new_aspell_speller(config);
    delete_aspell_config(config);
    if (aspell_error_number(result) == 0) {
      if (FSpeller) delete_aspell_speller(FSpeller);
      FSpeller = to_aspell_speller(result);
      return;
    }
    lastError = aspell_error_message(result);
    delete_aspell_can_have_error(result);
  }
  throw Exception("Error on speller creation: " + lastError);
}

std::vector<std::string> TWordSpeller::SpellCheck(std::string_view Word) {
  std::vector<std::string> r;
  if (FSpeller == nullptr) CreateSpeller();
  const int size = static_cast<int>(Word.size());
  if (aspell_speller_check(FSpeller, Word.data(), size) == 1) return r;
  const AspellWordList* list = aspell_speller_suggest(FSpeller, Word.data(), size);
  if (list == nullptr) return r;
  AspellStringEnumeration* e = aspell_word_list_elements(list);
  // In the UCS-2 and UCS-4 encodings a suggestion holds zero bytes: it ends
  // at the first zero unit of its width, and keeps all its bytes.
  const int width = SameTextAscii(FEncoding, "ucs-2") ? 2 : SameTextAscii(FEncoding, "ucs-4") ? 4 : 1;
  if (width == 1) {
    while (const char* w = aspell_string_enumeration_next(e)) r.emplace_back(w);
  } else {
    while (const void* w = aspell_string_enumeration_next_wide(e, width)) {
      const char* bytes = static_cast<const char*>(w);
      std::size_t n = 0;
      while (std::string_view(bytes + n, static_cast<std::size_t>(width)).find_first_not_of('\0') != std::string_view::npos)
        n += static_cast<std::size_t>(width);
      r.emplace_back(bytes, n);
    }
  }
  delete_aspell_string_enumeration(e);
  return r;
}

void TWordSpeller::SetMode(std::string V) {
  FMode = std::move(V);
  CreateSpeller();
}
void TWordSpeller::SetEncoding(std::string V) {
  FEncoding = std::move(V);
  CreateSpeller();
}
void TWordSpeller::SetLanguage(std::string V) {
  FLanguage = std::move(V);
  CreateSpeller();
}

}  // namespace vantrel
