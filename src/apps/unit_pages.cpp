// unit_pages: writes docs/units/, one Markdown page per script unit and one
// for the system library, or checks that the committed pages are what the
// units declare today.
//
//   unit_pages --write DIR     (re)writes DIR/<unit>.md, DIR/system.md, DIR/README.md
//   unit_pages --check DIR     exit 1 and name every page that differs
//
// Each unit is loaded into a compiler of its own through the unit loader, as
// `uses <unit>` loads it in kq2, and the declarations its registration
// routines make on the compiler are recorded as they are made (a compiler
// whose registration operations note the text they are given): whatever
// form a unit's binding takes, what reaches the compiler is what the page
// shows.  The units it loads first are loaded too but not recorded; they
// have pages of their own.  The system library's page comes from its table
// of rows.  The one-line descriptions of units and classes are kept here
// (unit_pages_text.h), since the tables carry none.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/syslib_table.h"
#include "engine/types/variables.h"
#include "host/chains.h"
#include "host/compiler_units.h"
#include "host/unit_loader.h"
#include "unit_pages_text.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// One declaration as a unit made it.
struct TRecord {
  enum EKind { Routine, Type, GlobalVar, VarText } Kind;
  std::string Name;  // type or variable name; empty for a routine
  std::string Text;  // routine header or type text
  TZaroGlobalVar* Var = nullptr;
  bool Constant = false;  // VarText: a constant
};

// A compiler that notes the declarations made on it (the outermost call of
// each registration operation; what one operation makes through another is
// part of the first) while Recording is set.
class TRecordingCompiler : public TZaroCompilerHelper {
 public:
  using TZaroCompilerHelper::TZaroCompilerHelper;
  bool Recording = false;
  std::vector<TRecord> Records;

  TZaroGlobalVar* AddGlobalVar(TZaroGlobalVar* AVar, std::string_view AName) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(AVar, AName);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(const std::string& Typ, const std::string& Value, const std::string& AName) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, Value, AName);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(TZaroType* Typ, const std::string& AName, const std::string& Value) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, AName, Value);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(EZaroBaseType Typ, const std::string& AName, const std::string& Value) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, AName, Value);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(const std::string& Typ, void* Value, const std::string& AName) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, Value, AName);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(TZaroType* Typ, void* Value, const std::string& AName) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, Value, AName);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroGlobalVar* AddGlobalVar(EZaroBaseType Typ, void* Value, const std::string& AName) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalVar(Typ, Value, AName);
    NoteVar(d, v, AName);
    return v;
  }
  TZaroType* AddGlobalType(TZaroType* Typ, std::string_view AName, bool ACopy) override {
    TDepth d(*this);
    TZaroType* t = TZaroCompilerHelper::AddGlobalType(Typ, AName, ACopy);
    if (d.Outermost() && t != nullptr) Records.push_back({TRecord::Type, t->Name(), t->GetAsString()});
    return t;
  }
  TZaroType* AddGlobalType(const std::string& Str, const std::string& AName) override {
    TDepth d(*this);
    TZaroType* t = TZaroCompilerHelper::AddGlobalType(Str, AName);
    if (d.Outermost()) Records.push_back({TRecord::Type, AName, Str});
    return t;
  }
  TZaroGlobalVar* AddGlobalFunc(const std::string& AHeader, void* Value) override {
    TDepth d(*this);
    TZaroGlobalVar* v = TZaroCompilerHelper::AddGlobalFunc(AHeader, Value);
    if (d.Outermost()) Records.push_back({TRecord::Routine, "", AHeader});
    return v;
  }

 private:
  int FDepth = 0;
  struct TDepth {
    TRecordingCompiler& C;
    explicit TDepth(TRecordingCompiler& AC) : C(AC) { ++C.FDepth; }
    ~TDepth() { --C.FDepth; }
    bool Outermost() const { return C.Recording && C.FDepth == 1; }
  };
  void NoteVar(const TDepth& D, TZaroGlobalVar* V, std::string_view AName) {
    if (D.Outermost() && V != nullptr) Records.push_back({TRecord::GlobalVar, std::string(AName), "", V, false});
  }
};

