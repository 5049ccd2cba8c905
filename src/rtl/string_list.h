// String lists: the abstract TStrings (text, values, delimited text, files
// and streams, all built on a few storage methods) and TStringList (lines
// with objects, sorting, duplicates, case, owned objects, notifications).
//
// Lines are byte strings.  The case-insensitive comparison folds ASCII
// letters only and compares bytes unsigned, never through the locale.
//
// Line breaks: Text puts the list's line break after every line (LF for a
// new list; TStringList users switch to CR LF with SetLineBreakStyle), and
// SaveToFile switches the list to CR LF for good.  Reading text accepts LF,
// CR LF and CR alike; LoadFromFile and LoadFromStream leave out a UTF-8
// byte order mark that starts the text.
//
// DelimitedText: the getter writes a line as it is unless it is empty or
// contains the delimiter, a double quote or a character up to blank; such a
// line is written in double quotes with every inner quote doubled.  The
// setter splits at delimiters outside quotes, keeps blanks, and reads ""
// inside quotes as one quote.  So setting what the getter gave restores
// the lines.
//
// Change notifications: OnChanging runs before and OnChange after every
// change while no update (BeginUpdate) is open; EndUpdate back at level 0
// sends the OnChange that waited.  Each change is made in one step between
// the two (AddObject puts the line in with its object, Values finds its
// line when it changes it).  A handler may free the list, and so may an
// owned object freed by Delete, Clear or Assign (lists owning each other):
// every method checks after each that the list is still alive and then
// ends without touching it.  One that changes the list is allowed: what a
// change checks (indices, a sorted list's order and duplicates, the place
// of an added line, the line of a name) is checked again after OnChanging,
// so the change lands where the list now wants it or gets the list's own
// error.  Sorting compares through an index permutation and moves the
// lines only at the end, so a compare function that raises leaves every
// line in place, and one that changes the list gets the list's own index
// errors.
//
// A native that fills a script's list (TLiveList) holds the list by its
// birth number: once a handler has freed it, the lines left raise
// EListError instead of reaching the freed list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/component.h"
#include "rtl/line_break_style.h"

namespace vantrel {

class TStream;

class TStrings : public TPersistent {
  VANTREL_RTL_CLASS(TStrings, TPersistent)
 public:
  // Storage: the bare list raises EAbstractError "Abstract method called".
  virtual int32_t Count() const;
  virtual std::string Get(int64_t Index) const;
  virtual void Put(int64_t Index, const std::string& S);
  virtual TObject* GetObject(int64_t Index) const;
  virtual void PutObject(int64_t Index, TObject* AObject);
  virtual void Insert(int64_t Index, const std::string& S);
  virtual void Delete(int64_t Index);
  virtual void Clear();

  virtual int32_t Add(const std::string& S);
  virtual int32_t AddObject(const std::string& S, TObject* AObject);
  void Append(const std::string& S) { Add(S); }
  void AddStrings(const TStrings& TheStrings);
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }
  bool Equals(const TObject* Obj) const override;
  bool EqualsStrings(const TStrings& TheStrings) const;
  virtual void Exchange(int64_t Index1, int64_t Index2);
  virtual int32_t IndexOf(std::string_view S) const;
  virtual int32_t IndexOfName(std::string_view Name) const;
  int32_t IndexOfObject(const TObject* AObject) const;
  virtual void InsertObject(int64_t Index, const std::string& S, TObject* AObject);
  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  virtual void Move(int64_t CurIndex, int64_t NewIndex);
  void SaveToFile(const std::string& FileName);
  void SaveToStream(TStream& Stream) const;

  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char C) { FDelimiter = C; }
  TTextLineBreakStyle LineBreakStyle() const { return FLineBreakStyle; }
  void SetLineBreakStyle(TTextLineBreakStyle S) { FLineBreakStyle = S; }
  const char* LineBreak() const;

  std::string Text() const;
  // Replaces the lines with Value split at LF, CR LF or CR.
  virtual void SetText(std::string_view Value);
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view Value);
  std::string Values(std::string_view Name) const;
  virtual void SetValues(std::string_view Name, std::string_view Value);
  std::string Names(int64_t Index) const;
  std::string ValueFromIndex(int64_t Index) const;
  virtual void SetValueFromIndex(int64_t Index, std::string_view Value);

  // The list's comparison (case ignored unless a class says otherwise).
  virtual int CompareStrings(std::string_view A, std::string_view B) const;

 protected:
  // Replaces every line at once (one change for the notifications).
  virtual void SetLines(std::vector<std::string> Lines);
  virtual void SetUpdateState(bool Updating) { (void)Updating; }
  [[noreturn]] static void IndexError(int64_t Index);

 private:
  char FDelimiter = ',';
  TTextLineBreakStyle FLineBreakStyle = tlbsLF;
  int32_t FUpdateCount = 0;
};

class TStringList : public TStrings {
  VANTREL_RTL_CLASS(TStringList, TStrings)
 public:
  // The duplicates policy of a sorted list (a class member: the engine has
  // a TDuplicates of its own).
  enum TDuplicates : int { dupIgnore = 0, dupAccept = 1, dupError = 2 };
  using TNotify = std::function<void(TObject* Sender)>;
  // Negative, zero or positive for Index1 before, equal to or after Index2.
  using TCompare = std::function<int(TStringList& List, int32_t Index1, int32_t Index2)>;

