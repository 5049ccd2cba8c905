// The unit classes (alias object): TObject, TPersistent and TComponent, the
// eleven constants and the types.
//
// How to write a class binding
// ----------------------------
// 1. The native class lives in an engine-free library (src/rtl, src/util,
//    src/net ...) and derives from the run-time TObject (rtl/object.h),
//    naming itself with VANTREL_RTL_CLASS(Name, Parent).  That gives scripts
//    ClassName, Free and Equals, and puts its objects in the registry of
//    live objects that every wrapper checks.
// 2. The unit's file in src/units/ holds one table per registration
//    routine (a function returning TUnitRows, the one row type of every
//    unit, built with TDeclarationList): the class, its types, its methods
//    and its properties in the order the unit declares them, each header
//    text as scripts see it, each with its native.  REGISTER_X just declares
//    the rows (RegisterUnitRows); a test compares the table with the one
//    typed from the unit's description.
// 3. Natives come from the C++ methods: Proc<&TClass::Method> and
//    Func<&TClass::Method> read Self (argument 0, the address of the handle
//    variable) through SelfOf<TClass>, every further argument at the width
//    its C++ type says, and write the result at its width (see
//    engine/base/native_args.h for the type table; routines use
//    NativeProc/NativeFunc from the same header).  Where the script's types
//    differ from the method's, write a small function taking the object
//    first (int32_t StreamSize32(TStream& S)) and wrap that:
//    Func<&StreamSize32>.  (Lambdas cannot be template arguments here: they
//    have no linkage.)  A reference to an object class is a required
//    argument (nil raises EObjectCheck), a pointer an optional one.
//    Hand-write only natives with logic of their own (Init, untyped
//    buffers, widths checked by hand), reading their arguments with
//    native::Arg and the other readers of that header.
// 4. Init creates the object and stores it with InitHandle; Free is
//    FreeHandle.  Never write through a by-value argument: it may be the
//    caller's own variable.
// 5. Add the REGISTER_ routine to the unit loader's table
//    (host/unit_loader.cpp).
#include "units/classes_unit.h"

#include "rtl/component.h"

