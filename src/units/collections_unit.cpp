// The unit collections: TCollectionItem and TCollection.  TCollection has
// no Init: scripts get collections from other objects.  See
// classes_unit.cpp for how a class binding is written.
#include "rtl/collection.h"
#include "units/collections_unit.h"

namespace vantrel {

namespace {

// Serves the Free row of both classes. FreeHandle leaves the script's variable unchanged after the
// delete, so it then holds a dead address, not nil.
void CollectionFree(PParamArray P) { FreeHandle(P); }

// Argument 0 is the handle variable, so the collection is argument 1. It is read as optional: with
// nil the item is created without a collection.
void ItemInit(PParamArray P) { InitHandle(P, new TCollectionItem(OptionalArg<TCollection>(P, 1))); }
int32_t ItemID(TCollectionItem& I) { return I.ID(); }
int32_t ItemIndex(TCollectionItem& I) { return I.Index(); }

TPersistent* CollectionOwner(TCollection& C) { return C.Owner(); }
// Taking Source by reference makes it a required argument: nil raises EObjectCheck before Assign
// is reached.
void CollectionAssign(TCollection& C, TPersistent& Source) { C.Assign(&Source); }
void CollectionDelete(TCollection& C, int32_t I) { C.Delete(I); }
TCollectionItem* CollectionInsert(TCollection& C, int32_t I) { return C.Insert(I); }
void CollectionExchange(TCollection& C, int32_t A, int32_t B) { C.Exchange(A, B); }
// The index is unsigned to match the "UInt32" index type of the Items property, so a script's -1
// arrives here as 4294967295.
TCollectionItem* CollectionGetItem(TCollection& C, uint32_t I) { return C.GetItem(I); }
// V is a reference, so a nil item is refused before SetItem runs.
void CollectionSetItem(TCollection& C, uint32_t I, TCollectionItem& V) { C.SetItem(I, &V); }

}  // namespace

// Declares just the class and its parent, so that the TCollectionItem headers can name TCollection
// before its own members are declared.
TUnitRows TCollectionForwardDeclarations() {
  TDeclarationList d("TCollection");
  d.Class("TPersistent");
  return d.Take();
}

TUnitRows TCollectionItemDeclarations() {
  TDeclarationList d("TCollectionItem");
  d.Class("TPersistent")
      .Proc("TCollectionItem.Init(ACollection:TCollection)", &ItemInit)
      .Func("TCollectionItem.GetNamePath():String", &Func<&TCollectionItem::GetNamePath>)
      .Property("Collection", "TCollection", &Func<&TCollectionItem::Collection>,
                &Proc<&TCollectionItem::SetCollection>)
      .Property("ID", "Integer", &Func<&ItemID>, nullptr)
      .Property("Index", "Integer", &Func<&ItemIndex>, &Proc<&TCollectionItem::SetIndex>)
      .Property("DisplayName", "string", &Func<&TCollectionItem::DisplayName>,
                &Proc<&TCollectionItem::SetDisplayName>)
      .Proc("TCollectionItem.Free()", &CollectionFree);
  return d.Take();
}

// Has no Class row because the forward list already supplies it. The name given to the builder is
// still needed: Property builds the getter and setter headers from it.
TUnitRows TCollectionDeclarations() {
  TDeclarationList d("TCollection");
  d.Func("TCollection.Owner():TPersistent", &Func<&CollectionOwner>)
      .Func("TCollection.Add():TCollectionItem", &Func<&TCollection::Add>)
      .Proc("TCollection.Assign(Source:TPersistent)", &Proc<&CollectionAssign>)
      .Proc("TCollection.BeginUpdate()", &Proc<&TCollection::BeginUpdate>)
      .Proc("TCollection.Clear()", &Proc<&TCollection::Clear>)
      .Proc("TCollection.EndUpdate()", &Proc<&TCollection::EndUpdate>)
      .Proc("TCollection.Delete(Index:Integer)", &Proc<&CollectionDelete>)
      .Func("TCollection.GetNamePath():string;override", &Func<&TCollection::GetNamePath>)
      .Func("TCollection.Insert(Index:Integer):TCollectionItem", &Func<&CollectionInsert>)
      .Func("TCollection.FindItemID(ID:Integer):TCollectionItem", &Func<&TCollection::FindItemID>)
      .Proc("TCollection.Exchange(Const Index1,index2:Longint)", &Proc<&CollectionExchange>)
      .Property("Count", "Integer", &Func<&TCollection::Count>, nullptr)
      .Property("Items", "TCollectionItem", &Func<&CollectionGetItem>, &Proc<&CollectionSetItem>, "UInt32")
      .Proc("TCollection.Free()", &CollectionFree);
  return d.Take();
}

// The three routines depend on their order: forward first, then the item, whose headers use
// TCollection, then the collection, whose headers use TCollectionItem.
void REGISTER_TCOLLECTION_FORWARD(TZaroCompiler& C) { RegisterUnitRows(C, TCollectionForwardDeclarations()); }
void REGISTER_TCOLLECTIONITEM(TZaroCompiler& C) { RegisterUnitRows(C, TCollectionItemDeclarations()); }
void REGISTER_TCOLLECTION(TZaroCompiler& C) { RegisterUnitRows(C, TCollectionDeclarations()); }

}  // namespace vantrel
