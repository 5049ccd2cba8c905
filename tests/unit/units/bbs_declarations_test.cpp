// The declaration list of the unit bbs, compared with the list typed from
// the unit's description: 82 constants with their values and types, the
// two list types, the class and the 78 methods in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declaration_rows.h"
#include "units/bbs_unit.h"

namespace vantrel {
namespace {

// Builds the expected rows in want and compares them in one step with the texts of
// BbsDeclarations. Regular names are generated from tables and irregular rows are typed out
// between the loops, so the order in which rows are appended is the expected order of the
// declarations. Spelling, case, spaces and semicolons all count, because whole strings are
// compared. The two size checks guard the expected list itself: a name lost from a table shows
// there before the long comparison fails.
TEST(BbsDeclarations, RowsInOrder) {
  std::vector<std::string> want;
  const char* api[] = {"NOTHING",      "HDRPRINT",     "HDRPASSWord",   "MSGPASSWord",  "ISOPEN",
                       "ISNOTOPEN",    "ISNOTLOCKED",  "SEEKERROR",     "CANTMKFILE",   "CANTRDFILE",
                       "CANTWRFILE",   "CANTRMFILE",   "FIRSTMSG",      "NEWMODCOUNTER", "NOMORETEXT",
                       "CANTLKFILE",   "CANTFINDUSER", "CANTFINDMSG",   "NOMOREMSGS",   "BADHEADERSIG",
                       "BADHEADERREV", "INVMSGNUM",    "CANNOTEDIT",    "NOTEDITINSERT"};
  // The value is the name's position, so a name inserted in the middle of api shifts all that
  // follow; NOTHING is 0 and NOTEDITINSERT, the last of 24, is 23.
  for (int i = 0; i < 24; ++i) want.push_back(std::string("const JAMAPIMSG_") + api[i] + ":Longint=" + std::to_string(i));
  const char* attrs[] = {"LOCAL",       "INTRANSIT",  "PRIVATE",   "READ",      "SENT",       "KILLSENT",
                         "ARCHIVESENT", "HOLD",       "CRASH",     "IMMEDIATE", "DIRECT",     "GATE",
                         "FILEREQUEST", "FILEATTACH", "TRUNCFILE", "KILLFILE",  "RECEIPTREQ", "CONFIRMREQ",
                         "ORPHAN",      "ENCRYPT",    "COMPRESS",  "ESCAPED",   "FPU",        "TYPELOCAL",
                         "TYPEECHO",    "TYPENET"};
  // The type is part of the row's text and can't be taken from a constant's group: JAM_HOLD is 128
  // as Cardinal while its neighbour JAM_CRASH is 256 as Longint.
  auto typ = [](const std::string& n) {
    return n == "JAM_HOLD" || n == "JAM_KILLFILE" || n == "JAM_DELETED" || n == "JAMSFLD_UNKNOWN" ? "Cardinal"
                                                                                                 : "Longint";
  };
  for (int b = 0; b < 26; ++b) {
    const std::string n = std::string("JAM_") + attrs[b];
    // Position gives the bit here: KILLFILE at index 15 becomes 32768, and TYPENET at 25 ends the
    // run with 33554432.
    want.push_back("const " + n + ":" + typ(n) + "=" + std::to_string(int64_t{1} << b));
  }
  // Bits 26 to 28 have no row, so bits 29, 30 and 31 are written out instead of extending the
  // loop.
  want.push_back("const JAM_NODISP:Longint=536870912");
  want.push_back("const JAM_LOCKED:Longint=1073741824");
  // 2147483648 is one more than a Longint can hold.
  want.push_back("const JAM_DELETED:Cardinal=2147483648");
  // Values are given in full because they jump, from 13 to 1000, then 2000 and on to 65535.
  const std::pair<const char*, int> subs[] = {
      {"OADDRESS", 0},     {"DADDRESS", 1},      {"SENDERNAME", 2},   {"RECVRNAME", 3},     {"MSGID", 4},
      {"REPLYID", 5},      {"SUBJECT", 6},       {"PID", 7},          {"TRACE", 8},         {"ENCLFILE", 9},
      {"ENCLFWALIAS", 10}, {"ENCLFREQ", 11},     {"ENCLFILEWC", 12},  {"ENCLINDFILE", 13},  {"EMBINDAT", 1000},
      {"FTSKLUDGE", 2000}, {"SEENBY2D", 2001},   {"PATH2D", 2002},    {"FLAGS", 2003},      {"TZUTCINFO", 2004},
      {"TID", 2010},       {"INTL", 2016},       {"CHRS", 2017},      {"TEARLINE", 2018},   {"ORIGINLINE", 2019},
      {"ORGANIZATION", 2020}, {"MESSAGEID", 2021}, {"USERAGENT", 2022}, {"UNKNOWN", 65535}};
  for (const auto& [n, v] : subs) {
    const std::string name = std::string("JAMSFLD_") + n;
    want.push_back("const " + name + ":" + typ(name) + "=" + std::to_string(v));
  }
  // 24 + 26 + 3 + 29 constants. A wrong count doesn't stop the test, so the full comparison still
  // runs.
  EXPECT_EQ(want.size(), 82u);
  want.push_back("type CHEATSUBSPTR=Pointer");
  want.push_back("type CHEATSUBS=Packed Record SubType:Word; Value:String; Next:CHEATSUBSPTR; End;");
  want.push_back("class TQJJamObj(TObject)");
  // Find and FindNext end without a semicolon, unlike the rows around them; adding one breaks the
  // match.
  const char* methods[] = {
      "procedure TQJJamObj.Init;",
      "function TQJJamObj.IsOpen:Boolean;",
      "function TQJJamObj.IsLocked:Boolean;",
      "procedure TQJJamObj.SetPathFilename(Base:String);",
      "function TQJJamObj.OpenMB:Boolean;",
      "function TQJJamObj.CreateMB:Boolean;",
      "function TQJJamObj.CloseMB:Boolean;",
      "function TQJJamObj.UnlinkMB:Boolean;",
      "function TQJJamObj.ReindexMB:Boolean;",
      "function TQJJamObj.LockMB(FetchHdrInfo:Boolean):Boolean;",
      "function TQJJamObj.UnlockMB(UpdateHdrInfo:Boolean):Boolean;",
      "function TQJJamObj.First:Longint;",
      "function TQJJamObj.Next:Longint;",
      "function TQJJamObj.Prior:Longint;",
      "function TQJJamObj.Last:Longint;",
      "function TQJJamObj.GotoMsg(WhatMsg:Longint):Longint;",
      "function TQJJamObj.BOF:Boolean;",
      "function TQJJamObj.EOF:Boolean;",
      "function TQJJamObj.NewMessage(Const ToUserName:String;var MsgNo:Longint):Boolean;",
      "function TQJJamObj.EditMessage(MsgNo:Longint):Boolean;",
      "function TQJJamObj.AddSubs(SubType:Word;Value:String):Boolean;",
      "function TQJJamObj.GetSubs:CheatsubsPTR;",
      "function TQJJamObj.AddMsgText(S:String;Append:Boolean):Boolean;",
      "function TQJJamObj.GetMsgText(StartAtZero:Boolean):String;",
      "procedure TQJJamObj.Cancel;",
      "procedure TQJJamObj.Delete;",
      "procedure TQJJamObj.Post(MsgNo:Longint);",
      "procedure TQJJamObj.Refresh;",
      "function TQJJamObj.Find(Const ToUserName:String):Longint",
      "function TQJJamObj.FindNext(Const ToUserName:String):Longint",
      "function TQJJamObj.GetLastRead(UserNameCRC,UserID:Longint;Var LastMsgNum,HighMsgNum:Longint):Boolean;",
      "function TQJJamObj.SetLastRead(UserNameCRC,UserID,LastMsgNum,HighMsgNum:Longint):Boolean;",
      "function TQJJamObj.getFileSignature:String;",
  };
  want.insert(want.end(), std::begin(methods), std::end(methods));
  for (const char* n : {"DateCreated", "ModCounter", "ActiveMsgs", "PassWordCRC", "BaseMsgNum", "HighWater"})
    want.push_back(std::string("function TQJJamObj.getFile") + n + ":Longint;");
  // Of the six file values above only these two have setters, and they are procedures, whereas the
  // set rows further down return Boolean.
  want.push_back("procedure TQJJamObj.setFilePassWordCRC(Value:Longint);");
  want.push_back("procedure TQJJamObj.setFileBaseMsgNum(Value:Longint);");
  want.push_back("function TQJJamObj.getSignature:String;");
  want.push_back("function TQJJamObj.getRevision:Word;");
  want.push_back("function TQJJamObj.getReservedWord:Word;");
  for (const char* n : {"SubfieldLen", "TimesRead", "MsgIdCRC", "ReplyCRC", "ReplyTo", "Reply1st", "ReplyNext",
                        "DateWritten", "DateReceived", "DateProcessed", "MsgNum", "Attribute", "Attribute2",
                        "TxtOffset", "TxtLen", "PassWordCRC", "Cost", "APIMsg", "FileErrNo"})
    want.push_back(std::string("function TQJJamObj.get") + n + ":Longint;");
  want.push_back("function TQJJamObj.setReservedWord(Value:Word):Boolean;");
  // Shorter than the get list by SubfieldLen, MsgNum, TxtOffset, TxtLen, APIMsg and FileErrNo,
  // which have no setter: 19 names there, 13 here.
  for (const char* n : {"TimesRead", "MsgIdCRC", "ReplyCRC", "ReplyTo", "Reply1st", "ReplyNext", "DateWritten",
                        "DateReceived", "DateProcessed", "Attribute", "Attribute2", "PassWordCRC", "Cost"})
    want.push_back(std::string("function TQJJamObj.set") + n + "(Value:Longint):Boolean;");
  want.push_back("procedure TQJJamObj.Free();");
  // 33 typed methods, then 6 + 2 + 3 + 19 + 1 + 13 + 1 make 78, or 163 rows in all.
  EXPECT_EQ(want.size(), 82u + 3 + 78);

  // Every routine, and nothing else, has a native.
  EXPECT_EQ(test::Texts(BbsDeclarations()), want);
}

}  // namespace
}  // namespace vantrel
