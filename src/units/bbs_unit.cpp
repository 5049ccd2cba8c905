// The unit bbs.  A TQJJamObj variable holds a native QJJAMOBJ, a run-time
// object, so every wrapper reaches it through the live-object check (nil or
// freed raises EAccessViolation).  The lists GetSubs hands out belong to the
// script: their nodes are made as New makes a ^CHEATSUBS, so the script
// frees them with Dispose, and Free leaves them alone.  See classes_unit.cpp
// for how a class binding is written.
#include "units/bbs_unit.h"

#include "documents/jam/jam_base.h"

namespace vantrel {

namespace {

using native::Arg;
using native::Put;

// Creates the native object and ties it to the script variable; the other wrappers need this to
// have run. JamFree ends its life.
void JamInit(PParamArray P) { InitHandle(P, new QJJAMOBJ); }
void JamFree(PParamArray P) { FreeHandle(P); }

// NewMessage(Const ToUserName:String;var MsgNo:Longint):Boolean
void JamNewMessage(PParamArray P, void* R) {
  QJJAMOBJ* j = SelfOf<QJJAMOBJ>(P);
  const std::string name(native::ArgStr(P, 1));
  // MsgNo is a var parameter: its current value is read into a local, the native call may change
  // that, and the local is written back.
  int32_t n = Arg<int32_t>(P, 2);
  const bool ok = j->NewMessage(name, n);
  // The write-back does not depend on ok, so the script's variable gets whatever the native call
  // left in n even when the result is False.
  Put<int32_t>(P[2], n);
  native::PutBoolean(R, ok);
}
// GetLastRead(UserNameCRC,UserID:Longint;Var LastMsgNum,HighMsgNum:Longint):Boolean
void JamGetLastRead(PParamArray P, void* R) {
  QJJAMOBJ* j = SelfOf<QJJAMOBJ>(P);
  // Both var parameters start from the script's values, so a native call that leaves them alone
  // also leaves the script's variables unchanged.
  int32_t last = Arg<int32_t>(P, 3), high = Arg<int32_t>(P, 4);
  const bool ok = j->GetLastRead(Arg<int32_t>(P, 1), Arg<int32_t>(P, 2), last, high);
  // The indexes follow the heading: P[1] and P[2] are the two inputs, P[3] and P[4] the variables
  // written back.
  Put<int32_t>(P[3], last);
  Put<int32_t>(P[4], high);
  native::PutBoolean(R, ok);
}
bool JamIsLocked(QJJAMOBJ& J) { return J.HaveLock(); }
// EOF is a macro of the C library's stdio header, so the native method carries an underscore; the
// script still sees EOF.
bool JamEof(QJJAMOBJ& J) { return J.EOF_(); }
bool JamSetLastRead(QJJAMOBJ& J, int32_t Crc, int32_t Id, int32_t Last, int32_t High) {
  return J.SetLastRead(Crc, Id, Last, High);
}
CHEATSUBSPTR JamGetSubs(QJJAMOBJ& J) { return J.GetSubs(); }

// Copies exactly 4 bytes, a zero byte included, so the script's string has length 4 whatever the
// field holds.
std::string FileSignature(QJJAMOBJ& J) { return std::string(J.HdrInfo().Signature, 4); }
std::string Signature(QJJAMOBJ& J) { return std::string(J.Hdr().Signature, 4); }
// The field is a template argument, so each one gets a function of its own whose address a
// declaration row can hold. Only int32_t members of JAMHDRINFO fit.
template <int32_t JAMHDRINFO::*F>
int32_t InfoGet(QJJAMOBJ& J) {
  return J.HdrInfo().*F;
}
// The same scheme for the message header. It reads the header the object holds at the time of the
// call, so the value changes as the script moves between messages.
template <int32_t JAMHDR::*F>
int32_t HdrGet(QJJAMOBJ& J) {
  return J.Hdr().*F;
}
// Goes through SetHdrField instead of assigning the member, so the object decides whether the
// change is taken and its answer becomes the script's result.
template <int32_t JAMHDR::*F>
bool HdrSet(QJJAMOBJ& J, int32_t V) {
  return J.SetHdrField(F, V);
}
// Revision and ReservedWord are 16-bit and do not fit the int32_t template, so they have getters
// of their own.
uint16_t Revision(QJJAMOBJ& J) { return J.Hdr().Revision; }
uint16_t ReservedWord(QJJAMOBJ& J) { return J.Hdr().ReservedWord; }
int32_t ApiMsg(QJJAMOBJ& J) { return J.APIMsg(); }
int32_t FileErrNo(QJJAMOBJ& J) { return J.Errno(); }

// The header-info getters: (name, field).
#define VANTREL_BBS_INFO_GETTERS(X) \
  X(DateCreated, DateCreated)       \
  X(ModCounter, ModCounter)         \
  X(ActiveMsgs, ActiveMsgs)         \
  X(PassWordCRC, PasswordCRC)       \
  X(BaseMsgNum, BaseMsgNum)         \
  X(HighWater, HighWater)
// The message-header LongInt getters: (name, field).
#define VANTREL_BBS_HDR_GETTERS(X) \
  X(SubfieldLen, SubfieldLen)      \
  X(TimesRead, TimesRead)          \
  X(MsgIdCRC, MsgIdCRC)            \
  X(ReplyCRC, ReplyCRC)            \
  X(ReplyTo, ReplyTo)              \
  X(Reply1st, Reply1st)            \
  X(ReplyNext, ReplyNext)          \
  X(DateWritten, DateWritten)      \
  X(DateReceived, DateReceived)    \
  X(DateProcessed, DateProcessed)  \
  X(MsgNum, MsgNum)                \
  X(Attribute, Attribute)          \
  X(Attribute2, Attribute2)        \
  X(TxtOffset, TxtOffset)          \
  X(TxtLen, TxtLen)                \
  X(PassWordCRC, PasswordCRC)      \
  X(Cost, Cost)
// The message-header LongInt setters: (name, field).
#define VANTREL_BBS_HDR_SETTERS(X) \
  X(TimesRead, TimesRead)          \
  X(MsgIdCRC, MsgIdCRC)            \
  X(ReplyCRC, ReplyCRC)            \
  X(ReplyTo, ReplyTo)              \
  X(Reply1st, Reply1st)            \
  X(ReplyNext, ReplyNext)          \
  X(DateWritten, DateWritten)      \
  X(DateReceived, DateReceived)    \
  X(DateProcessed, DateProcessed)  \
  X(Attribute, Attribute)          \
  X(Attribute2, Attribute2)        \
  X(PassWordCRC, PasswordCRC)      \
  X(Cost, Cost)

// The position is the value: JAMAPIMSG_NOTHING is 0, JAMAPIMSG_ISOPEN 4 and
// JAMAPIMSG_NOTEDITINSERT 23. A name put in the middle would renumber all that follow.
const char* const kApiMsgs[] = {
    "JAMAPIMSG_NOTHING",       "JAMAPIMSG_HDRPRINT",      "JAMAPIMSG_HDRPASSWord",   "JAMAPIMSG_MSGPASSWord",
    "JAMAPIMSG_ISOPEN",        "JAMAPIMSG_ISNOTOPEN",     "JAMAPIMSG_ISNOTLOCKED",   "JAMAPIMSG_SEEKERROR",
    "JAMAPIMSG_CANTMKFILE",    "JAMAPIMSG_CANTRDFILE",    "JAMAPIMSG_CANTWRFILE",    "JAMAPIMSG_CANTRMFILE",
    "JAMAPIMSG_FIRSTMSG",      "JAMAPIMSG_NEWMODCOUNTER", "JAMAPIMSG_NOMORETEXT",    "JAMAPIMSG_CANTLKFILE",
    "JAMAPIMSG_CANTFINDUSER",  "JAMAPIMSG_CANTFINDMSG",   "JAMAPIMSG_NOMOREMSGS",    "JAMAPIMSG_BADHEADERSIG",
    "JAMAPIMSG_BADHEADERREV",  "JAMAPIMSG_INVMSGNUM",     "JAMAPIMSG_CANNOTEDIT",    "JAMAPIMSG_NOTEDITINSERT"};
// The position is the bit number: JAM_LOCAL is bit 0 (1), JAM_HOLD bit 7 (128) and JAM_TYPENET bit
// 25 (33554432). The order must not change.
const char* const kAttributes[] = {
    "JAM_LOCAL",    "JAM_INTRANSIT",   "JAM_PRIVATE",    "JAM_READ",       "JAM_SENT",       "JAM_KILLSENT",
    "JAM_ARCHIVESENT", "JAM_HOLD",     "JAM_CRASH",      "JAM_IMMEDIATE",  "JAM_DIRECT",     "JAM_GATE",
    "JAM_FILEREQUEST", "JAM_FILEATTACH", "JAM_TRUNCFILE", "JAM_KILLFILE",  "JAM_RECEIPTREQ", "JAM_CONFIRMREQ",
    "JAM_ORPHAN",   "JAM_ENCRYPT",     "JAM_COMPRESS",   "JAM_ESCAPED",    "JAM_FPU",        "JAM_TYPELOCAL",
    "JAM_TYPEECHO", "JAM_TYPENET"};
struct TSubKind {
  const char* Name;
  int64_t Value;
};
// These carry their values because the numbers have gaps: 13 is followed by 1000, and 2004 by
// 2010.
const TSubKind kSubKinds[] = {
    {"JAMSFLD_OADDRESS", 0},      {"JAMSFLD_DADDRESS", 1},      {"JAMSFLD_SENDERNAME", 2},
    {"JAMSFLD_RECVRNAME", 3},     {"JAMSFLD_MSGID", 4},         {"JAMSFLD_REPLYID", 5},
    {"JAMSFLD_SUBJECT", 6},       {"JAMSFLD_PID", 7},           {"JAMSFLD_TRACE", 8},
    {"JAMSFLD_ENCLFILE", 9},      {"JAMSFLD_ENCLFWALIAS", 10},  {"JAMSFLD_ENCLFREQ", 11},
    {"JAMSFLD_ENCLFILEWC", 12},   {"JAMSFLD_ENCLINDFILE", 13},  {"JAMSFLD_EMBINDAT", 1000},
    {"JAMSFLD_FTSKLUDGE", 2000},  {"JAMSFLD_SEENBY2D", 2001},   {"JAMSFLD_PATH2D", 2002},
    {"JAMSFLD_FLAGS", 2003},      {"JAMSFLD_TZUTCINFO", 2004},  {"JAMSFLD_TID", 2010},
    {"JAMSFLD_INTL", 2016},       {"JAMSFLD_CHRS", 2017},       {"JAMSFLD_TEARLINE", 2018},
    {"JAMSFLD_ORIGINLINE", 2019}, {"JAMSFLD_ORGANIZATION", 2020}, {"JAMSFLD_MESSAGEID", 2021},
    {"JAMSFLD_USERAGENT", 2022},  {"JAMSFLD_UNKNOWN", 65535}};

// LongWord constants; the others are LongInt.
bool IsLongWord(const std::string& Name) {
  // JAM_DELETED is 2147483648, one more than a Longint can hold. The other three would fit, so the
  // type hangs on the exact name and not on the size of the value.
  return Name == "JAM_HOLD" || Name == "JAM_KILLFILE" || Name == "JAM_DELETED" || Name == "JAMSFLD_UNKNOWN";
}

}  // namespace

TUnitRows BbsDeclarations() {
  TDeclarationList d("TQJJamObj");
  // Every constant below passes through here, so the choice between Cardinal and Longint is made
  // in one place.
  auto constant = [&](const std::string& Name, int64_t Value) {
    d.Constant(Name, IsLongWord(Name) ? "Cardinal" : "Longint", Value);
  };
  // The bounds 24 here and 26 below are the lengths of the two name arrays. They must change with
  // the arrays, or names are dropped or read past the end.
  for (int i = 0; i < 24; ++i) constant(kApiMsgs[i], i);
  for (int bit = 0; bit < 26; ++bit) constant(kAttributes[bit], int64_t{1} << bit);
  // Bits 26 to 28 get no name, so the last three attributes are declared one by one.
  constant("JAM_NODISP", int64_t{1} << 29);
  constant("JAM_LOCKED", int64_t{1} << 30);
  // The shift is done in 64 bits, which keeps the value positive; in a 32-bit int, bit 31 is the
  // sign.
  constant("JAM_DELETED", int64_t{1} << 31);
  for (const TSubKind& k : kSubKinds) constant(k.Name, k.Value);

  // The pointer type comes before the record because the record's Next field names it, and both
  // come before GetSubs, which returns it. The field order and the packing must match the native
  // nodes that GetSubs hands out, since the script reads them through this declaration.
  d.Type("CHEATSUBSPTR", "Pointer")
      .Type("CHEATSUBS", "Packed Record SubType:Word; Value:String; Next:CHEATSUBSPTR; End;")
      .Class("TObject")
      .Proc("TQJJamObj.Init;", &JamInit)
      .Func("TQJJamObj.IsOpen:Boolean;", &Func<&QJJAMOBJ::IsOpen>)
      .Func("TQJJamObj.IsLocked:Boolean;", &Func<&JamIsLocked>)
      .Proc("TQJJamObj.SetPathFilename(Base:String);", &Proc<&QJJAMOBJ::SetPathFilename>)
      .Func("TQJJamObj.OpenMB:Boolean;", &Func<&QJJAMOBJ::OpenMB>)
      .Func("TQJJamObj.CreateMB:Boolean;", &Func<&QJJAMOBJ::CreateMB>)
      .Func("TQJJamObj.CloseMB:Boolean;", &Func<&QJJAMOBJ::CloseMB>)
      .Func("TQJJamObj.UnlinkMB:Boolean;", &Func<&QJJAMOBJ::UnlinkMB>)
      .Func("TQJJamObj.ReindexMB:Boolean;", &Func<&QJJAMOBJ::ReindexMB>)
      .Func("TQJJamObj.LockMB(FetchHdrInfo:Boolean):Boolean;", &Func<&QJJAMOBJ::LockMB>)
      .Func("TQJJamObj.UnlockMB(UpdateHdrInfo:Boolean):Boolean;", &Func<&QJJAMOBJ::UnlockMB>)
      .Func("TQJJamObj.First:Longint;", &Func<&QJJAMOBJ::First>)
      .Func("TQJJamObj.Next:Longint;", &Func<&QJJAMOBJ::Next>)
      .Func("TQJJamObj.Prior:Longint;", &Func<&QJJAMOBJ::Prior>)
      .Func("TQJJamObj.Last:Longint;", &Func<&QJJAMOBJ::Last>)
      .Func("TQJJamObj.GotoMsg(WhatMsg:Longint):Longint;", &Func<&QJJAMOBJ::GotoMsg>)
      .Func("TQJJamObj.BOF:Boolean;", &Func<&QJJAMOBJ::BOF>)
      .Func("TQJJamObj.EOF:Boolean;", &Func<&JamEof>)
      .Func("TQJJamObj.NewMessage(Const ToUserName:String;var MsgNo:Longint):Boolean;", &JamNewMessage)
      .Func("TQJJamObj.EditMessage(MsgNo:Longint):Boolean;", &Func<&QJJAMOBJ::EditMessage>)
      .Func("TQJJamObj.AddSubs(SubType:Word;Value:String):Boolean;", &Func<&QJJAMOBJ::AddSubs>)
      .Func("TQJJamObj.GetSubs:CheatsubsPTR;", &Func<&JamGetSubs>)
      .Func("TQJJamObj.AddMsgText(S:String;Append:Boolean):Boolean;", &Func<&QJJAMOBJ::AddMsgText>)
      .Func("TQJJamObj.GetMsgText(StartAtZero:Boolean):String;", &Func<&QJJAMOBJ::GetMsgText>)
      .Proc("TQJJamObj.Cancel;", &Proc<&QJJAMOBJ::Cancel>)
      .Proc("TQJJamObj.Delete;", &Proc<&QJJAMOBJ::Delete>)
      .Proc("TQJJamObj.Post(MsgNo:Longint);", &Proc<&QJJAMOBJ::Post>)
      .Proc("TQJJamObj.Refresh;", &Proc<&QJJAMOBJ::Refresh>)
      .Func("TQJJamObj.Find(Const ToUserName:String):Longint", &Func<&QJJAMOBJ::Find>)
      .Func("TQJJamObj.FindNext(Const ToUserName:String):Longint", &Func<&QJJAMOBJ::FindNext>)
      .Func("TQJJamObj.GetLastRead(UserNameCRC,UserID:Longint;Var LastMsgNum,HighMsgNum:Longint):Boolean;",
            &JamGetLastRead)
      .Func("TQJJamObj.SetLastRead(UserNameCRC,UserID,LastMsgNum,HighMsgNum:Longint):Boolean;",
            &Func<&JamSetLastRead>)
      .Func("TQJJamObj.getFileSignature:String;", &Func<&FileSignature>);
// NAME is the script's spelling and FIELD the native member: X(PassWordCRC, PasswordCRC) declares
// getFilePassWordCRC, which reads JAMHDRINFO::PasswordCRC.
#define VANTREL_BBS_ROW(NAME, FIELD) \
  d.Func("TQJJamObj.getFile" #NAME ":Longint;", &Func<&InfoGet<&JAMHDRINFO::FIELD>>);
  VANTREL_BBS_INFO_GETTERS(VANTREL_BBS_ROW)
#undef VANTREL_BBS_ROW
  d.Proc("TQJJamObj.setFilePassWordCRC(Value:Longint);", &Proc<&QJJAMOBJ::SetFilePasswordCRC>)
      .Proc("TQJJamObj.setFileBaseMsgNum(Value:Longint);", &Proc<&QJJAMOBJ::SetFileBaseMsgNum>)
      .Func("TQJJamObj.getSignature:String;", &Func<&Signature>)
      .Func("TQJJamObj.getRevision:Word;", &Func<&Revision>)
      .Func("TQJJamObj.getReservedWord:Word;", &Func<&ReservedWord>);
// The macro name is used three times with different bodies, so each #undef has to come before the
// next #define.
#define VANTREL_BBS_ROW(NAME, FIELD) d.Func("TQJJamObj.get" #NAME ":Longint;", &Func<&HdrGet<&JAMHDR::FIELD>>);
  VANTREL_BBS_HDR_GETTERS(VANTREL_BBS_ROW)
#undef VANTREL_BBS_ROW
  d.Func("TQJJamObj.getAPIMsg:Longint;", &Func<&ApiMsg>)
      .Func("TQJJamObj.getFileErrNo:Longint;", &Func<&FileErrNo>)
      .Func("TQJJamObj.setReservedWord(Value:Word):Boolean;", &Func<&QJJAMOBJ::SetReservedWord>);
// Setters return a Boolean, the answer of SetHdrField, unlike the two setFile procedures above,
// which report nothing.
#define VANTREL_BBS_ROW(NAME, FIELD) \
  d.Func("TQJJamObj.set" #NAME "(Value:Longint):Boolean;", &Func<&HdrSet<&JAMHDR::FIELD>>);
  // The setter list is shorter than the getter list: SubfieldLen, MsgNum, TxtOffset and TxtLen can
  // be read by a script but have no setter.
  VANTREL_BBS_HDR_SETTERS(VANTREL_BBS_ROW)
#undef VANTREL_BBS_ROW
  d.Proc("TQJJamObj.Free();", &JamFree);
  // Hands the collected rows to the caller; d is not used after this.
  return d.Take();
}

void REGISTER_BBS(TZaroCompiler& C) { RegisterUnitRows(C, BbsDeclarations()); }

}  // namespace vantrel