namespace vantrel {

namespace {

using native::Arg;
using native::Put;

void ObjectInit(PParamArray P) { InitHandle(P, new TObject); }
void ObjectFree(PParamArray P) { FreeHandle(P); }
void ObjectMethodAddress(PParamArray P, void* R) {
  (void)SelfOf<TObject>(P);
  Put<void*>(R, nullptr);  // no published methods
}

// A freed object equals nothing.
bool ObjectEquals(TObject& O, TObjectAddress Other) { return TObject::IsLive(Other.Ptr) && O.Equals(Other.Ptr); }
void* ObjectClassInfo(TObject& O) { return const_cast<TClassInfo*>(O.ClassInfo()); }
int32_t ObjectInstanceSize(TObject& O) { return static_cast<int32_t>(O.InstanceSize()); }

void PersistentInit(PParamArray P) { InitHandle(P, new TPersistent); }
void PersistentAssign(TPersistent& O, TPersistent& Source) { O.Assign(&Source); }

void ComponentInsert(TComponent& O, TComponent& C) { O.InsertComponent(&C); }
TComponent* ComponentGet(TComponent& O, int32_t Index) { return O.GetComponent(Index); }
uint32_t ComponentStateMask(TComponent& O) { return O.ComponentState(); }
// The tag is 64 bits: the setter widens with the sign, the getter gives the
// low 32 bits.
int32_t ComponentTag(TComponent& O) { return static_cast<int32_t>(O.Tag()); }
void ComponentSetTag(TComponent& O, int32_t V) { O.SetTag(V); }
void ComponentInit(PParamArray P) { InitHandle(P, new TComponent(OptionalArg<TComponent>(P, 1))); }

}  // namespace

TUnitRows TObjectDeclarations() {
  TDeclarationList d("TObject");
  d.Constant("dupAccept", "Variant", 1)
      .Constant("dupError", "Variant", 2)
      .Constant("dupIgnore", "Variant", 0)
      .Constant("fmCreate", "Cardinal", 0xFF00)
      .Constant("MaxBitFlags", "Longint", 0x7FFFFFE0)
      .Constant("MaxBitRec", "Longint", 0x3FFFFFF)
      .Constant("MaxListSize", "Longint", 0x7FFFFFF)
      .Constant("scAlt", "Cardinal", 0x8000)
      .Constant("scCtrl", "Longint", 0x4000)
      .Constant("scNone", "Longint", 0)
      .Constant("scShift", "Longint", 0x2000)
      .StringType("TComponentName")
      .Class("Pointer")
      .Proc("TObject.Init()", &ObjectInit)
      .Func("TObject.ToString():string", &Func<&TObject::ToString>)
      .Func("TObject.ClassInfo():pointer",
            &Func<&ObjectClassInfo>)
      .Func("TObject.ClassName():string", &Func<&TObject::ClassName>)
      .Func("TObject.ClassNameIs(N:string):Boolean", &Func<&TObject::ClassNameIs>)
      .Func("TObject.InstanceSize():Longint",
            &Func<&ObjectInstanceSize>)
      .Func("TObject.MethodAddress(S:String):Pointer", &ObjectMethodAddress)
      .Func("TObject.Equals(O:TObject):Boolean", &Func<&ObjectEquals>)
      .Proc("TObject.Free()", &ObjectFree);
  return d.Take();
}

TUnitRows TPersistentDeclarations() {
  TDeclarationList d("TPersistent");
  d.Class("TObject")
      .Proc("TPersistent.Assign(Source:TPersistent)",
            &Proc<&PersistentAssign>)
      .Func("TPersistent.GetNamePath():string", &Func<&TPersistent::GetNamePath>)
      .Proc("TPersistent.Init()", &PersistentInit)
      .Proc("TPersistent.Free()", &ObjectFree);
  return d.Take();
}

TUnitRows TComponentDeclarations() {
  TDeclarationList d("TComponent");
  d.Class("TPersistent")
      .Type("TComponentState",
            "(csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, "
            "csFreeNotification, csInline, csDesignInstance)")
      .Type("PComponentState", "^TComponentState")
      .Type("PComponentName", "^string")
      .Proc("TComponent.Init(AOwner:TComponent)", &ComponentInit)
      .Proc("TComponent.DestroyComponents()", &Proc<&TComponent::DestroyComponents>)
      .Proc("TComponent.Destroying()", &Proc<&TComponent::Destroying>)
      .Func("TComponent.FindComponent(const AName:String):TComponent", &Func<&TComponent::FindComponent>)
      .Proc("TComponent.InsertComponent(AComponent:TComponent)",
            &Proc<&ComponentInsert>)
      .Proc("TComponent.RemoveComponent(AComponent:TComponent)", &Proc<&TComponent::RemoveComponent>)
      .Func("TComponent.GetComponent(index:Longint):TComponent",
            &Func<&ComponentGet>)
      .Property("ComponentCount", "Longint", &Func<&TComponent::ComponentCount>, nullptr)
      .Property("ComponentIndex", "Longint", &Func<&TComponent::ComponentIndex>,
                &Proc<&TComponent::SetComponentIndex>)
      .Property("ComponentState", "TComponentState",
                &Func<&ComponentStateMask>, nullptr)
      .Property("Owner", "TComponent", &Func<&TComponent::Owner>, nullptr)
      .Property("Name", "TComponentName", &Func<&TComponent::Name>, &Proc<&TComponent::SetName>)
      .Property("Tag", "Longint", &Func<&ComponentTag>, &Proc<&ComponentSetTag>)
      .Proc("TComponent.Free()", &ObjectFree);
  return d.Take();
}

void REGISTER_TOBJECT(TZaroCompiler& C) { RegisterUnitRows(C, TObjectDeclarations()); }
void REGISTER_TPERSISTENT(TZaroCompiler& C) { RegisterUnitRows(C, TPersistentDeclarations()); }
void REGISTER_TCOMPONENT(TZaroCompiler& C) { RegisterUnitRows(C, TComponentDeclarations()); }

}  // namespace vantrel
