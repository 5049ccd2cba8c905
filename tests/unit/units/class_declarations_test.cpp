// The declaration lists of the object, stream, string-list and collection
// units, compared with the lists typed from the units' descriptions: every
// kind, every header text exactly, in order; and every native present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/classes_unit.h"
#include "units/collections_unit.h"
#include "units/streams_unit.h"
#include "units/strings_unit.h"
#include "declaration_rows.h"

namespace vantrel {
namespace {

using test::Rows;
using test::Texts;

// Compares the rows of each class's declaration function with a list typed by hand, as whole
// strings. A missing, extra, moved or respelled row fails, down to the case of a type name or a
// space after a colon. Lists open with their class row, apart from TObject's, where constants and
// a string type come first, and TCollection's, whose class row is a list of its own. Order is
// compared inside a list only, not between lists. EXPECT_EQ doesn't abort, so one wrong list
// leaves the others checked.
void ExpectRows(const TUnitRows& decls, const Rows& expected) { EXPECT_EQ(Texts(decls), expected); }

TEST(ClassDeclarations, Classes) {
  // The constants stand in alphabetical order, not by value: dupAccept is 1, dupError 2 and
  // dupIgnore 0. Their type is part of the text, so scAlt at 32768 is Cardinal while scCtrl at
  // 16384 is Longint. MaxBitRec times 32, 67108863 * 32 = 2147483616, is the value of MaxBitFlags.
  // TComponentName belongs to this list although the routines that use it are TComponent's.
  ExpectRows(TObjectDeclarations(),
             {"const dupAccept:Variant=1", "const dupError:Variant=2", "const dupIgnore:Variant=0",
              "const fmCreate:Cardinal=65280", "const MaxBitFlags:Longint=2147483616",
              "const MaxBitRec:Longint=67108863", "const MaxListSize:Longint=134217727",
              "const scAlt:Cardinal=32768", "const scCtrl:Longint=16384", "const scNone:Longint=0",
              "const scShift:Longint=8192", "string TComponentName", "class TObject(Pointer)",
              "procedure TObject.Init()", "function TObject.ToString():string", "function TObject.ClassInfo():pointer",
              "function TObject.ClassName():string", "function TObject.ClassNameIs(N:string):Boolean",
              "function TObject.InstanceSize():Longint", "function TObject.MethodAddress(S:String):Pointer",
              "function TObject.Equals(O:TObject):Boolean", "procedure TObject.Free()"});
  // Init takes no argument here, while TComponent's takes an owner; each class has Init and Free
  // rows of its own, so neither may be dropped as inherited.
  ExpectRows(TPersistentDeclarations(),
             {"class TPersistent(TObject)", "procedure TPersistent.Assign(Source:TPersistent)",
              "function TPersistent.GetNamePath():string", "procedure TPersistent.Init()",
              "procedure TPersistent.Free()"});
  // The TComponentState row is one string: its two literals have no comma between them and the
  // compiler joins them. A comma there would make two rows and fail the comparison. The types
  // precede the methods, since getComponentState names TComponentState. Owner, count and state
  // have a getter only; index, name and tag also have a setter.
  ExpectRows(TComponentDeclarations(),
             {"class TComponent(TPersistent)",
              "type TComponentState=(csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, "
              "csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)",
              "type PComponentState=^TComponentState", "type PComponentName=^string",
              "procedure TComponent.Init(AOwner:TComponent)", "procedure TComponent.DestroyComponents()",
              "procedure TComponent.Destroying()",
              "function TComponent.FindComponent(const AName:String):TComponent",
              "procedure TComponent.InsertComponent(AComponent:TComponent)",
              "procedure TComponent.RemoveComponent(AComponent:TComponent)",
              "function TComponent.GetComponent(index:Longint):TComponent",
              "function TComponent.getComponentCount():Longint", "function TComponent.getComponentIndex():Longint",
              "procedure TComponent.setComponentIndex(const Value:Longint)",
              "function TComponent.getComponentState():TComponentState", "function TComponent.getOwner():TComponent",
              "function TComponent.getName():TComponentName", "procedure TComponent.setName(const Value:TComponentName)",
              "function TComponent.getTag():Longint", "procedure TComponent.setTag(const Value:Longint)",
              "procedure TComponent.Free()"});
}

// Seek comes in four forms across these lists, differing in the offset's type, the origin's type,
// the result or the spacing, so a row copied from one class to another must be checked against
// that class's own form.
TEST(ClassDeclarations, Streams) {
  // Buffer has no type: Read takes it as var and Write as constref. Integer and Longint both
  // occur, in getSize and Seek for instance, and aren't interchangeable here, because only the
  // text is compared. Init stands at the end next to Free, as in TCustomMemoryStream, and not
  // behind the class row as in THandleStream.
  ExpectRows(TStreamDeclarations(),
             {"class TStream(TObject)",
              "function TStream.Read(var Buffer;Count:Longint):Longint",
              "function TStream.Write(constref Buffer;Count:Longint):Longint",
              "function TStream.Seek(Offset:Longint;Origin:Word):Longint",
              "procedure TStream.ReadBuffer(var Buffer;Count:Longint)",
              "procedure TStream.WriteBuffer(constref Buffer;Count:Longint)",
              "function TStream.CopyFrom(Source:TStream;Count:Int64):Int64",
              "function TStream.ReadComponent(Instance:TComponent):TComponent",
              "function TStream.ReadComponentRes(Instance:TComponent):TComponent",
              "procedure TStream.WriteComponent(Instance:TComponent)",
              "procedure TStream.WriteComponentRes(const ResName:string;Instance:TComponent)",
              "procedure TStream.WriteDescendent(Instance,Ancestor:TComponent)",
              "procedure TStream.WriteDescendentRes(const ResName:string;Instance,Ancestor:TComponent)",
              "procedure TStream.WriteResourceHeader(const ResName:string;var FixupInfo:Integer)",
              "procedure TStream.FixupResourceHeader(FixupInfo:Integer)", "procedure TStream.ReadResHeader()",
              "function TStream.ReadByte():Byte", "function TStream.ReadWord():Word",
              "function TStream.ReadDWord():Cardinal", "function TStream.ReadAnsiString():String",
              "procedure TStream.WriteByte(b:Byte)", "procedure TStream.WriteWord(w:Word)",
              "procedure TStream.WriteDWord(d:Cardinal)", "procedure TStream.WriteAnsiString(const S:String)",
              "function TStream.getPosition():Integer", "procedure TStream.setPosition(const Value:Integer)",
              "function TStream.getSize():Integer", "procedure TStream.setSize(const Value:Integer)",
              "procedure TStream.Init()", "procedure TStream.Free()"});
  // Seek takes an Int64 and a TSeekOrigin and returns Int64, where TStream's takes Longint and
  // Word. The handle is passed to Init and has no setter, so getHandle stands alone.
  ExpectRows(THandleStreamDeclarations(),
             {"class THandleStream(TStream)", "procedure THandleStream.Init(AHandle:THandle)",
              "function THandleStream.Read(var Buffer;Count:Longint):Longint",
              "function THandleStream.Write(constref Buffer;Count:Longint):Longint",
              "function THandleStream.Seek(const Offset:Int64;Origin:TSeekOrigin):Int64",
              "function THandleStream.getHandle():THandle", "procedure THandleStream.Free()"});
  // No Read, Write or Seek row: those are in the lists of THandleStream and TStream, and a row
  // repeated here fails the test.
  ExpectRows(TFileStreamDeclarations(),
             {"class TFileStream(THandleStream)", "procedure TFileStream.Init(const AFileName:string;Mode:Word)",
              "function TFileStream.getFileName():String", "procedure TFileStream.Free()"});
  ExpectRows(TCustomMemoryStreamDeclarations(),
             {"class TCustomMemoryStream(TStream)",
              "function TCustomMemoryStream.Read(var Buffer;Count:LongInt):LongInt",
              "function TCustomMemoryStream.Seek(const Offset:Integer;Origin:TSeekOrigin):Int64",
              "procedure TCustomMemoryStream.SaveToStream(Stream:TStream)",
              "procedure TCustomMemoryStream.SaveToFile(const FileName:string)",
              "function TCustomMemoryStream.getMemory():Pointer", "procedure TCustomMemoryStream.Init()",
              "procedure TCustomMemoryStream.Free()"});
  // SetSize with a PtrInt is a row of its own beside TStream's setSize with an Integer; the names
  // differ only in the case of one letter. The two loaders are here, the two savers in
  // TCustomMemoryStream.
  ExpectRows(TMemoryStreamDeclarations(),
             {"class TMemoryStream(TCustomMemoryStream)", "procedure TMemoryStream.Init()",
              "procedure TMemoryStream.Clear()", "procedure TMemoryStream.LoadFromStream(Stream:TStream)",
              "procedure TMemoryStream.LoadFromFile(const FileName:string)",
              "procedure TMemoryStream.SetSize(NewSize:PtrInt)",
              "function TMemoryStream.Write(constref Buffer;Count:LongInt):LongInt", "procedure TMemoryStream.Free()"});
  // Seek has TStream's form, Longint and Word, and not the TSeekOrigin form of the memory and
  // handle streams. getDataString has no setter beside it; the rows that take text are Init and
  // WriteString.
  ExpectRows(TStringStreamDeclarations(),
             {"class TStringStream(TStream)", "procedure TStringStream.Init(const AString:string)",
              "function TStringStream.Read(var Buffer;Count:Longint):Longint",
              "function TStringStream.ReadString(Count:Longint):string",
              "function TStringStream.Seek(Offset:Longint;Origin:Word):Longint",
              "function TStringStream.Write(constref Buffer;Count:Longint):Longint",
              "procedure TStringStream.WriteString(const AString:string)",
              "function TStringStream.getDataString():string", "procedure TStringStream.Free()"});
  // The spaces after the colons in Init and Seek belong to the expected text; THandleStream's rows
  // have none. Seek returns Longint although its offset is Int64. Read has a row but Write has
  // none.
  ExpectRows(TOutputPipeStreamDeclarations(),
             {"class TOutputPipeStream(THandleStream)", "procedure TOutputPipeStream.Init(AHandle: THandle)",
              "function TOutputPipeStream.Read(var Buffer;Count:Longint):Longint",
              "function TOutputPipeStream.Seek(const Offset: Int64;Origin: TSeekOrigin):Longint",
              "procedure TOutputPipeStream.Free()"});
  // Init, Read and Seek match TOutputPipeStream's apart from the class name; Write and
  // getNumBytesAvailable come on top. The result is spelled DWord, not Cardinal as in
  // TStream.ReadDWord.
  ExpectRows(TInputPipeStreamDeclarations(),
             {"class TInputPipeStream(THandleStream)", "procedure TInputPipeStream.Init(AHandle: THandle)",
              "function TInputPipeStream.Read(var Buffer;Count:Longint):Longint",
              "function TInputPipeStream.Seek(const Offset: Int64;Origin: TSeekOrigin):Longint",
              "function TInputPipeStream.Write(constref Buffer;Count:Longint):Longint",
              "function TInputPipeStream.getNumBytesAvailable():DWord", "procedure TInputPipeStream.Free()"});
}

TEST(ClassDeclarations, StringLists) {
  // An indexed setter repeats its getter's index, then has "; " with a space before the value. The
  // index type varies: UInt32 for objects and strings, longint for names and values from an index,
  // string for values. Count and names have no setter. Spellings such as Tobject in InsertObject
  // and the space in "CurIndex, NewIndex" are part of the match.
  ExpectRows(TStringsDeclarations(),
             {"class TStrings(TPersistent)",
              "function TStrings.Add(const S:string):Integer",
              "function TStrings.AddObject(const S:string;AObject:TObject):Integer",
              "procedure TStrings.Append(const S:string)",
              "procedure TStrings.AddStrings(const TheStrings:TStrings)",
              "procedure TStrings.Assign(Source:TPersistent)", "procedure TStrings.BeginUpdate()",
              "procedure TStrings.Clear()", "procedure TStrings.Delete(Index:Integer)",
              "procedure TStrings.EndUpdate()", "function TStrings.EqualsObj(Obj:TObject):Boolean",
              "function TStrings.EqualsStrings(TheStrings:TStrings):Boolean",
              "procedure TStrings.Exchange(Index1,Index2:Integer)", "function TStrings.IndexOf(const S:string):Integer",
              "function TStrings.IndexOfName(const Name:string):Integer",
              "function TStrings.IndexOfObject(AObject:TObject):Integer",
              "procedure TStrings.Insert(Index: Integer;const S:string)",
              "procedure TStrings.InsertObject(Index:Integer;const S:string;AObject:Tobject)",
              "procedure TStrings.LoadFromFile(const FileName:string)",
              "procedure TStrings.LoadFromStream(Stream:TStream)", "procedure TStrings.Move(CurIndex, NewIndex:Integer)",
              "procedure TStrings.SaveToFile(const FileName:string)", "procedure TStrings.SaveToStream(Stream:TStream)",
              "function TStrings.getCount():Integer", "function TStrings.getDelimiter():Char",
              "procedure TStrings.setDelimiter(const Value:Char)",
              "function TStrings.getObjects(const Index:UInt32):TObject",
              "procedure TStrings.setObjects(const Index:UInt32; const Value:TObject)",
              "function TStrings.getValues(const Index:string):string",
              "procedure TStrings.setValues(const Index:string; const Value:string)",
              "function TStrings.getValueFromIndex(const Index:longint):string",
              "procedure TStrings.setValueFromIndex(const Index:longint; const Value:string)",
              "function TStrings.getNames(const Index:longint):string",
              "function TStrings.getStrings(const Index:UInt32):string",
              "procedure TStrings.setStrings(const Index:UInt32; const Value:string)",
              "function TStrings.getDelimitedText():string", "procedure TStrings.setDelimitedText(const Value:string)",
              "function TStrings.getText():string", "procedure TStrings.setText(const Value:string)",
              "procedure TStrings.Init()", "procedure TStrings.Free()"});
  // TStringListSortCompare follows the class row because its first parameter is a TStringList, and
  // precedes CustomSort, which takes it. Rows that also occur in TStrings can't be copied over
  // unread: Add returns Longint here and Integer there.
  ExpectRows(TStringListDeclarations(),
             {"class TStringList(TStrings)",
              "type TStringListSortCompare=function(List:TStringList;Index1,Index2:Integer):Integer",
              "function TStringList.Add(const S:String):Longint", "procedure TStringList.Clear()",
              "procedure TStringList.Delete(Index:Integer)", "procedure TStringList.Exchange(Index1,Index2:Integer)",
              "function TStringList.Find(const S:string;Out Index:Integer):Boolean",
              "function TStringList.IndexOf(const S:string):Integer",
              "procedure TStringList.Insert(Index:Integer;const S:String)", "procedure TStringList.Sort()",
              "procedure TStringList.CustomSort(CompareFn:TStringListSortCompare)",
              "function TStringList.getSorted():Boolean", "procedure TStringList.setSorted(const Value:Boolean)",
              "function TStringList.getAllowDuplicates():Boolean",
              "procedure TStringList.setAllowDuplicates(const Value:Boolean)",
              "function TStringList.getCaseSensitive():Boolean",
              "procedure TStringList.setCaseSensitive(const Value:Boolean)",
              "function TStringList.getOnChange():TNotifyEvent",
              "procedure TStringList.setOnChange(const Value:TNotifyEvent)",
              "function TStringList.getOnChanging():TNotifyEvent",
              "procedure TStringList.setOnChanging(const Value:TNotifyEvent)",
              "function TStringList.getOwnsObjects():boolean",
              "procedure TStringList.setOwnsObjects(const Value:boolean)", "procedure TStringList.Init()",
              "procedure TStringList.Free()"});
}

// The two classes name each other, so the declarations come in three lists: the bare TCollection
// row, then TCollectionItem, whose Init takes a TCollection, then TCollection's methods, whose Add
// returns a TCollectionItem.
TEST(ClassDeclarations, Collections) {
  ExpectRows(TCollectionForwardDeclarations(), {"class TCollection(TPersistent)"});
  // Collection, index and display name come as getter and setter; ID has a getter only.
  ExpectRows(TCollectionItemDeclarations(),
             {"class TCollectionItem(TPersistent)", "procedure TCollectionItem.Init(ACollection:TCollection)",
              "function TCollectionItem.GetNamePath():String", "function TCollectionItem.getCollection():TCollection",
              "procedure TCollectionItem.setCollection(const Value:TCollection)",
              "function TCollectionItem.getID():Integer", "function TCollectionItem.getIndex():Integer",
              "procedure TCollectionItem.setIndex(const Value:Integer)",
              "function TCollectionItem.getDisplayName():string",
              "procedure TCollectionItem.setDisplayName(const Value:string)", "procedure TCollectionItem.Free()"});
  // Starts with a method, as the class row is already in the forward list; repeating it here would
  // fail. The directive in "GetNamePath():string;override" is part of the row, and index2 stays in
  // lower case beside Index1. There is a Free row but no Init row.
  ExpectRows(TCollectionDeclarations(),
             {"function TCollection.Owner():TPersistent", "function TCollection.Add():TCollectionItem",
              "procedure TCollection.Assign(Source:TPersistent)", "procedure TCollection.BeginUpdate()",
              "procedure TCollection.Clear()", "procedure TCollection.EndUpdate()",
              "procedure TCollection.Delete(Index:Integer)", "function TCollection.GetNamePath():string;override",
              "function TCollection.Insert(Index:Integer):TCollectionItem",
              "function TCollection.FindItemID(ID:Integer):TCollectionItem",
              "procedure TCollection.Exchange(Const Index1,index2:Longint)", "function TCollection.getCount():Integer",
              "function TCollection.getItems(const Index:UInt32):TCollectionItem",
              "procedure TCollection.setItems(const Index:UInt32; const Value:TCollectionItem)",
              "procedure TCollection.Free()"});
}

}  // namespace
}  // namespace vantrel