  TStringList() = default;
  ~TStringList() override;

  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  std::string Get(int64_t Index) const override;
  void Put(int64_t Index, const std::string& S) override;
  TObject* GetObject(int64_t Index) const override;
  void PutObject(int64_t Index, TObject* AObject) override;
  void Insert(int64_t Index, const std::string& S) override;
  void InsertObject(int64_t Index, const std::string& S, TObject* AObject) override;
  int32_t AddObject(const std::string& S, TObject* AObject) override;
  void Delete(int64_t Index) override;
  void Clear() override;
  int32_t Add(const std::string& S) override;
  // The line named Name (found when the change is made, after OnChanging)
  // gets Value; an empty Value deletes it, a missing name is added.
  void SetValues(std::string_view Name, std::string_view Value) override;
  void SetValueFromIndex(int64_t Index, std::string_view Value) override;
  void Exchange(int64_t Index1, int64_t Index2) override;
  void Move(int64_t CurIndex, int64_t NewIndex) override;
  int32_t IndexOf(std::string_view S) const override;
  int32_t IndexOfName(std::string_view Name) const override;
  // Binary search of a sorted list: True and the index when found, else
  // False and the index where S would go.
  bool Find(std::string_view S, int32_t& Index) const;
  void Sort();
  void CustomSort(const TCompare& Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates D) { FDuplicates = D; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  const TNotify& OnChange() const { return FOnChange; }
  const TNotify& OnChanging() const { return FOnChanging; }
  void SetOnChange(TNotify Handler) { FOnChange = std::move(Handler); }
  void SetOnChanging(TNotify Handler) { FOnChanging = std::move(Handler); }
  // The change handler of the object that owns the list (a DBF data set
  // reopens its index files through it).  It runs on every change before
  // OnChange, under the same update rules; OnChange stays the user's own, so
  // setting it (to a handler or to nil) never silences the owner.
  void SetOwnerOnChange(TNotify Handler) { FOwnerOnChange = std::move(Handler); }

  int CompareStrings(std::string_view A, std::string_view B) const override;

 protected:
  void SetLines(std::vector<std::string> Lines) override;
  void SetUpdateState(bool Updating) override;

 private:
  struct Item {
    std::string S;
    TObject* Obj = nullptr;
    // Obj's birth number when it was put on the line (0: no live object):
    // an owning list frees only that object, never a later one made at the
    // address of an object freed behind its back.
    uint64_t Birth = 0;
  };
  // The lines, each allocated on its own so that inserting and deleting
  // move only pointers (a sorted list of many lines inserts in the middle).
  class TItems {
   public:
    TItems() = default;
    ~TItems() { clear(); }
    TItems(const TItems&) = delete;
    TItems& operator=(const TItems&) = delete;
    std::size_t size() const { return FPtrs.size(); }
    bool empty() const { return FPtrs.empty(); }
    Item& operator[](std::size_t I) { return *FPtrs[I]; }
    const Item& operator[](std::size_t I) const { return *FPtrs[I]; }
    void reserve(std::size_t N) { FPtrs.reserve(N); }
    void insert(std::size_t At, Item V);
    void push_back(Item V) { insert(FPtrs.size(), std::move(V)); }
    void erase(std::size_t At);
    void swap(TItems& Other) { FPtrs.swap(Other.FPtrs); }
    void swap_items(std::size_t A, std::size_t B) { std::swap(FPtrs[A], FPtrs[B]); }
    void move(std::size_t From, std::size_t To);
    // Reorders the lines: line I becomes the old line Order[I].
    void permute(const std::vector<int32_t>& Order);
    void clear();

   private:
    std::vector<Item*> FPtrs;
  };
  // The handlers; false when a handler freed the list (return at once).
  bool Changing();
  bool Changed();
  void CheckIndex(int64_t Index, bool AllowEnd = false) const;
  void CheckUnsorted() const;
  // Puts the line in at Index (after OnChanging) and sends OnChange.
  void InsertItem(int32_t Index, const std::string& S, TObject* AObject);
  // Takes line Index out and frees its object when the list owns it;
  // false when freeing that object freed the list (two lists owning each
  // other): the caller then returns without touching it.
  bool EraseItem(int32_t Index);
  // Where Add puts S: the end of an unsorted list, S's place in a sorted
  // one.  False for a duplicate that a sorted list ignores (Index is the
  // line found); raises for one it refuses.
  bool AddPosition(std::string_view S, int32_t& Index) const;
  // Frees Obj when the object born as Birth still lives there and is not
  // Owner itself.  Static: freeing one object may free the list that owned
  // it (two lists owning each other), whose loop then goes on without it.
  static void FreeObject(const TStringList* Owner, TObject* Obj, uint64_t Birth);
  void ApplyOrder(const std::vector<int32_t>& Order);
  // The lines in the list's order, without the change handlers.
  void SortLines();

  TItems FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  bool FChangedWhileUpdating = false;
  TDuplicates FDuplicates = dupIgnore;
  TNotify FOnChange;
  TNotify FOnChanging;
  TNotify FOwnerOnChange;
};

// A script's list that a native fills line by line: every change runs the
// list's handlers, script code that may free the list.  Get gives the list
// while the one held at the start lives, and raises EListError once it is
// gone, so that the native stops with the lines not yet added.  A native
// works on its own copy of whatever a handler could change (its input, a
// search's positions) and takes the list back with Get after each change.
class TLiveList {
 public:
  explicit TLiveList(TStrings& List) : FList(&List), FBirth(TObject::BirthOf(&List)) {}
  bool Alive() const { return TObject::LivesAs(FList, FBirth); }
  TStrings& Get() const;

 private:
  TStrings* FList;
  uint64_t FBirth;
};

}  // namespace vantrel
