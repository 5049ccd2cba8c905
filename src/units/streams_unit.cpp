// The unit streams: the eight stream classes (TProcess, the unit's last
// registration, belongs to the process binding).  See classes_unit.cpp for
// how a class binding is written.
//
// Positions and sizes are 64-bit in the streams; where a script type is 32
// bits (TStream's Position, Size and Seek, the pipes' Seek) a value that
// does not fit raises ERangeError instead of arriving wrapped, and setters
// widen the script's value with its sign.
#include "engine/base/raw_buffers.h"
#include "rtl/component.h"
#include "rtl/component_stream.h"
#include "rtl/streams.h"
#include "units/streams_unit.h"

namespace vantrel {

namespace {

using native::Arg;
using native::Put;

// The bounds are inclusive: 2147483647 passes and 2147483648 raises ERangeError, where a bare cast
// would turn it into -2147483648. Use it on a 64-bit position or size about to be returned as a
// script's Longint or Integer; setters have no need of it, since widening cannot lose anything.
int32_t Fit32(int64_t V) {
  if (V < INT32_MIN || V > INT32_MAX) throw ERangeError();
  return static_cast<int32_t>(V);
}

// One handler serves the Free row of all eight classes: it passes only the parameter array to
// FreeHandle and names no concrete stream type.
void StreamFree(PParamArray P) { FreeHandle(P); }

// Read(var Buffer; Count:Longint):Longint and Write(constref Buffer; ...):
// the buffer is the script variable's own storage, Count bytes of it.
void StreamRead(PParamArray P, void* R) {
  // Self is resolved before the buffer or the count is touched. P[1] goes on as an address because
  // the script's Buffer parameter is untyped, while slot 2 is decoded as the 32-bit Count; both
  // indexes follow the parameter order in the declaration text.
  TStream* s = SelfOf<TStream>(P);
  Put<int32_t>(R, static_cast<int32_t>(s->Read(P[1], Arg<int32_t>(P, 2))));
}
// Takes the same slots as StreamRead, and is written by hand for the same reason: an untyped
// buffer has no C++ parameter type that the Func template could unpack.
void StreamWrite(PParamArray P, void* R) {
  TStream* s = SelfOf<TStream>(P);
  Put<int32_t>(R, static_cast<int32_t>(s->Write(P[1], Arg<int32_t>(P, 2))));
}
// The count goes to ReadBuffer as it stands, zero and negative values included; there is no branch
// on it here as there is in StreamWriteBuffer.
void StreamReadBuffer(PParamArray P) { SelfOf<TStream>(P)->ReadBuffer(P[1], Arg<int32_t>(P, 2)); }
void StreamWriteBuffer(PParamArray P) {
  const int32_t n = Arg<int32_t>(P, 2);
  // Only a positive count reaches WriteBuffer, so 0 or -5 writes nothing. The other branch still
  // calls SelfOf and drops the result, so that Self is resolved whatever the count is.
  if (n > 0) SelfOf<TStream>(P)->WriteBuffer(P[1], n);
  else (void)SelfOf<TStream>(P);
}

// The buffer of these four is raw memory: the compiler refuses a variable
// that holds references there (a string, a dynamic array, a Variant).
const bool kRawBuffersNoted = [] {
  // Routines are noted by function address, so the rows in descendant classes that reuse these
  // four handlers are covered as well. A new handler that takes an untyped buffer has to be added
  // to this list, or the compiler is not told about it.
  for (const void* f : {reinterpret_cast<const void*>(&StreamRead), reinterpret_cast<const void*>(&StreamWrite),
                        reinterpret_cast<const void*>(&StreamReadBuffer),
                        reinterpret_cast<const void*>(&StreamWriteBuffer)})
    NoteRawBufferRoutine(f);
  // The value itself carries nothing; the constant exists so that its initializer runs once during
  // static initialization.
  return true;
}();

// Seek(Offset:Longint; Origin:Word):Longint
int32_t StreamSeek32(TStream& S, int32_t Offset, uint16_t Origin) { return Fit32(S.Seek(Offset, Origin)); }
// Seek(const Offset:Int64; Origin:TSeekOrigin):Int64
int64_t StreamSeek64(TStream& S, int64_t Offset, uint32_t Origin) {
  // An origin past the three is refused with its own value (as an int it
  // could read as a valid one).
  if (Origin > 2) throw EStreamError("Invalid seek origin " + std::to_string(Origin));
  // Origin can only be 0, 1 or 2 by now, so the cast to int keeps its value.
  return S.Seek(Offset, static_cast<int>(Origin));
}
// Seek(const Offset:Integer; Origin:TSeekOrigin):Int64
int64_t StreamSeek32To64(TStream& S, int32_t Offset, uint32_t Origin) { return StreamSeek64(S, Offset, Origin); }
// Seek(const Offset:Int64; Origin:TSeekOrigin):Longint
int32_t StreamSeek64To32(TStream& S, int64_t Offset, uint32_t Origin) { return Fit32(StreamSeek64(S, Offset, Origin)); }

// The stream keeps its full 64-bit position; only the value handed to the script is checked. At
// position 3000000000 this getter raises ERangeError, while the 64-bit Seek of THandleStream can
// still return that number.
int32_t StreamPosition(TStream& S) { return Fit32(S.Position()); }
// V is widened to 64 bits with its sign, so -1 arrives as -1 and not as 4294967295; what a
// negative position means is left to SetPosition.
void StreamSetPosition(TStream& S, int32_t V) { S.SetPosition(V); }
int32_t StreamSize(TStream& S) { return Fit32(S.Size()); }
void StreamSetSize(TStream& S, int32_t V) { S.SetSize(V); }

// Count and result are 64-bit on both sides, so no Fit32 is needed, and a Count of zero or below
// is passed on for CopyFrom to interpret.
int64_t StreamCopyFrom(TStream& S, TStream& Source, int64_t Count) { return S.CopyFrom(Source, Count); }

// Instance is a pointer here, so null is a value the wrapper can hand on to ReadComponent. The
// write wrappers below take Instance by reference and so need an existing object.
TComponent* StreamReadComponent(TStream& S, TComponent* Instance) { return ReadComponent(S, Instance); }
TComponent* StreamReadComponentRes(TStream& S, TComponent* Instance) { return ReadComponentRes(S, Instance); }
void StreamWriteComponent(TStream& S, TComponent& Instance) { WriteComponent(S, Instance); }
void StreamWriteComponentRes(TStream& S, std::string_view Name, TComponent& Instance) {
  WriteComponentRes(S, Name, Instance);
}
// Only Ancestor is a pointer and may therefore be null; Instance must be an object.
void StreamWriteDescendent(TStream& S, TComponent& Instance, TComponent* Ancestor) {
  WriteDescendent(S, Instance, Ancestor);
}
void StreamWriteDescendentRes(TStream& S, std::string_view Name, TComponent& Instance, TComponent* Ancestor) {
  WriteDescendentRes(S, Name, Instance, Ancestor);
}
// WriteResourceHeader(const ResName:string; var FixupInfo:Integer)
void StreamWriteResourceHeader(PParamArray P) {
  // Hand-written because FixupInfo is a var parameter: the result has to go back into the script's
  // variable through P[2].
  TStream* s = SelfOf<TStream>(P);
  const std::string name(native::ArgStr(P, 1));
  // The header routine fills a local, which is copied out only after it returns. If it throws, the
  // script's variable keeps its old value.
  int32_t fixup = 0;
  WriteResourceHeader(*s, name, fixup);
  Put<int32_t>(P[2], fixup);
}
// Fixup is the number that WriteResourceHeader stored in the script's variable, so the script has
// to keep it unchanged between the two calls.
void StreamFixupResourceHeader(TStream& S, int32_t Fixup) { FixupResourceHeader(S, Fixup); }
void StreamReadResHeader(TStream& S) { ReadResHeader(S); }

void StreamWriteAnsiString(TStream& S, std::string_view V) { S.WriteAnsiString(V); }

void StreamInit(PParamArray P) { InitHandle(P, new TStream); }
// The script's THandle is unsigned 32-bit and the stream wants an int, so the bits are
// reinterpreted: 4294967295 becomes -1. HandleStreamHandle casts the other way, and the script
// reads back the number it passed in.
void HandleStreamInit(PParamArray P) { InitHandle(P, new THandleStream(static_cast<int>(Arg<uint32_t>(P, 1)))); }
uint32_t HandleStreamHandle(THandleStream& S) { return static_cast<uint32_t>(S.Handle()); }

void FileStreamInit(PParamArray P) {
  // The name is copied into a std::string of its own before the stream is built from it.
  const std::string name(native::ArgStr(P, 1));
  // The stream is constructed before InitHandle is entered, so if the constructor throws,
  // InitHandle is not called and no half-made object reaches the script.
  InitHandle(P, new TFileStream(name, Arg<uint16_t>(P, 2)));
}
const std::string& FileStreamFileName(TFileStream& S) { return S.FileName(); }

void CustomMemoryStreamInit(PParamArray P) { InitHandle(P, new TCustomMemoryStream); }
void CustomMemoryStreamSaveToStream(TCustomMemoryStream& S, TStream& To) { S.SaveToStream(To); }
// The script's Pointer type has no const form, hence the const_cast. The script receives the
// address that Memory returns, not a copy of the bytes.
void* CustomMemoryStreamMemory(TCustomMemoryStream& S) { return const_cast<char*>(S.Memory()); }

void MemoryStreamInit(PParamArray P) { InitHandle(P, new TMemoryStream); }
void MemoryStreamLoadFromStream(TMemoryStream& S, TStream& From) { S.LoadFromStream(From); }
// PtrInt is taken as 64-bit, so this method accepts sizes that the Size property, whose setter
// takes an Integer, cannot express.
void MemoryStreamSetSize(TMemoryStream& S, int64_t V) { S.SetSize(V); }

void StringStreamInit(PParamArray P) { InitHandle(P, new TStringStream(native::ArgStr(P, 1))); }
std::string StringStreamReadString(TStringStream& S, int32_t Count) { return S.ReadString(Count); }
const std::string& StringStreamDataString(TStringStream& S) { return S.DataString(); }

void OutputPipeStreamInit(PParamArray P) {
  // Uses the same unsigned-to-int handle conversion as HandleStreamInit, and the Handle property
  // inherited from THandleStream reverses it.
  InitHandle(P, new TOutputPipeStream(static_cast<int>(Arg<uint32_t>(P, 1))));
}
void InputPipeStreamInit(PParamArray P) { InitHandle(P, new TInputPipeStream(static_cast<int>(Arg<uint32_t>(P, 1)))); }

}  // namespace

TUnitRows TStreamDeclarations() {
  TDeclarationList d("TStream");
  // Rows come in two forms: handlers that read the parameter array themselves (untyped buffers,
  // var results, Init and Free), and Func or Proc templates that unpack arguments by the C++
  // parameter types. Either way the declaration text must match the code in order and width, for
  // instance Word with uint16_t and TSeekOrigin with uint32_t.
  d.Class("TObject")
      .Func("TStream.Read(var Buffer;Count:Longint):Longint", &StreamRead)
      .Func("TStream.Write(constref Buffer;Count:Longint):Longint", &StreamWrite)
      .Func("TStream.Seek(Offset:Longint;Origin:Word):Longint", &Func<&StreamSeek32>)
      .Proc("TStream.ReadBuffer(var Buffer;Count:Longint)", &StreamReadBuffer)
      .Proc("TStream.WriteBuffer(constref Buffer;Count:Longint)", &StreamWriteBuffer)
      .Func("TStream.CopyFrom(Source:TStream;Count:Int64):Int64", &Func<&StreamCopyFrom>)
      .Func("TStream.ReadComponent(Instance:TComponent):TComponent", &Func<&StreamReadComponent>)
      .Func("TStream.ReadComponentRes(Instance:TComponent):TComponent", &Func<&StreamReadComponentRes>)
      .Proc("TStream.WriteComponent(Instance:TComponent)", &Proc<&StreamWriteComponent>)
      .Proc("TStream.WriteComponentRes(const ResName:string;Instance:TComponent)", &Proc<&StreamWriteComponentRes>)
      .Proc("TStream.WriteDescendent(Instance,Ancestor:TComponent)", &Proc<&StreamWriteDescendent>)
      .Proc("TStream.WriteDescendentRes(const ResName:string;Instance,Ancestor:TComponent)",
            &Proc<&StreamWriteDescendentRes>)
      .Proc("TStream.WriteResourceHeader(const ResName:string;var FixupInfo:Integer)", &StreamWriteResourceHeader)
      .Proc("TStream.FixupResourceHeader(FixupInfo:Integer)", &Proc<&StreamFixupResourceHeader>)
      .Proc("TStream.ReadResHeader()", &Proc<&StreamReadResHeader>)
      .Func("TStream.ReadByte():Byte", &Func<&TStream::ReadByte>)
      .Func("TStream.ReadWord():Word", &Func<&TStream::ReadWord>)
      .Func("TStream.ReadDWord():Cardinal", &Func<&TStream::ReadDWord>)
      .Func("TStream.ReadAnsiString():String", &Func<&TStream::ReadAnsiString>)
      .Proc("TStream.WriteByte(b:Byte)", &Proc<&TStream::WriteByte>)
      .Proc("TStream.WriteWord(w:Word)", &Proc<&TStream::WriteWord>)
      .Proc("TStream.WriteDWord(d:Cardinal)", &Proc<&TStream::WriteDWord>)
      .Proc("TStream.WriteAnsiString(const S:String)", &Proc<&StreamWriteAnsiString>)
      .Property("Position", "Integer", &Func<&StreamPosition>, &Proc<&StreamSetPosition>)
      .Property("Size", "Integer", &Func<&StreamSize>, &Proc<&StreamSetSize>)
      .Proc("TStream.Init()", &StreamInit)
      .Proc("TStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows THandleStreamDeclarations() {
  TDeclarationList d("THandleStream");
  // Class names the parent. Seek is declared again here with a 64-bit offset and result, so
  // positions past 2147483647 can be reached and returned. Handle gets nullptr in place of a
  // setter.
  d.Class("TStream")
      .Proc("THandleStream.Init(AHandle:THandle)", &HandleStreamInit)
      .Func("THandleStream.Read(var Buffer;Count:Longint):Longint", &StreamRead)
      .Func("THandleStream.Write(constref Buffer;Count:Longint):Longint", &StreamWrite)
      .Func("THandleStream.Seek(const Offset:Int64;Origin:TSeekOrigin):Int64", &Func<&StreamSeek64>)
      .Property("Handle", "THandle", &Func<&HandleStreamHandle>, nullptr)
      .Proc("THandleStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TFileStreamDeclarations() {
  TDeclarationList d("TFileStream");
  d.Class("THandleStream")
      .Proc("TFileStream.Init(const AFileName:string;Mode:Word)", &FileStreamInit)
      .Property("FileName", "String", &Func<&FileStreamFileName>, nullptr)
      .Proc("TFileStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TCustomMemoryStreamDeclarations() {
  TDeclarationList d("TCustomMemoryStream");
  // This Seek takes a 32-bit offset but returns 64 bits, so its result skips Fit32. There is no
  // Write row at this level; TMemoryStream adds one.
  d.Class("TStream")
      .Func("TCustomMemoryStream.Read(var Buffer;Count:LongInt):LongInt", &StreamRead)
      .Func("TCustomMemoryStream.Seek(const Offset:Integer;Origin:TSeekOrigin):Int64", &Func<&StreamSeek32To64>)
      .Proc("TCustomMemoryStream.SaveToStream(Stream:TStream)", &Proc<&CustomMemoryStreamSaveToStream>)
      .Proc("TCustomMemoryStream.SaveToFile(const FileName:string)", &Proc<&TCustomMemoryStream::SaveToFile>)
      .Property("Memory", "Pointer", &Func<&CustomMemoryStreamMemory>, nullptr)
      .Proc("TCustomMemoryStream.Init()", &CustomMemoryStreamInit)
      .Proc("TCustomMemoryStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TMemoryStreamDeclarations() {
  TDeclarationList d("TMemoryStream");
  d.Class("TCustomMemoryStream")
      .Proc("TMemoryStream.Init()", &MemoryStreamInit)
      .Proc("TMemoryStream.Clear()", &Proc<&TMemoryStream::Clear>)
      .Proc("TMemoryStream.LoadFromStream(Stream:TStream)", &Proc<&MemoryStreamLoadFromStream>)
      .Proc("TMemoryStream.LoadFromFile(const FileName:string)", &Proc<&TMemoryStream::LoadFromFile>)
      .Proc("TMemoryStream.SetSize(NewSize:PtrInt)", &Proc<&MemoryStreamSetSize>)
      .Func("TMemoryStream.Write(constref Buffer;Count:LongInt):LongInt", &StreamWrite)
      .Proc("TMemoryStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TStringStreamDeclarations() {
  TDeclarationList d("TStringStream");
  // Seek keeps the form with a Word origin, as in TStream, so its result goes through Fit32.
  d.Class("TStream")
      .Proc("TStringStream.Init(const AString:string)", &StringStreamInit)
      .Func("TStringStream.Read(var Buffer;Count:Longint):Longint", &StreamRead)
      .Func("TStringStream.ReadString(Count:Longint):string", &Func<&StringStreamReadString>)
      .Func("TStringStream.Seek(Offset:Longint;Origin:Word):Longint", &Func<&StreamSeek32>)
      .Func("TStringStream.Write(constref Buffer;Count:Longint):Longint", &StreamWrite)
      .Proc("TStringStream.WriteString(const AString:string)", &Proc<&TStringStream::WriteString>)
      .Property("DataString", "string", &Func<&StringStreamDataString>, nullptr)
      .Proc("TStringStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TOutputPipeStreamDeclarations() {
  TDeclarationList d("TOutputPipeStream");
  // Seek takes a 64-bit offset but returns a Longint. Fit32 is applied to the result, after the
  // stream's own Seek has run, so an ERangeError from it does not mean that the seek was not
  // attempted.
  d.Class("THandleStream")
      .Proc("TOutputPipeStream.Init(AHandle: THandle)", &OutputPipeStreamInit)
      .Func("TOutputPipeStream.Read(var Buffer;Count:Longint):Longint", &StreamRead)
      .Func("TOutputPipeStream.Seek(const Offset: Int64;Origin: TSeekOrigin):Longint", &Func<&StreamSeek64To32>)
      .Proc("TOutputPipeStream.Free()", &StreamFree);
  return d.Take();
}

TUnitRows TInputPipeStreamDeclarations() {
  TDeclarationList d("TInputPipeStream");
  d.Class("THandleStream")
      .Proc("TInputPipeStream.Init(AHandle: THandle)", &InputPipeStreamInit)
      .Func("TInputPipeStream.Read(var Buffer;Count:Longint):Longint", &StreamRead)
      .Func("TInputPipeStream.Seek(const Offset: Int64;Origin: TSeekOrigin):Longint", &Func<&StreamSeek64To32>)
      .Func("TInputPipeStream.Write(constref Buffer;Count:Longint):Longint", &StreamWrite)
      .Property("NumBytesAvailable", "DWord", &Func<&TInputPipeStream::NumBytesAvailable>, nullptr)
      .Proc("TInputPipeStream.Free()", &StreamFree);
  return d.Take();
}

// Each of these routines builds its class's rows afresh on every call, unlike the sorts and stdlib
// units, which keep theirs in a static table.
void REGISTER_TSTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TStreamDeclarations()); }
void REGISTER_THANDLESTREAM(TZaroCompiler& C) { RegisterUnitRows(C, THandleStreamDeclarations()); }
void REGISTER_TFILESTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TFileStreamDeclarations()); }
void REGISTER_TCUSTOMMEMORYSTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TCustomMemoryStreamDeclarations()); }
void REGISTER_TMEMORYSTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TMemoryStreamDeclarations()); }
void REGISTER_TSTRINGSTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TStringStreamDeclarations()); }
void REGISTER_TOUTPUTPIPESTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TOutputPipeStreamDeclarations()); }
void REGISTER_TINPUTPIPESTREAM(TZaroCompiler& C) { RegisterUnitRows(C, TInputPipeStreamDeclarations()); }

}  // namespace vantrel
