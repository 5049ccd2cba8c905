// The TStrings and TStringList part of the unit strings (its routines are
// the strings routine library's).  See classes_unit.cpp for how a class
// binding is written.
//
// OnChange, OnChanging and CustomSort take script routines: the list calls
// them through the engine (units/script_callback.h) with the list as Sender
// or as List; the getters give back what the setters stored.  After every call
// back into the script the list checks that it is still alive before it
// touches itself again.
#include "engine/vm/routine_call.h"
#include "rtl/streams.h"
#include "rtl/string_list.h"
#include "units/script_callback.h"
#include "units/strings_unit.h"

namespace vantrel {

namespace {

using native::Arg;
using native::Put;

// Connects the native string lists to script code. Init allocates a list and stores it in the
// script's handle, the wrappers then convert arguments and forward to the list, and ListFree ends
// both kinds of list. Event handlers travel as 64-bit routine values: a setter wraps the value in
// a callable object that the list keeps, and the getter digs the same value out again. The two
// declaration functions pair script signatures with these wrappers, and the registration functions
// hand the resulting rows to the compiler.
void ListFree(PParamArray P) { FreeHandle(P); }

// Index arguments: Integer and Longint are signed 32 bits, UInt32 unsigned
// (a script's -1 arrives as 4294967295 and fails the range check).
int32_t StringsAdd(TStrings& L, const std::string& S) { return L.Add(S); }
void StringsAddStrings(TStrings& L, const TStrings& From) { L.AddStrings(From); }
// The native Assign takes a pointer, so the address of the referenced object is passed on; a
// reference cannot stand for nil, so any nil from the script has to be dealt with before this
// call.
void StringsAssign(TStrings& L, TPersistent& Source) { L.Assign(&Source); }
void StringsDelete(TStrings& L, int32_t I) { L.Delete(I); }
// A freed object equals nothing.
bool StringsEqualsObj(TStrings& L, TObjectAddress O) { return TObject::IsLive(O.Ptr) && L.Equals(O.Ptr); }
int32_t StringsIndexOfObject(TStrings& L, TObjectAddress O) { return L.IndexOfObject(O.Ptr); }
bool StringsEqualsStrings(TStrings& L, const TStrings& Other) { return L.EqualsStrings(Other); }
void StringsExchange(TStrings& L, int32_t A, int32_t B) { L.Exchange(A, B); }
int32_t StringsIndexOf(TStrings& L, std::string_view S) { return L.IndexOf(S); }
void StringsInsert(TStrings& L, int32_t I, const std::string& S) { L.Insert(I, S); }
void StringsInsertObject(TStrings& L, int32_t I, const std::string& S, TObject* O) { L.InsertObject(I, S, O); }
void StringsLoadFromStream(TStrings& L, TStream& S) { L.LoadFromStream(S); }
void StringsMove(TStrings& L, int32_t A, int32_t B) { L.Move(A, B); }
void StringsSaveToStream(TStrings& L, TStream& S) { L.SaveToStream(S); }

int32_t StringsCount(TStrings& L) { return L.Count(); }
TObject* StringsGetObject(TStrings& L, uint32_t I) { return L.GetObject(I); }
void StringsPutObject(TStrings& L, uint32_t I, TObject* O) { L.PutObject(I, O); }
std::string StringsGet(TStrings& L, uint32_t I) { return L.Get(I); }
void StringsPut(TStrings& L, uint32_t I, const std::string& S) { L.Put(I, S); }
std::string StringsValueFromIndex(TStrings& L, int32_t I) { return L.ValueFromIndex(I); }
void StringsSetValueFromIndex(TStrings& L, int32_t I, std::string_view V) { L.SetValueFromIndex(I, V); }
std::string StringsNames(TStrings& L, int32_t I) { return L.Names(I); }

// The new list is owned through the script's handle from here on; the matching release is
// ListFree, bound as TStrings.Free.
void StringsInit(PParamArray P) { InitHandle(P, new TStrings); }

// A script routine value held by a list: the std::function target the list
// calls, from which the getters read the value back.
struct TScriptNotify {
  // Not zero for handlers made by NotifyFrom, which turns zero into an empty handler instead.
  uint64_t Routine;
  void operator()(TObject* Sender) const { CallNotifyRoutine(Routine, Sender); }
};

// Position 0 of the parameter array holds Self, so a method's first script argument is at index 1.
uint64_t RoutineArg(PParamArray P, int I) { return Arg<uint64_t>(P, I); }

TStringList::TNotify NotifyFrom(uint64_t Routine) {
  // An empty std::function lets the list see that no handler is set; wrapping zero would give it a
  // handler that looks set and calls routine 0.
  if (Routine == 0) return {};
  return TScriptNotify{Routine};
}
uint64_t RoutineOf(const TStringList::TNotify& Handler) {
  // target gives a pointer only when the stored callable is exactly a TScriptNotify. An empty
  // handler, or one set by native code, gives nullptr and therefore reads as 0, the same value a
  // script passes to clear the event.
  const TScriptNotify* n = Handler.target<TScriptNotify>();
  return n != nullptr ? n->Routine : 0;
}

// Assigning replaces the earlier handler; assigning nil arrives as 0 and clears it.
void ListSetOnChange(PParamArray P) { SelfOf<TStringList>(P)->SetOnChange(NotifyFrom(RoutineArg(P, 1))); }
void ListGetOnChange(PParamArray P, void* R) { Put<uint64_t>(R, RoutineOf(SelfOf<TStringList>(P)->OnChange())); }
void ListSetOnChanging(PParamArray P) { SelfOf<TStringList>(P)->SetOnChanging(NotifyFrom(RoutineArg(P, 1))); }
void ListGetOnChanging(PParamArray P, void* R) {
  Put<uint64_t>(R, RoutineOf(SelfOf<TStringList>(P)->OnChanging()));
}

// CustomSort(CompareFn): function(List:TStringList;Index1,Index2:Integer):Integer
void ListCustomSort(PParamArray P) {
  TStringList* list = SelfOf<TStringList>(P);
  const uint64_t routine = RoutineArg(P, 1);
  // Unlike the event setters, a sort cannot do without its routine, so nil is refused here before
  // the list is touched.
  if (routine == 0) throw EObjectCheck();
  // The lambda copies the routine value, so it does not depend on the parameter array while the
  // sort runs.
  list->CustomSort([routine](TStringList& L, int32_t A, int32_t B) {
    // Declared first so that it spans the whole callback and is destroyed on leaving the lambda,
    // also when the script routine raises an exception.
    TCallbackLevel level;
    // The argument record needs the address of a variable holding the object pointer, and a
    // reference has no such variable, hence this local.
    TObject* self = &L;
    // Starts at 0, so a routine that never sets its result reports the two items as equal.
    int32_t result = 0;
    // The order must follow TStringListSortCompare: List, Index1, Index2. The entries hold
    // addresses of locals and parameters, which stay alive until CallRoutineValue returns.
    const TRoutineArg args[] = {{&self, sizeof self}, {&A, sizeof A}, {&B, sizeof B}};
    CallRoutineValue(routine, args, &result);
    return result;
  });
}

// Find(const S:string; Out Index:Integer):Boolean
void ListFind(PParamArray P, void* R) {
  TStringList* list = SelfOf<TStringList>(P);
  // Find works on this local, so the script's variable is left alone if Find raises.
  int32_t index = 0;
  const bool found = list->Find(native::ArgStr(P, 1), index);
  // P[2] is the address of the script's Out variable. It is written whether or not the text was
  // found, so the script must look at the Boolean result before treating Index as a hit.
  Put<int32_t>(P[2], index);
  native::PutBoolean(R, found);
}

// The List wrappers repeat some of the Strings wrappers with TStringList as the static type, so
// that the member lookup starts in TStringList and not in its base.
void ListDelete(TStringList& L, int32_t I) { L.Delete(I); }
void ListExchange(TStringList& L, int32_t A, int32_t B) { L.Exchange(A, B); }
int32_t ListIndexOf(TStringList& L, std::string_view S) { return L.IndexOf(S); }
void ListInsert(TStringList& L, int32_t I, const std::string& S) { L.Insert(I, S); }
int32_t ListAdd(TStringList& L, const std::string& S) { return L.Add(S); }
// AllowDuplicates chooses between accept and ignore only.
bool ListAllowDuplicates(TStringList& L) { return L.Duplicates() == TStringList::dupAccept; }
// The getter reports any setting other than dupAccept as False, so reading the property and
// writing the value back can turn another setting into dupIgnore.
void ListSetAllowDuplicates(TStringList& L, bool V) { L.SetDuplicates(V ? TStringList::dupAccept : TStringList::dupIgnore); }

void ListInit(PParamArray P) {
  auto* list = new TStringList;
  // Set before the script gets the handle, so the list has CRLF line breaks from its first use
  // whatever style the constructor chose. StringsInit makes no such choice for a plain TStrings.
  list->SetLineBreakStyle(tlbsCRLF);
  InitHandle(P, list);
}

}  // namespace

TUnitRows TStringsDeclarations() {
  TDeclarationList d("TStrings");
  // In the property rows nullptr in the setter's place makes a property read-only, as for Count
  // and Names. The last argument, where given, is the index type and must agree with the wrapper:
  // UInt32 goes with uint32_t in StringsGet, longint with int32_t in StringsNames, and string with
  // the name lookup of Values.
  d.Class("TPersistent")
      .Func("TStrings.Add(const S:string):Integer", &Func<&StringsAdd>)
      .Func("TStrings.AddObject(const S:string;AObject:TObject):Integer", &Func<&TStrings::AddObject>)
      .Proc("TStrings.Append(const S:string)", &Proc<&TStrings::Append>)
      .Proc("TStrings.AddStrings(const TheStrings:TStrings)", &Proc<&StringsAddStrings>)
      .Proc("TStrings.Assign(Source:TPersistent)", &Proc<&StringsAssign>)
      .Proc("TStrings.BeginUpdate()", &Proc<&TStrings::BeginUpdate>)
      .Proc("TStrings.Clear()", &Proc<&TStrings::Clear>)
      .Proc("TStrings.Delete(Index:Integer)", &Proc<&StringsDelete>)
      .Proc("TStrings.EndUpdate()", &Proc<&TStrings::EndUpdate>)
      .Func("TStrings.EqualsObj(Obj:TObject):Boolean", &Func<&StringsEqualsObj>)
      .Func("TStrings.EqualsStrings(TheStrings:TStrings):Boolean", &Func<&StringsEqualsStrings>)
      .Proc("TStrings.Exchange(Index1,Index2:Integer)", &Proc<&StringsExchange>)
      .Func("TStrings.IndexOf(const S:string):Integer", &Func<&StringsIndexOf>)
      .Func("TStrings.IndexOfName(const Name:string):Integer", &Func<&TStrings::IndexOfName>)
      .Func("TStrings.IndexOfObject(AObject:TObject):Integer", &Func<&StringsIndexOfObject>)
      .Proc("TStrings.Insert(Index: Integer;const S:string)", &Proc<&StringsInsert>)
      .Proc("TStrings.InsertObject(Index:Integer;const S:string;AObject:Tobject)", &Proc<&StringsInsertObject>)
      .Proc("TStrings.LoadFromFile(const FileName:string)", &Proc<&TStrings::LoadFromFile>)
      .Proc("TStrings.LoadFromStream(Stream:TStream)", &Proc<&StringsLoadFromStream>)
      .Proc("TStrings.Move(CurIndex, NewIndex:Integer)", &Proc<&StringsMove>)
      .Proc("TStrings.SaveToFile(const FileName:string)", &Proc<&TStrings::SaveToFile>)
      .Proc("TStrings.SaveToStream(Stream:TStream)", &Proc<&StringsSaveToStream>)
      .Property("Count", "Integer", &Func<&StringsCount>, nullptr)
      .Property("Delimiter", "Char", &Func<&TStrings::Delimiter>, &Proc<&TStrings::SetDelimiter>)
      .Property("Objects", "TObject", &Func<&StringsGetObject>, &Proc<&StringsPutObject>, "UInt32")
      .Property("Values", "string", &Func<&TStrings::Values>, &Proc<&TStrings::SetValues>, "string")
      .Property("ValueFromIndex", "string", &Func<&StringsValueFromIndex>, &Proc<&StringsSetValueFromIndex>,
                "longint")
      .Property("Names", "string", &Func<&StringsNames>, nullptr, "longint")
      .Property("Strings", "string", &Func<&StringsGet>, &Proc<&StringsPut>, "UInt32")
      .Property("DelimitedText", "string", &Func<&TStrings::DelimitedText>, &Proc<&TStrings::SetDelimitedText>)
      .Property("Text", "string", &Func<&TStrings::Text>, &Proc<&TStrings::SetText>)
      .Proc("TStrings.Init()", &StringsInit)
      .Proc("TStrings.Free()", &ListFree);
  return d.Take();
}

TUnitRows TStringListDeclarations() {
  TDeclarationList d("TStringList");
  // The rows below that share a name with a TStrings row, such as Add, Clear and Delete, give this
  // class its own binding; what is not repeated here, such as Text or Count, comes from the base.
  // TStringListSortCompare is declared ahead of CustomSort, whose signature uses it.
  d.Class("TStrings")
      .Type("TStringListSortCompare", "function(List:TStringList;Index1,Index2:Integer):Integer")
      .Func("TStringList.Add(const S:String):Longint", &Func<&ListAdd>)
      .Proc("TStringList.Clear()", &Proc<&TStringList::Clear>)
      .Proc("TStringList.Delete(Index:Integer)", &Proc<&ListDelete>)
      .Proc("TStringList.Exchange(Index1,Index2:Integer)", &Proc<&ListExchange>)
      .Func("TStringList.Find(const S:string;Out Index:Integer):Boolean", &ListFind)
      .Func("TStringList.IndexOf(const S:string):Integer", &Func<&ListIndexOf>)
      .Proc("TStringList.Insert(Index:Integer;const S:String)", &Proc<&ListInsert>)
      .Proc("TStringList.Sort()", &Proc<&TStringList::Sort>)
      .Proc("TStringList.CustomSort(CompareFn:TStringListSortCompare)", &ListCustomSort)
      .Property("Sorted", "Boolean", &Func<&TStringList::Sorted>, &Proc<&TStringList::SetSorted>)
      .Property("AllowDuplicates", "Boolean", &Func<&ListAllowDuplicates>, &Proc<&ListSetAllowDuplicates>)
      .Property("CaseSensitive", "Boolean", &Func<&TStringList::CaseSensitive>, &Proc<&TStringList::SetCaseSensitive>)
      .Property("OnChange", "TNotifyEvent", &ListGetOnChange, &ListSetOnChange)
      .Property("OnChanging", "TNotifyEvent", &ListGetOnChanging, &ListSetOnChanging)
      .Property("OwnsObjects", "boolean", &Func<&TStringList::OwnsObjects>, &Proc<&TStringList::SetOwnsObjects>)
      .Proc("TStringList.Init()", &ListInit)
      .Proc("TStringList.Free()", &ListFree);
  return d.Take();
}

void REGISTER_TSTRINGS(TZaroCompiler& C) { RegisterUnitRows(C, TStringsDeclarations()); }
// The class names TStrings as its base, so REGISTER_TSTRINGS belongs before this call.
void REGISTER_TSTRINGLIST(TZaroCompiler& C) { RegisterUnitRows(C, TStringListDeclarations()); }

}  // namespace vantrel
