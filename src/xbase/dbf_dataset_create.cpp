// TCreateZivazadDataSet: builds a new table from field lines
// "NAME;TYPE;LENGTH;DECIMALS" and opens it in the data set it serves.  An
// existing table is overwritten only with AutoOverwrite or when the
// operator answers the console question with a word starting with "Y";
// where console prompts are not allowed the answer is "no".
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>

#include "data/db_messages.h"
#include "rtl/paths.h"
#include "util/string_util.h"
#include "xbase/dbf_build.h"
#include "xbase/xb_errors.h"
#include "xbase/dbf_dataset.h"

namespace vantrel {

namespace {

// Atomic, so one thread may change the switch while another is in Execute.
std::atomic<bool> gConsolePrompts{true};

[[noreturn]] void Invalid() { DatabaseErrorFmtRaise(XbMessage(XBERRINVALIDFIELDLIST), {}); }

struct FieldLine {
  std::string Name;
  char Type = 0;
  int32_t Length = 0;
  int32_t Decimals = 0;
};

// Takes one to nine digits, so the largest value, 999999999, fits in int32_t and the
// multiplication cannot overflow. "012" gives 12, while signs, blanks and empty text are refused
// with Out left untouched.
bool ParseNumber(const std::string& S, int32_t& Out) {
  if (S.empty() || S.size() > 9) return false;
  int32_t v = 0;
  for (char c : S) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  Out = v;
  return true;
}

// The line without trailing blanks and semicolons.
std::string Stripped(std::string S) {
  while (!S.empty() && (S.back() == ' ' || S.back() == ';')) S.pop_back();
  size_t a = 0;
  while (a < S.size() && S[a] == ' ') ++a;
  return S.substr(a);
}

// For "PRICE;N;8;2" the name is "PRICE", rest is "N;8;2", the type is 'N', rest2 is "8;2", and the
// length and decimals become 8 and 2. Decimals are required: "AGE;N;3;" reaches this point as
// "AGE;N;3" and is refused.
bool ParseLine(const std::string& Line, FieldLine& F) {
  const size_t s1 = Line.find(';');
  if (s1 == std::string::npos || s1 == 0) return false;
  F.Name = Line.substr(0, s1);
  const std::string rest = Line.substr(s1 + 1);
  if (rest.size() < 2 || rest[1] != ';') return false;
  F.Type = rest[0];
  const std::string rest2 = rest.substr(2);
  const size_t s3 = rest2.find(';');
  if (s3 == std::string::npos || !ParseNumber(rest2.substr(0, s3), F.Length)) return false;
  return ParseNumber(rest2.substr(s3 + 1, 3), F.Decimals);
}

bool AskOverwrite() {
  if (!ConsolePromptsAllowed()) return false;
  const std::string prompt = XbMessage(XBERROVERWRITETABLE) + "\n";
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
  std::string answer;
  // An int, because EOF must stay distinct from every character value.
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') answer += static_cast<char>(c);
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

}  // namespace

void SetConsolePromptsAllowed(bool Value) { gConsolePrompts = Value; }
bool ConsolePromptsAllowed() { return gConsolePrompts; }

TCreateZivazadDataSet::TCreateZivazadDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldList(std::make_unique<TStringList>()) {}

TCreateZivazadDataSet::~TCreateZivazadDataSet() = default;

void TCreateZivazadDataSet::SetCreateFields(TStrings* Value) { FFieldList->Assign(Value); }

// Returns false when the overwrite is declined or the builder ends without a file; a missing or
// active table and a bad field list raise instead.
bool TCreateZivazadDataSet::Execute() {
  if (FTable == nullptr) DatabaseErrorFmtRaise(XbMessage(XBERRTABLEISNIL), {});
  if (FTable->Active()) DatabaseErrorFmtRaise(XbMessage(XBERRTABLEISACTIVE), {});
  const std::string file = FTable->ConvertDatabaseNameAlias() + FTable->FileName();
  // The order of the tests matters: the question is put only when the file exists and
  // AutoOverwrite is off.
  if (UsableFileName(file) && ::access(file.c_str(), F_OK) == 0 && !FAutoOver && !AskOverwrite()) return false;
  // The whole list is parsed before a builder is given the file name, so a bad line raises before
  // building starts.
  if (FFieldList->Count() == 0) Invalid();
  std::vector<FieldLine> fields;
  std::set<std::string> seen;
  for (int32_t i = 0; i < FFieldList->Count(); ++i) {
    const std::string line = Stripped(FFieldList->Get(i));
    // Blank lines are skipped.
    if (line.empty()) continue;
    FieldLine f;
    if (!ParseLine(line, f)) Invalid();
    // Names are compared in upper case, so "Name" and "NAME" count as duplicates.
    if (!seen.insert(UpperAscii(f.Name)).second) Invalid();
    fields.push_back(f);
  }
  if (fields.empty()) Invalid();
  std::unique_ptr<XBO_DBFBuild> builder;
  switch (FType) {
    case TXBASEDBFType::DBase4: case TXBASEDBFType::DBase5: builder = std::make_unique<XBO_DB4Build>(file); break;
    case TXBASEDBFType::FoxPro: builder = std::make_unique<XBO_DBFoxBuild>(file); break;
    default: builder = std::make_unique<XBO_DBFBuild>(file); break;
  }
  for (const FieldLine& f : fields) builder->InsertField(f.Name, f.Type, f.Length, f.Decimals);
  builder->Complete();
  // DFILE must be read before the reset destroys the builder, and the builder must be gone before
  // the data set opens the same file.
  const bool made = builder->DFILE != nullptr;
  builder.reset();
  if (made) FTable->Open();
  return made;
}

}  // namespace vantrel