// Trims blanks and a final semicolon.
std::string Clean(std::string S) {
  while (!S.empty() && (S.back() == ';' || S.back() == ' ')) S.pop_back();
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  return S.substr(i);
}

// "function TStrings.getCount():Integer" -> class "TStrings", member
// "getCount", the rest after the member's name.
struct THeader {
  std::string Keyword, Class, Member, Rest;
};
THeader SplitHeader(const std::string& Header) {
  THeader h;
  std::string s = Clean(Header);
  const std::size_t sp = s.find(' ');
  h.Keyword = s.substr(0, sp);
  s = sp == std::string::npos ? std::string() : s.substr(sp + 1);
  std::size_t end = 0;
  while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_' || s[end] == '.')) ++end;
  const std::string name = s.substr(0, end);
  h.Rest = s.substr(end);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    h.Class = name.substr(0, dot);
    h.Member = name.substr(dot + 1);
  } else {
    h.Member = name;
  }
  return h;
}

bool IsAccessor(const std::string& Member, const char* Prefix) {
  return Member.size() > 3 && Member.compare(0, 3, Prefix) == 0 &&
         std::isupper(static_cast<unsigned char>(Member[3])) != 0;
}

std::string Code(const std::string& S) { return "`" + S + "`"; }

// The value of a constant of a simple type, or empty.
std::string ValueText(TZaroGlobalVar* V) {
  if (V == nullptr || V->VarType == nullptr) return "";
  const EZaroBaseType b = V->VarType->BaseType();
  if (b < ltUInt8 || b > ltUnicodeString || b == ltShortString) return "";
  std::string s = V->VarType->VarToString(V->Ptr());
  if (b == ltAnsiChar || b == ltWideChar || b == ltAnsiString || b == ltWideString || b == ltUnicodeString) {
    if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 32) return "#" + std::to_string(static_cast<unsigned char>(s[0]));
    return "'" + s + "'";
  }
  return s;
}

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

struct TClassPage {
  std::string Name;
  std::string Parent;
  std::vector<std::string> Methods;
  struct TProp {
    std::string Name, Index, Type;
    bool Read = false, Write = false;
  };
  std::vector<TProp> Props;
  TProp& Prop(const std::string& Name) {
    for (TProp& p : Props)
      if (Lower(p.Name) == Lower(Name)) return p;
    Props.push_back({Name, "", "", false, false});
    return Props.back();
  }
};

// The names a record may share with the system library without being the
// unit's own (a look-up of a library name during a registration makes the
// library's declaration then).
std::set<std::string> SystemLibraryNames() {
  std::set<std::string> names;
  for (const TSysRow& r : SystemLibraryRows())
    if (r.Name() != nullptr) names.insert(r.Name());
  return names;
}

