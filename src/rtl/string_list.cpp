/*
 * Keeps a list of text lines, each with an optional object, in two layers. The base class builds
 * searching, name=value access, delimited text, loading and saving out of a few primitives, some
 * of which raise EAbstractError until a descendant supplies them. The string list stores the items
 * and adds sorting, duplicate rules, owned objects and notifications. A typical change there
 * checks its arguments, calls Changing, checks again, alters the items and ends with Changed.
 * Handlers and the destructors of owned objects may change or even free the list, so liveness is
 * tested after them. An update count holds notifications back until the outermost EndUpdate.
 */
#include "rtl/string_list.h"

#include <algorithm>
#include <memory>

#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {

namespace {

// Being noreturn, this lets the stubs below that have a result type end without a return
// statement.
[[noreturn]] void Abstract() { throw EAbstractError(); }
// Shares its name with the merge sort further down; the argument lists tell the two apart.
[[noreturn]] void SortedOrder() { throw EStringListError("Cannot change the order of a sorted list"); }


// The lines of Text as the list holds them.
std::vector<std::string> LinesOf(std::string_view Text) {
  std::vector<std::string> lines;
  // Each piece becomes a string of its own, so Text may be part of a line that SetLines then
  // drops.
  for (std::string_view l : SplitLines(Text)) lines.emplace_back(l);
  return lines;
}

// An empty line must be quoted, or a list of one empty line would give the same text as an empty
// list. The characters are taken as unsigned, since bytes from 0x80 up could otherwise be negative
// and pass for blanks.
bool NeedsQuotes(std::string_view S, char Delimiter) {
  if (S.empty()) return true;
  for (unsigned char c : S)
    if (c <= ' ' || c == '"' || c == static_cast<unsigned char>(Delimiter)) return true;
  return false;
}

}  // namespace


// ---------------------------------------------------------------------------
// TStrings

int32_t TStrings::Count() const { Abstract(); }
std::string TStrings::Get(int64_t) const { Abstract(); }
void TStrings::Put(int64_t Index, const std::string& S) {
  // The object is fetched first because Delete takes the line away together with its object; the
  // insertion then puts both back at the same index.
  TObject* obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}
TObject* TStrings::GetObject(int64_t) const { Abstract(); }
void TStrings::PutObject(int64_t, TObject*) { Abstract(); }
void TStrings::Insert(int64_t, const std::string&) { Abstract(); }
void TStrings::Delete(int64_t) { Abstract(); }
void TStrings::Clear() { Abstract(); }

void TStrings::IndexError(int64_t Index) {
  throw EStringListError("List index " + std::to_string(Index) + " out of range");
}

int32_t TStrings::Add(const std::string& S) {
  // The count before the insertion is the index of the new last line.
  const int32_t i = Count();
  Insert(i, S);
  return i;
}

