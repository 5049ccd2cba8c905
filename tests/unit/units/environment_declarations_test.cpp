// The declaration lists of the units environment, streams (TProcess) and
// expressions (TRegExpr), compared with the lists typed from each unit's
// description: names, order and header texts exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/environment_unit_classes.h"
#include "units/environment_unit.h"
#include "units/streams_unit_process.h"
#include "units/expressions_unit.h"
#include "declaration_rows.h"

namespace vantrel {
namespace {

// Compares the rows that the environment, find, binary file, process and regular expression units
// declare with lists typed here; no native is called. The first two tests walk EnvironmentUnitRows
// directly, one splitting rows by kind to check order and the other checking the kinds and values
// of chosen constants. The class tests turn their rows into text with test::Texts and compare
// whole vectors, so a missing, extra, moved or respelled row fails. Texts also expects an address
// on routine rows and on no others.
TEST(EnvironmentDeclarations, ConstantsThenRoutinesInOrder) {
  const std::vector<std::string> constants = {
      "AnyFile",         "Archive",       "Directory",       "Hidden",          "ReadOnly",
      "SysFile",         "VolumeID",      "faReadOnly",      "faHidden",        "faSysFile",
      "faVolumeId",      "faDirectory",   "faArchive",       "faAnyFile",       "faSymLink",
      "feInvalidHandle", "fmShareCompat", "fmShareDenyNone", "fmShareDenyRead", "fmShareDenyWrite",
      "fmShareExclusive", "fsFromBeginning", "fsFromCurrent", "fsFromEnd",      "JulianEpoch",
      "MaxTDateTime",    "MinTDateTime",  "UnixEpoch"};
  // Bare header texts as held in a row's Text, without the "procedure " or "function " that
  // RowText puts in front. FileSize stands here twice, once for a handle and once for a name; both
  // are overloads and each needs its own place in the list.
  const std::vector<std::string> routines = {
      "OSVersion:Word",
      "EnvCount:Longint",
      "EnvStr(Index:Longint):String",
      "FindFirst(FilePattern:String;FileAttribute:Longint;Handle:SearchRec):Longint",
      "FindNext(Handle:SearchRec):Longint",
      "FindClose(Handle:SearchRec)",
      "SearchRecName(Handle:SearchRec):String",
      "SearchRecTime(Handle:SearchRec):TTimestamp",
      "SearchRecSize(Handle:SearchRec):Int64",
      "SearchRecAttr(Handle:SearchRec):Longint",
      "SearchRecIsDirectory(Handle:SearchRec):Boolean",
      "FileIsSymLink(F:String):Boolean",
      "FileIsDirectory(F:String):Boolean",
      "FileIsFile(F:String):Boolean",
      "AddDisk(Path:String):Byte",
      "DiskFree(Drive:Byte):Int64",
      "DiskSize(Drive:Byte):Int64",
      "GetEnv(Env:String):String",
      "FileCreate(FileName:String;ShareMode:Longint;Rights:Longint):Longint",
      "FileOpen(FileName:String;ShareMode:Longint):Longint",
      "FileClose(FileHandle:Longint)",
      "FileRead(FileHandle:Longint;Var Buffer:Pointer;Count:Longint):Longint",
      "FileWrite(FileHandle:Longint;Buffer:Pointer;Count:Longint):Longint",
      "FileSeek(FileHandle:Longint;Offset:Int64;Origin:Longint):Int64",
      "FileSize(FileHandle:Longint):Int64;overload",
      "FileTruncate(FileHandle:Longint;Size:Int64):Boolean",
      "FileExists(FileName:String):Boolean",
      "EndOfFile(FileHandle:Longint):Boolean;overload",
      "FileLock(FileHandle:Longint;Position,Length:Int64):Boolean",
      "FileUnlock(FileHandle:Longint;Position,Length:Int64):Boolean",
      "FileFlush(FileHandle:Longint):Boolean",
      "CreateDir(NewDir:String):Boolean",
      "RemoveDir(Dir:String):Boolean",
      "DirExists(Dir:String):Boolean",
      "DirectoryExists(Dir:String):Boolean",
      "PathExists(Dir:String):Boolean",
      "CreateDirEx(Dir:String):Boolean",
      "RenameFile(OldFName,NewFName:String):Boolean;overload",
      "ExtractFileDir(FName:String):String",
      "ExtractFileDrive(FName:String):String",
      "ExtractFileExtension(FName:String):String",
      "ExtractFileName(FName:String):String",
      "ExtractFilePath(FName:String):String",
      "ExtractRelativePath(BasePath,DestPath:String):String",
      "ChangeFileExtension(FName,NewExt:String):String",
      "GetUserDir:String",
      "GetTempDir:String",
      "FileSize(FName:String):Int64;overload",
      "FileTime(FName:String):Longint",
      "GetComputerName:String",
      "GetUserName:String",
      "ShortTimeZone:String",
      "MakeUUID:String",
      "RawUUID:String",
      "PackedUUID:String",
      "GetTempFilename(Const Prefix:String):String",
      "GetTick:Int64",
      "Execute(Filename:String)",
      "ExecuteEx(Filename:String;ParamList:TStringArray)",
      "ExecuteRun(Filename:String;Params:TStringArray;var Output:String)",
      "SaveToFile(Filename,S:String):Longint",
      "LoadFromFile(Filename:String;var S:String):Longint",
      "ReadLink(Path:String):String",
      "VendorName:String",
      "DuplicateSocket(S:Word):Word",
      "FileSearch(Name,DirList:String;SearchCurrentDirFirst:Boolean=True):String",
      "CopyFile(SrcName:String;DestName:String):Boolean"};
  std::vector<std::string> gotConstants, gotRoutines;
  // Rows are sorted into two lists by kind, each keeping the order of declaration. Names are
  // collected for constants and header texts for routines.
  for (const TUnitRow& r : EnvironmentUnitRows()) {
    switch (r.Kind) {
      case EUnitRowKind::ConstLongInt:
      case EUnitRowKind::ConstExtended:
      case EUnitRowKind::ConstVariantInt64:
        // Once a routine has been collected no constant may follow. The two final comparisons
        // could not see a mix of the two, since each looks at one list only.
        EXPECT_TRUE(gotRoutines.empty()) << r.Name << " after a routine";
        gotConstants.push_back(r.Name);
        break;
      case EUnitRowKind::Function:
      case EUnitRowKind::Procedure:
        // A routine row needs a native to call, so a header with no address fails here under its
        // own text.
        EXPECT_NE(r.Address, nullptr) << r.Text;
        gotRoutines.push_back(r.Text);
        break;
      // This list is expected to hold constants of three kinds and routines, nothing else. A
      // class, type or heading row would otherwise drop out of both lists unnoticed.
      default: ADD_FAILURE() << "unexpected row kind";
    }
  }
  // Vector equality covers the count, the order and the spelling in one step.
  EXPECT_EQ(gotConstants, constants);
  EXPECT_EQ(gotRoutines, routines);
}

// Integer constants go through a table that checks kind and value; the floating-point ones are
// compared by name in a second loop. Only chosen constants are covered, as the full list of names
// is checked by the test above.
TEST(EnvironmentDeclarations, ConstantKindsAndValues) {
  struct Case {
    const char* Name;
    EUnitRowKind Kind;
    int64_t Value;
  };
  // The kind is part of the expectation because it decides the declared type: RowText writes
  // ConstLongInt as Longint and ConstVariantInt64 as Variant. faReadOnly is the one Variant here.
  // AnyFile and faAnyFile are separate constants with different values, 63 and 511.
  const Case cases[] = {{"AnyFile", EUnitRowKind::ConstLongInt, 63},
                        {"faReadOnly", EUnitRowKind::ConstVariantInt64, 1},
                        {"faAnyFile", EUnitRowKind::ConstLongInt, 511},
                        {"faSymLink", EUnitRowKind::ConstLongInt, 1024},
                        {"feInvalidHandle", EUnitRowKind::ConstLongInt, -1},
                        {"fmShareDenyRead", EUnitRowKind::ConstLongInt, 48}};
  for (const Case& c : cases) {
    // Without this flag a name absent from the rows would pass, since the inner loop would simply
    // check nothing.
    bool seen = false;
    for (const TUnitRow& r : EnvironmentUnitRows())
      if (r.Name == c.Name) {
        seen = true;
        EXPECT_EQ(r.Kind, c.Kind) << c.Name;
        EXPECT_EQ(r.IntValue, c.Value) << c.Name;
      }
    EXPECT_TRUE(seen) << c.Name;
  }
  for (const TUnitRow& r : EnvironmentUnitRows()) {
    // A row with no name cannot be one of the constants looked for below.
    if (r.Name.empty()) continue;
    const std::string n = r.Name;
    // Rounded to double first: 2958465.99999999 has no exact binary form, so a wider value need
    // not equal the double literal. The other three are whole numbers or end in .5, which binary
    // holds exactly, so they are compared without rounding.
    if (n == "MaxTDateTime") { EXPECT_EQ(static_cast<double>(r.FloatValue), 2958465.99999999); }
    if (n == "MinTDateTime") { EXPECT_EQ(r.FloatValue, -693593.0L); }
    if (n == "UnixEpoch") { EXPECT_EQ(r.FloatValue, 25569.0L); }
    if (n == "JulianEpoch") { EXPECT_EQ(r.FloatValue, -2415018.5L); }
  }
}

TEST(EnvironmentDeclarations, FindAndBinaryFileClasses) {
  // Only the leading rows are typed in full. The getters are appended from the table below and
  // Free comes last, which together gives the complete expected order.
  std::vector<std::string> want = {"class TFindClass(Pointer)", "procedure TFindClass.Init(SearchType:Word)",
                                   "procedure TFindClass.Find(Path,Pattern:String)", "procedure TFindClass.Next"};
  // Name and result type of each read-only property, in row order. The pair "UserID" and
  // "longword" becomes "function TFindClass.getUserID():longword".
  const char* getters[][2] = {{"Active", "boolean"},       {"Found", "boolean"},         {"Filename", "string"},
                              {"Timestamp", "int64"},      {"Size", "int64"},            {"Attributes", "word"},
                              {"IsDirectory", "boolean"},  {"IsSymbolicLink", "boolean"}, {"UserID", "longword"},
                              {"GroupID", "longword"},     {"Atime", "longword"},        {"Mtime", "longword"},
                              {"Ctime", "longword"},       {"FMode", "longword"}};
  for (const auto& g : getters) want.push_back(std::string("function TFindClass.get") + g[0] + "():" + g[1]);
  want.push_back("procedure TFindClass.Free");
  // The false leaves values out of constant rows. The list has none, so it changes nothing in the
  // texts compared here.
  EXPECT_EQ(test::Texts(TFindClassDeclarations(), false), want);

  // Type names are compared with their case, so LongWord in BinaryFileSize and longword in
  // getPosition are both deliberate spellings. BufferSize has a getter and a setter, while
  // Position has a getter alone.
  const std::vector<std::string> binary = {
      "class TBinaryFileClass(Pointer)",
      "procedure TBinaryFileClass.Init",
      "function TBinaryFileClass.OpenBinaryFile(FName:String; FMode:Word):Boolean",
      "function TBinaryFileClass.BlockRead(Var V; Num:Word; Var NumRead:Word):Boolean",
      "function TBinaryFileClass.BlockWrite(Var V; Num:Word):Boolean",
      "function TBinaryFileClass.SeekBinaryFile(FP:Longword):Boolean",
      "function TBinaryFileClass.CloseBinaryFile:Boolean",
      "function TBinaryFileClass.BinaryFileSize:LongWord",
      "function TBinaryFileClass.getBufferSize():word",
      "procedure TBinaryFileClass.setBufferSize(const Value:word)",
      "function TBinaryFileClass.getPosition():longword",
      "procedure TBinaryFileClass.Free"};
  EXPECT_EQ(test::Texts(TBinaryFileClassDeclarations(), false), binary);
}

TEST(EnvironmentDeclarations, ProcessClass) {
  // The first two literals have no comma between them and join into one row, the whole
  // enumeration. The set type follows the enumeration it is built from, and both come before the
  // class whose getOptions and setOptions use the set.
  const std::vector<std::string> want = {
      "type TProcessOption=(poRunSuspended,poWaitOnExit,poUsePipes,poStderrToOutPut,poNoConsole,poNewConsole,"
      "poDefaultErrorMode,poNewProcessGroup,poDebugProcess,poDebugOnlyThisProcess)",
      "type TProcessOptions=set of TProcessOption",
      "class TProcess(Pointer)",
      "procedure TProcess.Init()",
      "function TProcess.StdIn:TOutputPipeStream",
      "function TProcess.StdOut:TInputPipeStream",
      "function TProcess.StdErr:TInputPipeStream",
      "function TProcess.GetProcessID:Longint",
      "function TProcess.GetThreadID:Longint",
      "function TProcess.Resume:Longint",
      "function TProcess.Suspend:Longint",
      "function TProcess.Terminate:Boolean",
      "function TProcess.WaitOnExit:Boolean",
      "function TProcess.IsRunning:Boolean",
      "function TProcess.GetExitStatus:Longint",
      "procedure TProcess.Execute",
      "procedure TProcess.SetCommandLine(S:String)",
      "function TProcess.getActive():Boolean",
      "procedure TProcess.setActive(const Value:Boolean)",
      "function TProcess.getCurrentDirectory():String",
      "procedure TProcess.setCurrentDirectory(const Value:String)",
      "function TProcess.getOptions():TProcessOptions",
      "procedure TProcess.setOptions(const Value:TProcessOptions)",
      "procedure TProcess.Free()"};
  // Besides the texts, this call expects the two type rows and the class row to carry no address,
  // and each method row to carry one.
  EXPECT_EQ(test::Texts(TProcessDeclarations(), false), want);
}

TEST(EnvironmentDeclarations, RegExprClass) {
  // The class row names TObject as its parent, where the find, binary file and process classes
  // name Pointer. Expression and InputString have a getter and a setter; the match count,
  // positions, lengths and texts have getters only, the last three taking an index.
  const std::vector<std::string> want = {
      "class TRegExpr(TObject)",
      "procedure TRegExpr.Init()",
      "function TRegExpr.getExpression():String",
      "procedure TRegExpr.setExpression(const Value:String)",
      "function TRegExpr.Exec(const AInputString:String):boolean",
      "function TRegExpr.ExecNext():boolean",
      "function TRegExpr.ExecPos(AOffset:PtrInt):boolean",
      "function TRegExpr.getInputString():String",
      "procedure TRegExpr.setInputString(const Value:String)",
      "function TRegExpr.Substitute(const ATemplate:String):String",
      "procedure TRegExpr.Split(AInputStr:String;APieces:TStrings)",
      "function TRegExpr.Replace(AInputStr:String;const AReplaceStr:String;AUseSubstitution:Boolean):String",
      "function TRegExpr.getSubExprMatchCount():integer",
      "function TRegExpr.getMatchPos(const Index:UInt32):PtrInt",
      "function TRegExpr.getMatchLen(const Index:UInt32):PtrInt",
      "function TRegExpr.getMatch(const Index:UInt32):String",
      "procedure TRegExpr.Free()"};
  // The order of the rows counts as much as their text: a method moved within the class fails even
  // if its header is unchanged.
  EXPECT_EQ(test::Texts(TRegExprDeclarations(), false), want);
}

}  // namespace
}  // namespace vantrel
