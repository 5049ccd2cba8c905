/*
 * Keeps strings and their hashes in two parallel lists, where index i in one must describe index i
 * in the other. Text is folded before it is stored or looked up; the hash list then proposes a
 * candidate and a text comparison confirms it. Add lets the hash list choose the position and
 * brings the string to it, while moves and swaps are applied to both lists. Sorting and import
 * clear the list and add each string again, so the duplicates policy applies there too.
 */
#include "engine/base/string_list.h"

namespace vantrel {

namespace {

// Sets a list's duplicates policy for the duration of a scope.
class TDuplicatesGuard {
 public:
  TDuplicatesGuard(TDuplicates& field, TDuplicates value) : field_(field), old_(field) { field_ = value; }
  ~TDuplicatesGuard() { field_ = old_; }
  TDuplicatesGuard(const TDuplicatesGuard&) = delete;
  TDuplicatesGuard& operator=(const TDuplicatesGuard&) = delete;

 private:
  TDuplicates& field_;
  TDuplicates old_;
};

}  // namespace

TZaroStringList::TZaroStringList(std::string InvalidValue, TDuplicates ADuplicates, bool ACaseSensitive, bool ASort)
    : Base(std::move(InvalidValue), ADuplicates, false),
      FHashList(0, dupAccept, ASort),
      FCaseSensitive(ACaseSensitive) {
  SetSorted(ASort);
}

void TZaroStringList::FoldInto(std::string_view Item, std::string& Out) const {
  Out.assign(Item.data(), Item.size());
  if (!FCaseSensitive)
    for (char& c : Out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
}

std::string TZaroStringList::CaseSens(std::string_view Item) const {
  std::string r;
  FoldInto(Item, r);
  return r;
}

void TZaroStringList::SetSorted(bool Sort, bool DoUpdate) {
  if (Sort && DoUpdate && !FHashList.GetSorted() && Count() > 0) {
    TTArray old = ExportToArray();
    Clear();
    FHashList.SetSorted(true, false);
    try {
      for (const std::string& s : old) Add(s);
    } catch (...) {
      Clear();
      FHashList.SetSorted(false, false);
      // The rollback accepts duplicates, so strings that already repeated in the old list are not
      // refused a second time.
      TDuplicatesGuard guard(FDuplicates, dupAccept);
      for (const std::string& s : old) Add(s);
      throw;
    }
  } else {
    FHashList.SetSorted(Sort, false);
  }
  Base::SetSorted(Sort, false);
  // The base flag stays false because order follows the hashes, not the text; GetSorted answers
  // from the hash list.
  FSorted = false;
}

void TZaroStringList::SetItem(int32_t Index, const std::string& Item) {
  if (Index < 0 || Index >= Count()) {
    Base::SetItem(Index, Item);  // raises the invalid-index error
    return;
  }
  // Checked before Delete, since a refusal after it would lose the old string. The string at Index
  // itself does not count, so rewriting the same text passes.
  if (FDuplicates != dupAccept) {
    std::string folded;
    FoldInto(Item, folded);
    if (HeldElsewhere(folded, Index)) {
      if (FDuplicates == dupError) list_detail::RaiseDuplicate(Item);
      return;
    }
  }
  Delete(Index);
  Insert(Item, Index);
}

void TZaroStringList::Clear() {
  Base::Clear();
  FHashList.Clear();
}

int32_t TZaroStringList::Add(const std::string& Item) {
  std::string folded;
  FoldInto(Item, folded);
  uint32_t hash = ZaroHash(folded);
  if (FDuplicates != dupAccept && IndexOfFolded(folded, hash, 0, Count() - 1) >= 0) {
    if (FDuplicates == dupError) list_detail::RaiseDuplicate(Item);
    return -1;
  }
  // The hash goes in first because its place decides the string's: with sorted hashes 10 and 30,
  // hash 20 gets p = 1, and the string must follow to 1.
  int32_t p = FHashList.Add(hash);
  try {
    TDuplicatesGuard guard(FDuplicates, dupAccept);
    int32_t at = Base::Add(folded);
    // The base version is named because the override would also move the hash, which is already at
    // p.
    Base::MoveItem(at, p);
  } catch (...) {
    FHashList.Delete(p);
    throw;
  }
  return p;
}

std::string TZaroStringList::Delete(int32_t Index) {
  std::string r = Base::Delete(Index);
  FHashList.Delete(FHashList.Count() - 1);
  return r;
}

void TZaroStringList::MoveItem(int32_t AFrom, int32_t ATo) {
  FHashList.MoveItem(AFrom, ATo);
  Base::MoveItem(AFrom, ATo);
}

void TZaroStringList::SwapItem(int32_t AFrom, int32_t ATo) {
  FHashList.SwapItem(AFrom, ATo);
  Base::SwapItem(AFrom, ATo);
}

int32_t TZaroStringList::IndexOfFolded(const std::string& Folded, uint32_t Hash, int32_t Lo, int32_t Hi) const {
  if (Lo < 0 || Lo > Hi || Hi >= Count()) return -1;
  for (;;) {
    int32_t r = FHashList.IndexOf(Hash, Lo, Hi);
    if (r < 0 || FItems[static_cast<std::size_t>(r)] == Folded) return r;
    // Another string with the same hash: go on behind it.
    Lo = r + 1;
    if (Lo > Hi) return -1;
  }
}

int32_t TZaroStringList::IndexOf(const std::string& Item, int32_t Lo, int32_t Hi) const {
  if (Lo < 0 || Lo > Hi || Hi >= Count()) return -1;
  std::string folded;
  FoldInto(Item, folded);
  return IndexOfFolded(folded, ZaroHash(folded), Lo, Hi);
}

bool TZaroStringList::HeldElsewhere(const std::string& Folded, int32_t Except) const {
  uint32_t hash = ZaroHash(Folded);
  int32_t hi = Count() - 1;
  // The first match may be Except itself, so the search goes on behind it.
  for (int32_t i = IndexOfFolded(Folded, hash, 0, hi); i >= 0; i = IndexOfFolded(Folded, hash, i + 1, hi))
    if (i != Except) return true;
  return false;
}

void TZaroStringList::ImportFromArray(TTArray Arr) {
  Clear();
  for (const std::string& s : Arr) Add(s);
}

std::string TZaroStringList::Implode(std::string_view ASep) const {
  if (FItems.empty()) return std::string();
  // Strings of 2, 3 and 4 bytes with a 2-byte separator need 2 * 2 + 9 = 13; the empty return
  // above keeps size() - 1 from wrapping.
  std::size_t len = ASep.size() * (FItems.size() - 1);
  for (const std::string& s : FItems) len += s.size();
  std::string r;
  r.reserve(len);
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) r.append(ASep);
    r.append(FItems[i]);
  }
  return r;
}

}  // namespace vantrel