std::string UnitPage(const TUnitTableEntry& Row, const std::vector<TRecord>& Records, bool ServerLacks) {
  std::ostringstream o;
  const TUnitText& text = UnitText(Row.Name);
  o << "# Unit `" << Row.Name << "`\n\n";
  o << text.Summary << "\n\n";
  o << "    uses " << Row.Name << ";\n\n";
  if (!Row.Aliases.empty()) {
    o << "Also named:";
    for (std::string_view a : Row.Aliases) o << " `" << a << "`";
    o << ".\n";
  }
  if (!Row.LoadsFirst.empty()) {
    o << "Loads first:";
    for (std::string_view u : Row.LoadsFirst) o << " [`" << u << "`](" << u << ".md)";
    o << ".\n";
  }
  if (ServerLacks) o << "Only in kq2: brelvox2 has no such unit.\n";
  if (Row.Name == "chains") o << "Loaded in every script without a `uses` clause.\n";
  if (Row.Name == "ansisockets") o << "Loaded in every brelvox2 session without a `uses` clause.\n";
  o << "\n";
  if (!text.Settings.empty()) o << text.Settings << "\n\n";

  std::vector<std::string> routines, types, vars;
  std::map<std::string, TClassPage> classes;
  std::vector<std::string> classOrder;
  // Class names are matched without regard to case, as the compiler
  // matches them (a binding may write TDataSet in one header and TDataset
  // in the next); the first spelling names the section.
  auto classOf = [&](const std::string& Name) -> TClassPage& {
    const std::string key = Lower(Name);
    if (!classes.count(key)) {
      classOrder.push_back(key);
      classes[key].Name = Name;
    }
    return classes[key];
  };
  for (const TRecord& r : Records) {
    switch (r.Kind) {
      case TRecord::Type: {
        const std::string t = Clean(r.Text);
        if (t.rfind("type ", 0) == 0) {
          classOf(r.Name).Parent = t.substr(5);
        } else {
          types.push_back(Code(r.Name + " = " + t));
        }
        break;
      }
      case TRecord::GlobalVar: break;  // turned into VarText while the compiler held it
      case TRecord::VarText:
        vars.push_back(Code(r.Text) + (r.Constant ? " (constant)" : " (variable)"));
        break;
      case TRecord::Routine: {
        const THeader h = SplitHeader(r.Text);
        if (h.Class.empty()) {
          routines.push_back(Code(Clean(r.Text)));
          break;
        }
        TClassPage& c = classOf(h.Class);
        const bool getter = IsAccessor(h.Member, "get") && h.Keyword == "function";
        const bool setter = IsAccessor(h.Member, "set") && h.Keyword == "procedure";
        if (getter || setter) {
          TClassPage::TProp& p = c.Prop(h.Member.substr(3));
          // "(const Index:UInt32):Integer" / "(const Index:UInt32;const Value:Integer)"
          const std::size_t open = h.Rest.find('('), close = h.Rest.rfind(')');
          const std::string params = open != std::string::npos && close != std::string::npos
                                         ? h.Rest.substr(open + 1, close - open - 1)
                                         : std::string();
          if (getter) {
            p.Read = true;
            const std::size_t colon = h.Rest.rfind(':');
            if (colon != std::string::npos && (close == std::string::npos || colon > close)) p.Type = Clean(h.Rest.substr(colon + 1));
            if (!params.empty()) p.Index = params;
          } else {
            p.Write = true;
            const std::size_t semi = params.rfind(';');
            const std::string value = semi == std::string::npos ? params : params.substr(semi + 1);
            if (semi != std::string::npos && p.Index.empty()) p.Index = params.substr(0, semi);
            const std::size_t colon = value.rfind(':');
            if (p.Type.empty() && colon != std::string::npos) p.Type = Clean(value.substr(colon + 1));
          }
        } else {
          c.Methods.push_back(Code(Clean(r.Text)));
        }
        break;
      }
    }
  }

  auto list = [&](const char* Title, const std::vector<std::string>& Items) {
    if (Items.empty()) return;
    o << "## " << Title << "\n\n";
    for (const std::string& s : Items) o << "- " << s << "\n";
    o << "\n";
  };
  list("Routines", routines);
  if (!classOrder.empty()) {
    o << "## Classes\n\n";
    for (const std::string& key : classOrder) {
      const TClassPage& c = classes[key];
      const std::string& name = c.Name;
      o << "### " << name;
      if (!c.Parent.empty()) o << " (over " << c.Parent << ")";
      o << "\n\n";
      const std::string_view line = ClassText(name);
      if (!line.empty()) o << line << "\n\n";
      if (!c.Props.empty()) {
        o << "Properties (read with `getX`, written with `setX`):\n\n";
        for (const TClassPage::TProp& p : c.Props) {
          o << "- `" << p.Name;
          if (!p.Index.empty()) o << "[" << p.Index << "]";
          o << ": " << p.Type << "` " << (p.Read && p.Write ? "(read, write)" : p.Read ? "(read)" : "(write)") << "\n";
        }
        o << "\n";
      }
      if (!c.Methods.empty()) {
        o << "Methods:\n\n";
        for (const std::string& m : c.Methods) o << "- " << m << "\n";
        o << "\n";
      }
    }
  }
  list("Types", types);
  list("Constants and variables", vars);
  if (Records.empty()) o << "This unit declares nothing of its own.\n\n";
  std::string s = o.str();
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

// Loads Row's unit into a fresh compiler and records what its own
// registration routines declare.
std::vector<TRecord> RecordUnit(const TUnitTableEntry& Row) {
  if (Row.Name == "chains") {
    // The chains unit declares its classes' methods and its enumeration
    // when a compile first looks them up; its table lists them all.
    std::vector<TRecord> own;
    for (const TUnitRow& d : ChainDeclarations()) {
      switch (d.Kind) {
        case EUnitRowKind::Class: own.push_back({TRecord::Type, d.Name, "type " + d.Text}); break;
        case EUnitRowKind::Type: own.push_back({TRecord::Type, d.Name, d.Text}); break;
        case EUnitRowKind::Procedure: own.push_back({TRecord::Routine, "", "procedure " + d.Text}); break;
        case EUnitRowKind::Function: own.push_back({TRecord::Routine, "", "function " + d.Text}); break;
        default: break;  // the unit makes no other kind of row
      }
    }
    return own;
  }
  const std::string source = "uses " + std::string(Row.Name) + "; begin end.";
  TRecordingCompiler c(new TZaroTokenizerString(source, "unit.p"), true);
  c.AddGlobalType(c.GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  TUnitLoaderOptions o;
  o.WriteLine = [](std::string_view) {};
  // From the unit's first own registration on, everything it declares is
  // its own (the units it loads first are loaded before that).
  o.Registration = [&c, &Row](TZaroCompiler&, std::string_view Routine) {
    for (const TUnitRegistration& r : Row.Registrations)
      if (r.Name == Routine) c.Recording = true;
    return false;
  };
  AttachUnitLoader(c, std::move(o));
  c.Compile(true);
  c.Recording = false;
  // Names of the system library made during the registration are not the
  // unit's.
  static const std::set<std::string> system = SystemLibraryNames();
  std::vector<TRecord> own;
  for (TRecord& r : c.Records)
    if (r.Kind == TRecord::Routine || !system.count(r.Name)) own.push_back(r);
  // Values are read now, while the compiler holds them.
  for (TRecord& r : own) {
    if (r.Kind == TRecord::GlobalVar) {
      TZaroGlobalVar* v = r.Var;
      std::string text = r.Name;
      if (v->VarType != nullptr) text += ": " + v->VarType->GetAsString();
      const bool constant = v->GetConstant();
      const std::string value = constant ? ValueText(v) : "";
      if (!value.empty()) text += " = " + value;
      r.Kind = TRecord::VarText;
      r.Text = text;
      r.Constant = constant;
      r.Var = nullptr;
    }
  }
  return own;
}

std::string SystemPage() {
  std::ostringstream o;
  o << "# The system library\n\n" << UnitText("system").Summary << "\n\n";
  o << "Every script has it; no `uses` clause names it.  Rows marked *(kq2)* are not in brelvox2.\n\n";
  std::vector<std::string> types, constants;
  std::map<int, std::vector<std::string>> families;
  for (const TSysRow& r : SystemLibraryRows()) {
    const std::string mark = r.InterpreterOnly ? " *(kq2)*" : "";
    switch (r.Kind) {
      case EZaroSysRowKind::Type: {
        std::string t = r.Name();
        if (r.Form == EZaroSysTypeForm::Text && r.Decl() != nullptr) t += " = " + std::string(r.Decl());
        else if (r.Form == EZaroSysTypeForm::IntBySize)
          t += " = " + std::string(r.IntSigned ? "Int" : "UInt") + std::to_string(8 * r.IntSize);
        else if (r.Form == EZaroSysTypeForm::BaseCopy || r.Form == EZaroSysTypeForm::Distinct)
          t += " = " + ZaroTypeToString(r.Base);
        else if (r.Form == EZaroSysTypeForm::PointerTo)
          t += " = ^" + ZaroTypeToString(r.Base);
        types.push_back(Code(t) + mark);
        break;
      }
      case EZaroSysRowKind::Constant: {
        std::string v;
        switch (r.ConstKind) {
          case EZaroSysConstKind::Extended: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.6Lg", r.FloatValue());
            v = buf;
            break;
          }
          case EZaroSysConstKind::LongBool: v = r.IntValue != 0 ? "True" : "False"; break;
          case EZaroSysConstKind::Char: v = "#" + std::to_string(r.IntValue); break;
          case EZaroSysConstKind::Pointer: v = "nil"; break;
          default: v = std::to_string(r.IntValue); break;
        }
        constants.push_back(Code(std::string(r.Name()) + " = " + v) + mark);
        break;
      }
      case EZaroSysRowKind::Routine:
        if (r.Decl() != nullptr && r.Decl()[0] != '_' && r.Decl()[0] != '!')
          families[r.Family].push_back(Code(Clean(r.Decl())) + mark);
        break;
    }
  }
  o << "## Routines\n\n";
  for (const auto& [family, items] : families) {
    o << "### " << SysFamilyName(family) << "\n\n";
    for (const std::string& s : items) o << "- " << s << "\n";
    o << "\n";
  }
  o << "## Types\n\n";
  for (const std::string& s : types) o << "- " << s << "\n";
  o << "\n## Constants\n\n";
  for (const std::string& s : constants) o << "- " << s << "\n";
  o << "\nThe language's own routines (`Write`, `WriteLn`, `SizeOf`, `Low`, `High`, `Length`, `SetLength`,\n"
       "`Copy`, `Inc`, `New`, `Dispose`, `Exit`, `Assert`, ...) are built into the compiler and are not\n"
       "listed here; see the guide.\n";
  return o.str();
}

std::string IndexPage(const std::vector<std::string>& Names) {
  std::ostringstream o;
  o << "# Units\n\n"
    << "One page per unit a `uses` clause can name, made by `unit_pages` (src/apps/unit_pages.cpp)\n"
    << "from the declarations each unit makes when it loads; `ctest -R docs/unit-pages` fails when\n"
    << "a page differs from what the units declare.  Regenerate with\n"
    << "`build/src/apps/unit_pages --write docs/units`.\n\n"
    << "| unit | aliases | what it gives |\n|---|---|---|\n"
    << "| [system](system.md) | (always there) | " << UnitText("system").Summary << " |\n";
  for (const TUnitTableEntry& row : UnitTable()) {
    if (row.Name == "all") continue;
    o << "| [" << row.Name << "](" << row.Name << ".md) | ";
    bool first = true;
    for (std::string_view a : row.Aliases) {
      o << (first ? "" : ", ") << "`" << a << "`";
      first = false;
    }
    o << " | " << UnitText(row.Name).Summary << " |\n";
  }
  o << "\n`uses all` loads every unit above (`http` because `wvsgraphics` loads it first); in brelvox2,\n"
       "which has no `display`, it also prints `$Warning: unknown unit: display`.\n";
  (void)Names;
  return o.str();
}

std::map<std::string, std::string> AllPages() {
  std::map<std::string, std::string> pages;
  std::vector<std::string> names;
  for (const TUnitTableEntry& row : UnitTable()) {
    if (row.Name == "all") continue;
    std::string page = UnitPage(row, RecordUnit(row), row.InterpreterOnly);
    pages[std::string(row.Name) + ".md"] = page;
    names.emplace_back(row.Name);
  }
  pages["system.md"] = SystemPage();
  pages["README.md"] = IndexPage(names);
  return pages;
}

int Main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
    std::fputs("usage: unit_pages --write|--check DIR\n", stderr);
    return 2;
  }
  const bool write = std::strcmp(argv[1], "--write") == 0;
  const fs::path dir = argv[2];
  InitCompilerUnit();
  const std::map<std::string, std::string> pages = AllPages();
  int differ = 0;
  if (write) fs::create_directories(dir);
  for (const auto& [name, text] : pages) {
    const fs::path path = dir / name;
    if (write) {
      std::ofstream(path, std::ios::binary) << text;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream have;
    have << in.rdbuf();
    if (!in || have.str() != text) {
      std::printf("%s differs from what the units declare\n", path.c_str());
      ++differ;
    }
  }
  if (!write) {
    for (const auto& e : fs::directory_iterator(dir))
      if (!pages.count(e.path().filename().string())) {
        std::printf("%s is no unit's page\n", e.path().c_str());
        ++differ;
      }
    if (differ != 0) std::puts("regenerate with: unit_pages --write docs/units");
  }
  return differ == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  try {
    return vantrel::Main(argc, argv);
  } catch (const vantrel::Exception& e) {
    std::fprintf(stderr, "unit_pages: %s\n", e.Message().c_str());
    return 2;
  }
}
