// The unit aspell: TWordSpeller, spell checking with suggestions through
// GNU Aspell.
#include "units/aspell_unit.h"
#include "units/class_binding.h"
#include "units/unit_decl.h"
#include "util/word_speller.h"

namespace vantrel {

namespace {

// Each Init creates a new native speller and ties it to the script's variable; the script gives it
// back through Free.
void SpellerInit(PParamArray P) { InitHandle(P, new TWordSpeller); }
void SpellerFree(PParamArray P) { FreeHandle(P); }
// Written against the raw parameters because the result is an array of strings: the suggestions
// are gathered in a StringList, which PutResult stores in the script's result.
void SpellCheck(PParamArray P, void* R) {
  TWordSpeller* s = SelfOf<TWordSpeller>(P);
  StringList list{s->SpellCheck(native::ArgStr(P, 1))};
  native::PutResult(R, list);
}
std::string GetMode(TWordSpeller& S) { return S.Mode(); }
// The three setters pass on a string of their own, made from the view of the script's text.
void SetMode(TWordSpeller& S, std::string_view V) { S.SetMode(std::string(V)); }
std::string GetEncoding(TWordSpeller& S) { return S.Encoding(); }
void SetEncoding(TWordSpeller& S, std::string_view V) { S.SetEncoding(std::string(V)); }
std::string GetLanguage(TWordSpeller& S) { return S.Language(); }
void SetLanguage(TWordSpeller& S, std::string_view V) { S.SetLanguage(std::string(V)); }

}  // namespace

// TSuggestionArray comes first because the heading of SpellCheck names it as its result type. The
// three properties pair a getter with a setter.
TUnitRows TWordSpellerDeclarations() {
  TDeclarationList d("TWordSpeller");
  d.Type("TSuggestionArray", "array of string")
      .Class("TObject")
      .Proc("TWordSpeller.Init", &SpellerInit)
      .Func("TWordSpeller.SpellCheck(Const V:String):TSuggestionArray", &SpellCheck)
      .Property("Mode", "String", &Func<&GetMode>, &Proc<&SetMode>)
      .Property("Encoding", "String", &Func<&GetEncoding>, &Proc<&SetEncoding>)
      .Property("Language", "String", &Func<&GetLanguage>, &Proc<&SetLanguage>)
      .Proc("TWordSpeller.Free()", &SpellerFree);
  return d.Take();
}

void REGISTER_ASPELL(TZaroCompiler& C) { RegisterUnitRows(C, TWordSpellerDeclarations()); }

}  // namespace vantrel
