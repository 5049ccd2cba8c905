// The environment unit's two classes, both over Pointer: TFindClass (a
// folder search with the lstat details of each entry) and TBinaryFileClass
// (the buffered byte file of rtl/binary_file.h).
#include "units/environment_unit_classes.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>

#include "rtl/binary_file.h"
#include "rtl/file_search.h"

namespace vantrel {

namespace {

// A search whose record is its own (never in the run's handle table).
class TFindClass : public TObject {
  VANTREL_RTL_CLASS(TFindClass, TObject)
 public:
  explicit TFindClass(uint16_t SearchType) : FSearchType(SearchType) {}

  void Find(std::string_view Path, std::string_view Pattern) {
    // The record is reused, so a search still open in it is closed before FindFirst overwrites it.
    if (FActive) FindClose(FRec);
    FPath = std::string(Path);
    std::string pattern = FPath;
    pattern.append(Pattern);
    FErr = FindFirst(pattern, FSearchType, FRec);
    // After a failed FindFirst the object counts as inactive, so Next does nothing and a later
    // Find skips FindClose.
    FActive = FErr == 0;
  }
  void Next() {
    // At the end of the list FErr turns nonzero but FActive stays true. A loop over the entries
    // must therefore test Found, not Active.
    if (FActive) FErr = FindNext(FRec);
  }
  bool Active() const { return FActive; }
  bool Found() const { return FActive && FErr == 0; }
  std::string FileName() const { return Found() ? FRec.Name : std::string(); }
  // The value -1 marks "no entry", here and in Size; Attributes gives 0 instead because a word has
  // no negative value.
  int64_t Timestamp() const { return Found() ? int64_t{FRec.Time} : -1; }
  int64_t Size() const { return Found() ? FRec.Size : -1; }
  uint16_t Attributes() const { return Found() ? static_cast<uint16_t>(FRec.Attr) : 0; }
  // Bit 16 of the attributes marks a directory.
  bool IsDirectory() const { return Found() && (FRec.Attr & 16) != 0; }
  // The entry itself (FPath + name, links not followed); False / 0 when
  // there is no entry or lstat fails.
  bool Lstat(struct stat& St) const {
    if (!Found()) return false;
    const std::string full = FPath + FRec.Name;
    return ::lstat(full.c_str(), &St) == 0;
  }

 private:
  std::string FPath;
  SearchRecord FRec;
  uint16_t FSearchType;
  bool FActive = false;
  int32_t FErr = 0;
};

// Runs Pick on the lstat record of the current entry, or returns T's zero value when there is
// none. A script can't tell the two apart by value: a UserID of 0 is either root or a failed
// lookup.
template <class T>
T LstatField(TFindClass& F, T (*Pick)(const struct stat&)) {
  struct stat st {};
  return F.Lstat(st) ? Pick(st) : T{};
}
bool FindIsLink(TFindClass& F) {
  return LstatField<bool>(F, [](const struct stat& s) { return S_ISLNK(s.st_mode); });
}
uint32_t FindUid(TFindClass& F) {
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_uid); });
}
uint32_t FindGid(TFindClass& F) {
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_gid); });
}
uint32_t FindAtime(TFindClass& F) {
  // Seconds since 1970 cut to 32 unsigned bits, here and in the two functions below; times from
  // 2106 on wrap round to small numbers.
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_atime); });
}
uint32_t FindMtime(TFindClass& F) {
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_mtime); });
}
uint32_t FindCtime(TFindClass& F) {
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_ctime); });
}
uint32_t FindMode(TFindClass& F) {
  // The whole st_mode, file type bits included: a regular file with permissions 0644 gives octal
  // 100644, which is 33188.
  return LstatField<uint32_t>(F, [](const struct stat& s) { return static_cast<uint32_t>(s.st_mode); });
}

// Slot 0 of the parameters holds the object's handle, so the script's own arguments start at 1.
void FindInit(PParamArray P) { InitHandle(P, new TFindClass(native::Arg<uint16_t>(P, 1))); }
void ObjectFree(PParamArray P) { FreeHandle(P); }

void BinaryInit(PParamArray P) { InitHandle(P, new TBinaryFile); }
// Free closes the file first, so that a write that fails at the last
// flush raises as it does from CloseBinaryFile; the object goes either way.
void BinaryFree(PParamArray P) {
  TObject* o = HandleAt(P[0]);
  // IsLive has to come before the cast, since dynamic_cast on a destroyed object is undefined. A
  // live object of another class gives null and goes straight to FreeHandle.
  auto* f = o != nullptr && TObject::IsLive(o) ? dynamic_cast<TBinaryFile*>(o) : nullptr;
  std::exception_ptr failed;
  if (f != nullptr) {
    try {
      f->CloseBinaryFile();
    } catch (...) {
      // The exception is kept rather than passed on at once, because leaving here would skip
      // FreeHandle and keep the object alive.
      failed = std::current_exception();
    }
  }
  FreeHandle(P);
  if (failed) std::rethrow_exception(failed);
}