// A change handler run by the insertion may have freed the list.
int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  const int32_t i = Add(S);
  if (i >= 0 && TObject::IsLive(this)) PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int64_t Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  if (TObject::IsLive(this)) PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& TheStrings) {
  // A copy first: the source may be this list.
  const int32_t n = TheStrings.Count();
  std::vector<std::pair<std::string, TObject*>> lines;
  lines.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) lines.emplace_back(TheStrings.Get(i), TheStrings.GetObject(i));
  BeginUpdate();
  try {
    for (auto& [s, o] : lines) AddObject(s, o);
  } catch (...) {
    // The count has to come down on the error path too; left raised, it would keep the list in its
    // updating state for good.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The lines are copied out before Clear, because clearing can run code that changes or frees
// Source. The delimiter is carried over, the line break style is not. A Source that is nil or not
// a string list goes to the inherited Assign.
void TStrings::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    const int32_t n = src->Count();
    std::vector<std::pair<std::string, TObject*>> lines;
    for (int32_t i = 0; i < n; ++i) lines.emplace_back(src->Get(i), src->GetObject(i));
    FDelimiter = src->FDelimiter;
    BeginUpdate();
    try {
      Clear();
      // EndUpdate is skipped here, as the counter it would lower went with the list.
      if (!TObject::IsLive(this)) return;  // an owned object freed the list
      for (auto& [s, o] : lines) AddObject(s, o);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  // Only the outermost pair reaches SetUpdateState: two nested pairs count 1, 2, 1, 0, and the
  // state switches at the first and the last step.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count never drops below zero.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

bool TStrings::Equals(const TObject* Obj) const {
  if (Obj == this) return true;
  if (auto* other = dynamic_cast<const TStrings*>(Obj)) return EqualsStrings(*other);
  return false;
}

// Compares the text byte for byte and not through CompareStrings, so lines that differ in case are
// unequal even when IndexOf would match them. Objects are not compared.
bool TStrings::EqualsStrings(const TStrings& TheStrings) const {
  const int32_t n = Count();
  if (n != TheStrings.Count()) return false;
  for (int32_t i = 0; i < n; ++i)
    if (Get(i) != TheStrings.Get(i)) return false;
  return true;
}

void TStrings::Exchange(int64_t Index1, int64_t Index2) {
  BeginUpdate();
  try {
    // Both lines and both objects are held in locals before the first Put, which overwrites one of
    // them.
    const std::string s1 = Get(Index1), s2 = Get(Index2);
    TObject* o1 = GetObject(Index1);
    TObject* o2 = GetObject(Index2);
    Put(Index1, s2);
    PutObject(Index1, o2);
    Put(Index2, s1);
    PutObject(Index2, o1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int32_t TStrings::IndexOf(std::string_view S) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

// The name is what stands before the first '=': "a=b=c" has the name "a" and the value "b=c".
// Lines without '=' are passed over, and "=x" answers to an empty name. The first match wins.
int32_t TStrings::IndexOfName(std::string_view Name) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    const std::string line = Get(i);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), Name) == 0) return i;
  }
  return -1;
}

// Compares pointers, so passing nil finds the first line that has no object.
int32_t TStrings::IndexOfObject(const TObject* AObject) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

