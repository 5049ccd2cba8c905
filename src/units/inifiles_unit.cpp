// The unit inifiles: TIniFile over TKQIniFile, the host object that owns an
// INI document (rtl/ini_document.h).
#include <exception>

#include "rtl/ini_document.h"
#include "rtl/string_list.h"
#include "units/class_binding.h"
#include "units/inifiles_unit.h"

namespace vantrel {

// The script's TIniFile object: the INI document it owns.
class TKQIniFile : public TObject {
  VANTREL_RTL_CLASS(TKQIniFile, TObject)
 public:
  explicit TKQIniFile(std::string FileName) : INIFILE1(std::move(FileName)) {}
  // Held by value, so the document is destroyed together with the object. That is why IniFree has
  // to write pending changes before its delete.
  TIniDocument INIFILE1;
};

namespace {

// P[1] is the file name, copied into a string for the new object. The object is built before
// InitHandle is called, so if the constructor throws, the script's variable has not been touched.
void IniInit(PParamArray P) { InitHandle(P, new TKQIniFile(std::string(native::ArgStr(P, 1)))); }
// Pending changes are written out first; the object goes even when that
// fails, and the failure then reaches the script.
void IniFree(PParamArray P) {
  TObject* o = HandleAt(P[0]);
  // Freeing a variable that holds no object does nothing.
  if (o == nullptr) return;
  TKQIniFile* ini = LiveObject<TKQIniFile>(o);
  // Keeps the exception so that the delete below runs whether or not the write succeeds.
  // Rethrowing inside the catch block would skip the delete and leak the object.
  std::exception_ptr failure;
  try {
    ini->INIFILE1.UpdateFile();
  } catch (...) {
    failure = std::current_exception();
  }
  delete ini;
  // Comes after the delete, so ini must not be used from here on.
  if (failure) std::rethrow_exception(failure);
}

using SV = std::string_view;
std::string ReadString(TKQIniFile& I, SV S, SV K, SV D) { return I.INIFILE1.ReadString(S, K, D); }
void WriteString(TKQIniFile& I, SV S, SV K, SV V) { I.INIFILE1.WriteString(S, K, V); }
int32_t ReadInteger(TKQIniFile& I, SV S, SV K, int32_t D) { return I.INIFILE1.ReadInteger(S, K, D); }
void WriteInteger(TKQIniFile& I, SV S, SV K, int32_t V) { I.INIFILE1.WriteInteger(S, K, V); }
// Also bound to ReadTimestamp, as WriteInt64 is to WriteTimestamp, so a TTimestamp is stored as a
// plain 64-bit integer. Changing the format here changes it for timestamps too.
int64_t ReadInt64(TKQIniFile& I, SV S, SV K, int64_t D) { return I.INIFILE1.ReadInt64(S, K, D); }
void WriteInt64(TKQIniFile& I, SV S, SV K, int64_t V) { I.INIFILE1.WriteInt64(S, K, V); }
bool ReadBoolean(TKQIniFile& I, SV S, SV K, bool D) { return I.INIFILE1.ReadBoolean(S, K, D); }
void WriteBoolean(TKQIniFile& I, SV S, SV K, bool V) { I.INIFILE1.WriteBoolean(S, K, V); }
// Reads, adds, writes back and returns the new value. D is the starting point when the read falls
// back to its default, and N is still added to it: D = 10 and N = 5 store and return 15.
int64_t IncrementInt64(TKQIniFile& I, SV S, SV K, int64_t D, int64_t N) {
  // The sum is done unsigned because signed overflow is undefined in C++. The largest Int64 plus 1
  // wraps to the smallest.
  const int64_t v = static_cast<int64_t>(static_cast<uint64_t>(I.INIFILE1.ReadInt64(S, K, D)) + static_cast<uint64_t>(N));
  I.INIFILE1.WriteInt64(S, K, v);
  return v;
}
// The default is lowered as well: with D = 0 and N = 1, a key that falls back to the default is
// stored as -1. A negative N raises the value.
int64_t DecrementInt64(TKQIniFile& I, SV S, SV K, int64_t D, int64_t N) {
  const int64_t v = static_cast<int64_t>(static_cast<uint64_t>(I.INIFILE1.ReadInt64(S, K, D)) - static_cast<uint64_t>(N));
  I.INIFILE1.WriteInt64(S, K, v);
  return v;
}
// The 32-bit forms wrap in 32 bits.
int32_t IncrementInteger(TKQIniFile& I, SV S, SV K, int32_t D, int32_t N) {
  // 2147483647 plus 1 gives -2147483648; the value is neither clamped nor widened to 64 bits.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(I.INIFILE1.ReadInteger(S, K, D)) + static_cast<uint32_t>(N));
  I.INIFILE1.WriteInteger(S, K, v);
  return v;
}
int32_t DecrementInteger(TKQIniFile& I, SV S, SV K, int32_t D, int32_t N) {
  // The same wrap in the other direction: -2147483648 minus 1 gives 2147483647.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(I.INIFILE1.ReadInteger(S, K, D)) - static_cast<uint32_t>(N));
  I.INIFILE1.WriteInteger(S, K, v);
  return v;
}
// The read defaults to false, so toggling a key that has no value yet stores true.
void ToggleBoolean(TKQIniFile& I, SV S, SV K) { I.INIFILE1.WriteBoolean(S, K, !I.INIFILE1.ReadBoolean(S, K, false)); }

// Clearing frees the objects of a list that owns them, and one of them may
// free the list (lists owning each other).
void Fill(TStrings& L, const std::vector<std::string>& Items) {
  // Tracks whether L still exists while script code may run during the changes below.
  const TLiveList list(L);
  L.BeginUpdate();
  L.Clear();
  // Goes through list.Get() and not L, because L may be a dangling reference once Clear has run.
  for (const std::string& s : Items) list.Get().Add(s);
  // This test is needed even when Items is empty: the loop then never calls Get(), and EndUpdate
  // on a freed list would touch dead memory.
  if (list.Alive()) L.EndUpdate();
}
// The document is read before Fill starts, since the argument is evaluated first. A read that
// throws therefore leaves the script's list as it was, and this holds for the three readers below
// too.
void ReadSection(TKQIniFile& I, SV S, TStrings& L) { Fill(L, I.INIFILE1.ReadSection(S)); }
void ReadSectionRaw(TKQIniFile& I, SV S, TStrings& L) { Fill(L, I.INIFILE1.ReadSectionRaw(S)); }
void ReadSections(TKQIniFile& I, TStrings& L) { Fill(L, I.INIFILE1.ReadSections()); }
void ReadSectionValues(TKQIniFile& I, SV S, TStrings& L) { Fill(L, I.INIFILE1.ReadSectionValues(S)); }
void EraseSection(TKQIniFile& I, SV S) { I.INIFILE1.EraseSection(S); }
void DeleteKey(TKQIniFile& I, SV S, SV K) { I.INIFILE1.DeleteKey(S, K); }
// The same write that IniFree makes, but here a failure goes straight to the script and the object
// lives on.
void UpdateFile(TKQIniFile& I) { I.INIFILE1.UpdateFile(); }
bool GetCacheUpdates(TKQIniFile& I) { return I.INIFILE1.CacheUpdates(); }
void SetCacheUpdates(TKQIniFile& I, bool V) { I.INIFILE1.SetCacheUpdates(V); }
bool GetCaseSensitive(TKQIniFile& I) { return I.INIFILE1.CaseSensitive(); }
void SetCaseSensitive(TKQIniFile& I, bool V) { I.INIFILE1.SetCaseSensitive(V); }

}  // namespace

TUnitRows TIniFileDeclarations() {
  // The texts and the bound functions must agree in the order and types of their parameters, with
  // the object as the extra first one in C++. Defaults such as IncValue = 1 exist only in the
  // texts, as the C++ functions declare none. Free is bound to IniFree and not to a bare handle
  // release, so that pending changes get written.
  TDeclarationList d("TIniFile");
  d.Class("TObject")
      .Proc("TIniFile.Init(Const Filename:String)", &IniInit)
      .Func("TIniFile.ReadString(const Section,Ident,Default:String):String", &Func<&ReadString>)
      .Proc("TIniFile.WriteString(const Section,Ident,Value:String)", &Proc<&WriteString>)
      .Func("TIniFile.ReadInteger(const Section,Ident:String;Default:Integer):Integer", &Func<&ReadInteger>)
      .Proc("TIniFile.WriteInteger(const Section,Ident:String;Value:Integer)", &Proc<&WriteInteger>)
      .Func("TIniFile.ReadInt64(const Section,Ident:String;Default:Int64):Int64", &Func<&ReadInt64>)
      .Proc("TIniFile.WriteInt64(const Section,Ident:String;Value:Int64)", &Proc<&WriteInt64>)
      .Func("TIniFile.ReadTimestamp(const Section,Ident:String;Default:TTimestamp):TTimestamp", &Func<&ReadInt64>)
      .Proc("TIniFile.WriteTimestamp(const Section,Ident:String;Value:TTimestamp)", &Proc<&WriteInt64>)
      .Func("TIniFile.ReadBoolean(const Section,Ident:String;Default:Boolean):Boolean", &Func<&ReadBoolean>)
      .Proc("TIniFile.WriteBoolean(const Section,Ident:String;Value:Boolean)", &Proc<&WriteBoolean>)
      .Func("TIniFile.IncrementInt64(const Section,Ident:String;DefaultInt:Int64=0;IncValue:Int64=1):Int64",
            &Func<&IncrementInt64>)
      .Func("TIniFile.IncrementInteger(const Section,Ident:String;DefaultInt:Longint=0;IncValue:Longint=1):Longint",
            &Func<&IncrementInteger>)
      .Func("TIniFile.DecrementInt64(const Section,Ident:String;DefaultInt:Int64=0;IncValue:Int64=1):Int64",
            &Func<&DecrementInt64>)
      .Func("TIniFile.DecrementInteger(const Section,Ident:String;DefaultInt:Longint=0;IncValue:Longint=1):Longint",
            &Func<&DecrementInteger>)
      .Proc("TIniFile.ToggleBoolean(const Section,Ident:String)", &Proc<&ToggleBoolean>)
      .Proc("TIniFile.ReadSection(const Section:String;Strings:TStrings)", &Proc<&ReadSection>)
      .Proc("TIniFile.ReadSectionRaw(const Section:String;Strings:TStrings)", &Proc<&ReadSectionRaw>)
      .Proc("TIniFile.ReadSections(Strings:TStrings)", &Proc<&ReadSections>)
      .Proc("TIniFile.ReadSectionValues(const Section:String;Strings:TStrings)", &Proc<&ReadSectionValues>)
      .Proc("TIniFile.EraseSection(const Section:String)", &Proc<&EraseSection>)
      .Proc("TIniFile.DeleteKey(const Section,Ident:String)", &Proc<&DeleteKey>)
      .Proc("TIniFile.UpdateFile", &Proc<&UpdateFile>)
      .Property("CacheUpdates", "boolean", &Func<&GetCacheUpdates>, &Proc<&SetCacheUpdates>)
      .Property("CaseSensitive", "boolean", &Func<&GetCaseSensitive>, &Proc<&SetCaseSensitive>)
      .Proc("TIniFile.Free()", &IniFree);
  return d.Take();
}

// Builds the declarations afresh on each call and passes them straight to the compiler C.
void REGISTER_TINIFILE(TZaroCompiler& C) { RegisterUnitRows(C, TIniFileDeclarations()); }

}  // namespace vantrel