// V is read as a pointer: the data of a string or dynamic array, or a
// Pointer variable's value.
void* PointerAt(void* Slot) {
  void* p = nullptr;
  // Copying the bytes makes no demand on the alignment or declared type of the slot.
  std::memcpy(&p, Slot, sizeof p);
  return p;
}

// BlockRead(Var V; Num:Word; Var NumRead:Word):Boolean
void BinaryBlockRead(PParamArray P, void* R) {
  TBinaryFile* f = SelfOf<TBinaryFile>(P);
  // Starts from the script's own NumRead, so that if BlockRead leaves the count untouched, the
  // write-back below stores the old value again.
  uint16_t got = native::Arg<uint16_t>(P, 3);
  const bool ok = f->BlockRead(PointerAt(P[1]), native::Arg<uint16_t>(P, 2), got);
  native::Put<uint16_t>(P[3], got);
  native::PutBoolean(R, ok);
}
// BlockWrite(Var V; Num:Word):Boolean
void BinaryBlockWrite(PParamArray P, void* R) {
  TBinaryFile* f = SelfOf<TBinaryFile>(P);
  native::PutBoolean(R, f->BlockWrite(PointerAt(P[1]), native::Arg<uint16_t>(P, 2)));
}
bool BinaryOpen(TBinaryFile& F, std::string_view Name, uint16_t Mode) { return F.OpenBinaryFile(Name, Mode); }

}  // namespace

// Builds the rows in the order of the chain. Init and Free are bound directly because they work on
// the handle slot itself; the others go through the Proc and Func templates, which take a method
// or a free function with the object as its first parameter. A nullptr in the setter place makes a
// property read-only.
TUnitRows TFindClassDeclarations() {
  TDeclarationList d("TFindClass");
  d.Class("Pointer")
      .Proc("TFindClass.Init(SearchType:Word)", &FindInit)
      .Proc("TFindClass.Find(Path,Pattern:String)", &Proc<&TFindClass::Find>)
      .Proc("TFindClass.Next", &Proc<&TFindClass::Next>)
      .Property("Active", "boolean", &Func<&TFindClass::Active>, nullptr)
      .Property("Found", "boolean", &Func<&TFindClass::Found>, nullptr)
      .Property("Filename", "string", &Func<&TFindClass::FileName>, nullptr)
      .Property("Timestamp", "int64", &Func<&TFindClass::Timestamp>, nullptr)
      .Property("Size", "int64", &Func<&TFindClass::Size>, nullptr)
      .Property("Attributes", "word", &Func<&TFindClass::Attributes>, nullptr)
      .Property("IsDirectory", "boolean", &Func<&TFindClass::IsDirectory>, nullptr)
      .Property("IsSymbolicLink", "boolean", &Func<&FindIsLink>, nullptr)
      .Property("UserID", "longword", &Func<&FindUid>, nullptr)
      .Property("GroupID", "longword", &Func<&FindGid>, nullptr)
      .Property("Atime", "longword", &Func<&FindAtime>, nullptr)
      .Property("Mtime", "longword", &Func<&FindMtime>, nullptr)
      .Property("Ctime", "longword", &Func<&FindCtime>, nullptr)
      .Property("FMode", "longword", &Func<&FindMode>, nullptr)
      .Proc("TFindClass.Free", &ObjectFree);
  return d.Take();
}

// BlockRead and BlockWrite are bound directly because their V parameter has no type and must be
// read as a raw pointer from its slot. BufferSize is the one property here with a setter.
TUnitRows TBinaryFileClassDeclarations() {
  TDeclarationList d("TBinaryFileClass");
  d.Class("Pointer")
      .Proc("TBinaryFileClass.Init", &BinaryInit)
      .Func("TBinaryFileClass.OpenBinaryFile(FName:String; FMode:Word):Boolean", &Func<&BinaryOpen>)
      .Func("TBinaryFileClass.BlockRead(Var V; Num:Word; Var NumRead:Word):Boolean", &BinaryBlockRead)
      .Func("TBinaryFileClass.BlockWrite(Var V; Num:Word):Boolean", &BinaryBlockWrite)
      .Func("TBinaryFileClass.SeekBinaryFile(FP:Longword):Boolean", &Func<&TBinaryFile::SeekBinaryFile>)
      .Func("TBinaryFileClass.CloseBinaryFile:Boolean", &Func<&TBinaryFile::CloseBinaryFile>)
      .Func("TBinaryFileClass.BinaryFileSize:LongWord", &Func<&TBinaryFile::BinaryFileSize>)
      .Property("BufferSize", "word", &Func<&TBinaryFile::BufferSize>, &Proc<&TBinaryFile::SetBufferSize>)
      .Property("Position", "longword", &Func<&TBinaryFile::Position>, nullptr)
      .Proc("TBinaryFileClass.Free", &BinaryFree);
  return d.Take();
}

}  // namespace vantrel