// Reads from the stream's current position until Read returns nothing, which needs no size and so
// works on a pipe. The list is touched only after the last read, so a read that raises leaves the
// old lines in place.
void TStrings::LoadFromStream(TStream& Stream) {
  std::string data;
  char buf[65536];
  for (;;) {
    const int64_t n = Stream.Read(buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  // A UTF-8 byte order mark (as some editors save a text) marks the
  // encoding: it is not part of the first line.
  std::string_view text = data;
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  SetLines(LinesOf(text));
}

void TStrings::Move(int64_t CurIndex, int64_t NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    const std::string s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    // NewIndex counts in the list as it is after this deletion. With a, b, c, d, moving 0 to 2
    // leaves b, c, d and then gives b, c, a, d.
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToFile(const std::string& FileName) {
  FLineBreakStyle = tlbsCRLF;
  // The text is complete before the file is created, so an error while building it creates no
  // file.
  const std::string text = Text();
  TFileStream f(FileName, fmCreate);
  f.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::SaveToStream(TStream& Stream) const {
  const std::string text = Text();
  Stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

const char* TStrings::LineBreak() const {
  switch (FLineBreakStyle) {
    case tlbsCRLF: return "\r\n";
    case tlbsCR: return "\r";
    default: return "\n";
  }
}

// Every line is followed by a break, the last one included: "a" and "b" give "a\nb\n" under the
// plain newline style, and an empty list gives an empty string.
std::string TStrings::Text() const {
  const std::string_view lb = LineBreak();
  const int32_t n = Count();
  std::string s;
  for (int32_t i = 0; i < n; ++i) {
    s += Get(i);
    s += lb;
  }
  return s;
}

void TStrings::SetText(std::string_view Value) { SetLines(LinesOf(Value)); }

// Lines is the call's own copy, so Clear cannot affect it. The whole replacement runs inside one
// update.
void TStrings::SetLines(std::vector<std::string> Lines) {
  BeginUpdate();
  try {
    Clear();
    for (std::string& s : Lines) Add(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Quotes inside a quoted line are doubled. With a comma as delimiter, the lines a, b c and 3"
// become a,"b c","3""".
std::string TStrings::DelimitedText() const {
  const int32_t n = Count();
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out += FDelimiter;
    const std::string s = Get(i);
    if (!NeedsQuotes(s, FDelimiter)) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Reads what DelimitedText writes, one character at a time. With a comma as delimiter, a,"b
// ""c""", gives three lines: a, then b "c", then an empty one for the text after the last comma.
// Delimiters inside quotes are ordinary characters, and a quote that is never closed runs to the
// end of Value.
void TStrings::SetDelimitedText(std::string_view Value) {
  std::vector<std::string> lines;
  if (!Value.empty()) {
    std::string cur;
    bool quoted = false;
    // A quote opens a quoted part only where an item starts (after blanks):
    // inside an item it is a character of the item (3/4" pipe).
    bool start = true;
    for (std::size_t i = 0; i < Value.size(); ++i) {
      const char c = Value[i];
      if (quoted) {
        if (c == '"') {
          // Two quotes in a row inside a quoted part stand for one; the extra step of i passes
          // over the second so that it does not close the part.
          if (i + 1 < Value.size() && Value[i + 1] == '"') {
            cur += '"';
            ++i;
          } else {
            quoted = false;
          }
        } else {
          cur += c;
        }
      } else if (c == '"' && start) {
        quoted = true;
        start = false;
      } else if (c == FDelimiter) {
        lines.push_back(std::move(cur));
        // A moved-from string has no specified content, so it is emptied before the next item is
        // collected.
        cur.clear();
        start = true;
      } else {
        cur += c;
        // Leading blanks keep the item open for a quote but are also part of it: two blanks before
        // "x" give a line of two blanks and x.
        start = start && (c == ' ' || c == '\t');
      }
    }
    // The last item has no delimiter after it and is added here. An empty Value skips all this and
    // gives no lines, where a lone delimiter gives two empty ones.
    lines.push_back(std::move(cur));
  }
  SetLines(std::move(lines));
}

// A missing name and a name with nothing after its '=' both give an empty string; IndexOfName
// tells them apart.
std::string TStrings::Values(std::string_view Name) const {
  const int32_t i = IndexOfName(Name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view Name, std::string_view Value) {
  const int32_t i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line(Name);
  line += '=';
  line += Value;
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

std::string TStrings::Names(int64_t Index) const {
  const std::string line = Get(Index);
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int64_t Index) const {
  const std::string line = Get(Index);
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// As Values: an empty value deletes the line; otherwise the line becomes
// its name (empty for a line without '=') and the value.
void TStrings::SetValueFromIndex(int64_t Index, std::string_view Value) {
  if (Value.empty()) {
    Delete(Index);
    return;
  }
  Put(Index, Names(Index) + "=" + std::string(Value));
}

// The rule that IndexOf and IndexOfName go by; a descendant that overrides it changes both
// searches.
int TStrings::CompareStrings(std::string_view A, std::string_view B) const { return CompareTextAscii(A, B); }

// ---------------------------------------------------------------------------
// TStringList::TItems

void TStringList::TItems::insert(std::size_t At, Item V) {
  // The unique_ptr owns the item while the pointer array may have to grow; if that raises, the
  // item is freed and not leaked. It is released only once the array holds it.
  auto item = std::make_unique<Item>(std::move(V));
  FPtrs.insert(FPtrs.begin() + static_cast<std::ptrdiff_t>(At), item.get());
  item.release();
}

// Frees the item only. The object it points to is left to the caller, as ownership is the list's
// matter.
void TStringList::TItems::erase(std::size_t At) {
  Item* item = FPtrs[At];
  FPtrs.erase(FPtrs.begin() + static_cast<std::ptrdiff_t>(At));
  delete item;
}

// To is the final index, counted after the removal: with a, b, c, d, moving 3 to 1 gives a, d, b,
// c. The erase leaves room for the insertion, so the array need not grow and the item cannot be
// lost halfway.
void TStringList::TItems::move(std::size_t From, std::size_t To) {
  Item* item = FPtrs[From];
  FPtrs.erase(FPtrs.begin() + static_cast<std::ptrdiff_t>(From));
  FPtrs.insert(FPtrs.begin() + static_cast<std::ptrdiff_t>(To), item);
}

// Order[k] is the old index of the item that goes to place k: {2, 0, 1} turns a, b, c into c, a,
// b. The new array is built aside and swapped in, so the items themselves stay where they are in
// memory.
void TStringList::TItems::permute(const std::vector<int32_t>& Order) {
  std::vector<Item*> next;
  next.reserve(Order.size());
  for (int32_t i : Order) next.push_back(FPtrs[static_cast<std::size_t>(i)]);
  FPtrs.swap(next);
}

void TStringList::TItems::clear() {
  for (Item* item : FPtrs) delete item;
  FPtrs.clear();
}

// ---------------------------------------------------------------------------
// TStringList

namespace {

// Objects owned by lists that are freed while another list's destructor
// runs on this thread wait here for the outermost one, so that lists
// owning lists owning lists are freed one after another instead of by
// recursion.
thread_local std::vector<std::pair<TObject*, uint64_t>>* tPendingFrees = nullptr;

}  // namespace

TStringList::~TStringList() {
  Unregister();
  // The handlers go first, so that nothing the owned objects do while they are freed can call them
  // on a dying list.
  FOnChange = nullptr;
  FOnChanging = nullptr;
  FOwnerOnChange = nullptr;
  TItems items;
  items.swap(FItems);
  if (!FOwnsObjects) return;
  // Here another list's destructor is already running on this thread. If list A owns list B, which
  // owns C, then B only hands C over and returns, and A's loop frees it, so the depth of calls
  // does not grow with the nesting.
  if (tPendingFrees != nullptr) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].Obj != nullptr) tPendingFrees->emplace_back(items[i].Obj, items[i].Birth);
    return;
  }
  std::vector<std::pair<TObject*, uint64_t>> pending;
  tPendingFrees = &pending;
  for (std::size_t i = 0; i < items.size(); ++i) FreeObject(this, items[i].Obj, items[i].Birth);
  while (!pending.empty()) {
    // The pair is copied out and popped before the call, because freeing the object may append to
    // pending and move its storage.
    const auto [obj, birth] = pending.back();
    pending.pop_back();
    FreeObject(this, obj, birth);
  }
  // pending is a local of this call, so the pointer must not outlive it; the next outermost
  // destructor sets up its own.
  tPendingFrees = nullptr;
}

// Leaves alone nil, the list itself (a list may hold itself as an object), an object that no
// longer lives under the recorded Birth, and one that OwnerMayFree refuses.
void TStringList::FreeObject(const TStringList* Owner, TObject* Obj, uint64_t Birth) {
  if (Obj != nullptr && Obj != Owner && TObject::LivesAs(Obj, Birth) && TObject::OwnerMayFree(Obj)) delete Obj;
}

// False means the handler freed the list, and the caller must return without touching a member.
// Inside an update the handler is not called at all, so a batch of changes sends no OnChanging.
bool TStringList::Changing() {
  if (UpdateCount() > 0 || !FOnChanging) return true;
  TNotify handler = FOnChanging;  // the handler may replace or free it
  handler(this);
  return TObject::IsLive(this);
}

// During an update the change is only noted, and SetUpdateState reports it once at the end.
// Otherwise the owner's handler runs before OnChange, each through a local copy, since a handler
// may replace itself. False means the list is gone.
bool TStringList::Changed() {
  if (UpdateCount() > 0) {
    FChangedWhileUpdating = true;
    return true;
  }
  if (FOwnerOnChange) {
    TNotify owner = FOwnerOnChange;
    owner(this);
    if (!TObject::IsLive(this)) return false;
  }
  if (!FOnChange) return true;
  TNotify handler = FOnChange;
  handler(this);
  return TObject::IsLive(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    FChangedWhileUpdating = false;
    return;
  }
  if (FChangedWhileUpdating) {
    // Cleared before the call, since the handler may free the list. An update in which nothing
    // changed sends nothing.
    FChangedWhileUpdating = false;
    Changed();
  }
}

void TStringList::CheckIndex(int64_t Index, bool AllowEnd) const {
  const int64_t limit = static_cast<int64_t>(FItems.size()) + (AllowEnd ? 1 : 0);
  if (Index < 0 || Index >= limit) IndexError(Index);
}

void TStringList::CheckUnsorted() const {
  if (FSorted) SortedOrder();
}

std::string TStringList::Get(int64_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].S;
}

TObject* TStringList::GetObject(int64_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Obj;
}

void TStringList::Put(int64_t Index, const std::string& S) {
  CheckUnsorted();
  CheckIndex(Index);
  if (!Changing()) return;
  // The checks are made twice: before Changing, so that a bad call sends no notification, and
  // after it, since the handler may have removed lines or sorted the list. The other changing
  // methods follow the same pattern.
  CheckUnsorted();
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

void TStringList::PutObject(int64_t Index, TObject* AObject) {
  CheckIndex(Index);
  if (!Changing()) return;
  CheckIndex(Index);
  Item& item = FItems[static_cast<std::size_t>(Index)];
  item.Obj = AObject;
  // The birth is stored along with the pointer so that FreeObject can later tell whether that same
  // object still lives. The object that was here before is replaced, not freed.
  item.Birth = TObject::BirthOf(AObject);
  Changed();
}

// Makes no checks: the caller has settled the index and called Changing. Callers must not touch
// members afterwards, as Changed may have freed the list.
void TStringList::InsertItem(int32_t Index, const std::string& S, TObject* AObject) {
  FItems.insert(static_cast<std::size_t>(Index), Item{S, AObject, TObject::BirthOf(AObject)});
  Changed();
}

void TStringList::Insert(int64_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int64_t Index, const std::string& S, TObject* AObject) {
  CheckUnsorted();
  CheckIndex(Index, true);
  if (!Changing()) return;
  CheckUnsorted();
  CheckIndex(Index, true);
  InsertItem(static_cast<int32_t>(Index), S, AObject);
}

// True means insert at Index; false means the duplicate is ignored and Index is the line already
// there. An unsorted list takes the line at its end without looking for duplicates, whatever
// FDuplicates says.
bool TStringList::AddPosition(std::string_view S, int32_t& Index) const {
  Index = Count();
  if (!FSorted || !Find(S, Index)) return true;
  if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  return FDuplicates == dupAccept;
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

// The place is taken before OnChanging, so that a duplicate the list
// refuses or ignores sends no notification, and again after it: the
// handler may have changed the lines or made the list sorted.  The line
// goes in with its object, one change: a handler that moves lines never
// sees it without its object or puts the object on another line.  A
// duplicate a sorted list ignores leaves its line as it was, object and
// all.
int32_t TStringList::AddObject(const std::string& S, TObject* AObject) {
  int32_t i;
  if (!AddPosition(S, i)) return i;
  if (!Changing()) return i;
  if (!AddPosition(S, i)) return i;
  InsertItem(i, S, AObject);
  return i;
}

bool TStringList::EraseItem(int32_t Index) {
  const Item& item = FItems[static_cast<std::size_t>(Index)];
  // The object and its birth are copied because the erase deletes the item they are read from. The
  // line is gone before the object is freed, so a destructor that looks at the list no longer
  // finds it.
  TObject* obj = item.Obj;
  const uint64_t birth = item.Birth;
  FItems.erase(static_cast<std::size_t>(Index));
  if (!FOwnsObjects || obj == nullptr) return true;
  FreeObject(this, obj, birth);
  return TObject::IsLive(this);
}

void TStringList::Delete(int64_t Index) {
  CheckIndex(Index);
  if (!Changing()) return;
  CheckIndex(Index);
  if (EraseItem(static_cast<int32_t>(Index))) Changed();
}

// The name and the value are copied first: the handler may change the
// strings they came from.  A name the handler removed has nothing left to
// delete; one it removed before a value is set is added again.
void TStringList::SetValues(std::string_view Name, std::string_view Value) {
  const std::string name(Name);
  const bool remove = Value.empty();
  const std::string line = remove ? std::string() : name + "=" + std::string(Value);
  int32_t i = IndexOfName(name);
  if (remove && i < 0) return;
  if (!remove) {
    // A line that exists would be changed in place, which a sorted list refuses; a new one has to
    // pass the duplicate rule. Both are settled before any notification.
    if (i >= 0)
      CheckUnsorted();
    else if (!AddPosition(line, i))
      return;
  }
  if (!Changing()) return;
  // Searched again, since the handler may have moved, added or removed lines and the earlier index
  // may be stale.
  i = IndexOfName(name);
  if (remove) {
    if (i >= 0 && EraseItem(i)) Changed();
    return;
  }
  if (i < 0) {
    if (AddPosition(line, i)) InsertItem(i, line, nullptr);
    return;
  }
  CheckUnsorted();
  FItems[static_cast<std::size_t>(i)].S = line;
  Changed();
}

// The name is the one line Index has when the value is set, after
// OnChanging.
void TStringList::SetValueFromIndex(int64_t Index, std::string_view Value) {
  if (Value.empty()) {
    Delete(Index);
    return;
  }
  // Copied because the handler may change the string that Value points into.
  const std::string value(Value);
  CheckIndex(Index);
  CheckUnsorted();
  if (!Changing()) return;
  CheckIndex(Index);
  CheckUnsorted();
  std::string& line = FItems[static_cast<std::size_t>(Index)].S;
  const std::size_t eq = line.find('=');
  line = (eq == std::string::npos ? std::string() : line.substr(0, eq)) + "=" + value;
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  if (!Changing()) return;
  TItems items;
  // The list is already empty while the owned objects are freed, so their destructors never meet a
  // half-cleared list.
  items.swap(FItems);
  if (FOwnsObjects)
    for (std::size_t i = 0; i < items.size(); ++i) FreeObject(this, items[i].Obj, items[i].Birth);
  if (!TObject::IsLive(this)) return;  // an owned object may have freed the list
  Changed();
}

void TStringList::Exchange(int64_t Index1, int64_t Index2) {
  CheckUnsorted();
  CheckIndex(Index1);
  CheckIndex(Index2);
  if (!Changing()) return;
  CheckUnsorted();
  CheckIndex(Index1);
  CheckIndex(Index2);
  FItems.swap_items(static_cast<std::size_t>(Index1), static_cast<std::size_t>(Index2));
  Changed();
}

void TStringList::Move(int64_t CurIndex, int64_t NewIndex) {
  CheckUnsorted();
  CheckIndex(CurIndex);
  // NewIndex must be an existing line and is where the line ends up. The range is checked before
  // the two are compared, so moving 9 to 9 in a list of three raises, where the base method
  // returns quietly.
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  if (!Changing()) return;
  CheckUnsorted();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  FItems.move(static_cast<std::size_t>(CurIndex), static_cast<std::size_t>(NewIndex));
  Changed();
}

int TStringList::CompareStrings(std::string_view A, std::string_view B) const {
  if (FCaseSensitive) {
    const int c = A.compare(B);  // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return CompareTextAscii(A, B);
}

// Binary search; the lines must already be in the order CompareStrings gives. Index is the match
// or else the place to insert. In a, c, c, e, looking for d ends with Index 3 and false; looking
// for c under dupAccept ends at 1, the first of the equal lines. An empty list gives 0 and false.
bool TStringList::Find(std::string_view S, int32_t& Index) const {
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    // Written this way, the sum cannot overflow as lo + hi could.
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(FItems[static_cast<std::size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already at mid - 1 this ends the loop on the match just found. Only dupAccept
        // goes on to the left for the first of several equal lines.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int32_t TStringList::IndexOf(std::string_view S) const {
  if (FSorted) {
    int32_t i;
    return Find(S, i) ? i : -1;
  }
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (CompareStrings(FItems[i].S, S) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Scans from the start even in a sorted list, because lines are ordered as a whole and not by
// name: "a-b=1" comes before "a=1", as '-' is below '='.
int32_t TStringList::IndexOfName(std::string_view Name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const std::string_view line = FItems[i].S;
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && CompareStrings(line.substr(0, eq), Name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

namespace {

// Merge sort of the index permutation 0..N-1: bounded accesses whatever the
// comparison answers, and nothing moves until the caller applies it.
std::vector<int32_t> SortedOrder(std::size_t N, const std::function<int(int32_t, int32_t)>& Compare) {
  std::vector<int32_t> order(N), tmp(N);
  for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<int32_t>(i);
  for (std::size_t width = 1; width < N; width *= 2) {
    for (std::size_t lo = 0; lo < N; lo += 2 * width) {
      // The clamps to N cover a last run that is short or has no partner.
      const std::size_t mid = std::min(lo + width, N), hi = std::min(lo + 2 * width, N);
      // The right run is taken only when it compares strictly lower, so equal lines keep their
      // order and the sort is stable.
      std::size_t a = lo, b = mid, k = lo;
      while (a < mid && b < hi) tmp[k++] = Compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) tmp[k++] = order[a++];
      while (b < hi) tmp[k++] = order[b++];
    }
    order.swap(tmp);
  }
  return order;
}

}  // namespace

void TStringList::ApplyOrder(const std::vector<int32_t>& Order) {
  // A compare function may have added or removed lines, and the indices in Order would then no
  // longer fit the items.
  if (FItems.size() != Order.size()) throw EStringListError("The list changed while it was sorted");
  FItems.permute(Order);
}

void TStringList::Sort() {
  if (!Changing()) return;
  SortLines();
  Changed();
}

// Sends no notification; its callers put Changing and Changed around it.
void TStringList::SortLines() {
  if (FItems.size() > 1)
    ApplyOrder(SortedOrder(FItems.size(), [this](int32_t a, int32_t b) {
      return CompareStrings(FItems[static_cast<std::size_t>(a)].S, FItems[static_cast<std::size_t>(b)].S);
    }));
}

// A sorted list keeps its own order: sorting it by another is left undone,
// as is the order of a compare function that made the list sorted.
void TStringList::CustomSort(const TCompare& Compare) {
  if (FSorted || !Changing()) return;
  bool alive = true;
  const std::vector<int32_t> order = SortedOrder(FItems.size(), [&](int32_t a, int32_t b) {
    // Once the list is freed the compare function is not called again. The sort runs to its end on
    // its own arrays, with every remaining pair answered as equal.
    if (!alive) return 0;
    const int r = Compare(*this, a, b);
    alive = TObject::IsLive(this);
    return r;
  });
  if (!alive) return;  // the compare function freed the list
  if (!FSorted) ApplyOrder(order);
  Changed();
}

// Sorted from the sort on: a line the change handler adds then goes to its
// place, and a handler that sets Sorted again has the last word.  A sort
// OnChanging refuses (by raising) leaves the list as it was.
void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (!Value) {
    // Only the flag drops: the lines keep their places and no handler is called. Turning sorting
    // on does not remove duplicates already in the list.
    FSorted = false;
    return;
  }
  if (!Changing()) return;
  SortLines();
  FSorted = true;
  Changed();
}

// The same for a sorted list's new rule of comparison.
void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  if (!FSorted) {
    FCaseSensitive = Value;
    return;
  }
  if (!Changing()) return;
  // Set before the sort because CompareStrings reads it; the lines must be put in the order that
  // Find will then search by.
  FCaseSensitive = Value;
  SortLines();
  Changed();
}

// Replaces the content as one change, with one OnChanging and one OnChange, where the base version
// clears and adds line by line.
void TStringList::SetLines(std::vector<std::string> Lines) {
  if (!Changing()) return;
  TItems old;
  old.swap(FItems);
  if (FOwnsObjects)
    for (std::size_t i = 0; i < old.size(); ++i) FreeObject(this, old[i].Obj, old[i].Birth);
  if (!TObject::IsLive(this)) return;
  if (FSorted) {
    // Sorted lists keep their rules (order, duplicates) for every line.
    FItems.reserve(Lines.size());
    for (std::string& s : Lines) {
      int32_t i;
      // Find searches the lines placed so far and sets i in either case. Under dupIgnore, b, a, b
      // ends as a, b.
      if (Find(s, i)) {
        if (FDuplicates == dupIgnore) continue;
        if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
      }
      FItems.insert(static_cast<std::size_t>(i), Item{std::move(s), nullptr, 0});
    }
  } else {
    FItems.reserve(Lines.size());
    for (std::string& s : Lines) FItems.push_back(Item{std::move(s), nullptr, 0});
  }
  Changed();
}

TStrings& TLiveList::Get() const {
  // Raising here stops code that is still adding lines before it can reach the freed list.
  if (!Alive()) throw EListError("The list was freed while lines were added to it");
  return *FList;
}

}  // namespace vantrel
