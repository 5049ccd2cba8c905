// The script unit "environment": attribute and search routines over the
// run's search records, low-level descriptors with byte-range locks,
// folders and path names, whole-file reads and writes, copies that keep
// mode and date, host and user names, UUIDs, the tick, temporary names and
// the running of other programs (fork/exec with an argument vector).
#include "units/environment_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/intrinsic_natives.h"
#include "rtl/drives.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/file_search.h"
#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "rtl/process.h"
#include "rtl/run_resources.h"
#include "rtl/streams.h"
#include "rtl/string_list.h"
#include "units/environment_unit_classes.h"
#include "units/unit_decl.h"
#include "util/environment.h"
#include "util/xbase_os.h"
#include "rtl/console.h"

extern char** environ;

namespace vantrel {
namespace {


std::string Str(std::string_view s) { return std::string(s); }
std::string Cut255(std::string_view s) { return Str(s.substr(0, 255)); }

// ---- System and environment ------------------------------------------------
uint16_t OSVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return 0;
  unsigned major = 0, minor = 0;
  const char* p = u.release;
  while (*p >= '0' && *p <= '9') major = major * 10 + static_cast<unsigned>(*p++ - '0');
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') minor = minor * 10 + static_cast<unsigned>(*p++ - '0');
  }
  return static_cast<uint16_t>((major & 0xFF) | ((minor & 0xFF) << 8));
}

int32_t EnvCount() {
  int32_t n = 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++n;
  return n;
}

std::string EnvStr(int32_t Index) {
  if (Index < 1 || Index > EnvCount()) return {};
  return Cut255(environ[Index - 1]);
}

std::string GetEnv(std::string_view Name) {
  // No variable's name holds '=' or #0 (the system would read 'A=B' as A's
  // value from its B on, and 'PATH'#0'x' as PATH).
  const std::string name = Cut255(Name);
  if (name.find_first_of(std::string_view("=\0", 2)) != std::string::npos) return {};
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? std::string() : Cut255(v);
}

// ---- Search handles ----------------------------------------------------------
// The record a SearchRec variable holds, when the current run made it and
// has not released it; else nil.
SearchRecord* SearchOf(RawArg Handle) { return RunResources::Current().SearchAt(Handle.Address); }

// A search that finds nothing is over at once: its record is released and
// the variable keeps a handle that reaches nothing, so the usual
// "if FindFirst(...) = 0 then ... FindClose" leaves nothing behind, and a
// FindClose on it does nothing.
int32_t FindFirstN(std::string_view Pattern, int32_t Mask, RawArg Handle) {
  RunResources& run = RunResources::Current();
  SearchRecord* rec = run.NewSearch(Handle.Address);
  const int32_t result = FindFirst(Pattern, Mask, *rec);
  if (result != 0) run.FreeSearch(Handle.Address);
  return result;
}

int32_t FindNextN(RawArg Handle) {
  SearchRecord* rec = SearchOf(Handle);
  return rec == nullptr ? kIoInvalidHandle : FindNext(*rec);
}

void FindCloseN(RawArg Handle) {
  if (SearchRecord* rec = SearchOf(Handle)) {
    FindClose(*rec);
    RunResources::Current().FreeSearch(Handle.Address);
  }
}

std::string SearchRecName(RawArg H) {
  const SearchRecord* r = SearchOf(H);
  return r == nullptr ? std::string() : r->Name;
}
uint64_t SearchRecTime(RawArg H) {
  const SearchRecord* r = SearchOf(H);
  return r == nullptr ? 0 : static_cast<uint64_t>(static_cast<int64_t>(r->Time));
}
int64_t SearchRecSize(RawArg H) {
  const SearchRecord* r = SearchOf(H);
  return r == nullptr ? -1 : r->Size;
}
int32_t SearchRecAttr(RawArg H) {
  const SearchRecord* r = SearchOf(H);
  return r == nullptr ? 0 : r->Attr;
}
bool SearchRecIsDirectory(RawArg H) { return (SearchRecAttr(H) & 16) != 0; }

// ---- File kinds (the name itself, links not followed) -------------------------
template <bool (*Test)(mode_t)>
bool LstatIs(std::string_view F) {
  struct stat st {};
  return UsableFileName(F) && ::lstat(Str(F).c_str(), &st) == 0 && Test(st.st_mode);
}
bool IsLnk(mode_t m) { return S_ISLNK(m); }
bool IsDir(mode_t m) { return S_ISDIR(m); }
bool IsReg(mode_t m) { return S_ISREG(m); }

// ---- Disks -----------------------------------------------------------------
uint8_t AddDiskN(std::string_view Path) { return AddDisk(Path); }
int64_t DiskFreeN(uint8_t Drive) { return DiskFree(Drive); }
int64_t DiskSizeN(uint8_t Drive) { return DiskSize(Drive); }

// ---- File handles ------------------------------------------------------------
int AccessFlags(int32_t Mode) {
  switch (Mode & 3) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
  }
}

int32_t FileCreateN(std::string_view FileName, int32_t /*ShareMode*/, int32_t Rights) {
  int32_t fd = -1;
  try {
    if (UsableFileName(FileName))
      fd = ::open(Str(FileName).c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, static_cast<mode_t>(Rights));
  } catch (const Exception& e) {
    WriteOutput("Exception: " + e.Message() + "\n");
    fd = -1;
  }
  WriteOutput(" >>> \"" + Str(FileName) + "\"\n");
  return fd < 0 ? -1 : fd;
}

int32_t FileOpenN(std::string_view FileName, int32_t Mode) {
  if (!UsableFileName(FileName)) return -1;
  const int fd = ::open(Str(FileName).c_str(), AccessFlags(Mode) | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}

void FileCloseN(int32_t Handle) {
  if (Handle >= 0) ::close(Handle);
}

void* BufferAddress(void* p, int32_t Count) {
  if (p == nullptr && Count > 0) throw EAccessViolation();
  return p;
}

int32_t FileReadN(int32_t Handle, RawArg Buffer, int32_t Count) {
  void* p = nullptr;
  std::memcpy(&p, Buffer.Address, sizeof p);
  if (Count <= 0) return 0;
  const ssize_t n = ::read(Handle, BufferAddress(p, Count), static_cast<size_t>(Count));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t FileWriteN(int32_t Handle, void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  // The descriptor may be (a copy of) standard output: what the script
  // wrote before through its buffered output goes first.
  FlushStandardOutput();
  const ssize_t n = ::write(Handle, BufferAddress(Buffer, Count), static_cast<size_t>(Count));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int64_t FileSeekN(int32_t Handle, int64_t Offset, int32_t Origin) {
  if (Origin < 0 || Origin > 2) return -1;
  const int whence = Origin == 0 ? SEEK_SET : Origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(Handle, Offset, whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

// Taken with fstat: the position stays as it is, and sizes of 2 GiB and
// more come out whole.
int64_t FileSizeH(int32_t Handle) { return XBSYSFILESIZE(Handle); }

bool FileTruncateN(int32_t Handle, int64_t Size) { return ::ftruncate(Handle, Size) == 0; }

bool FileExistsN(std::string_view Name) { return FileExists(Name); }

bool EndOfFileH(int32_t Handle) {
  const off_t pos = ::lseek(Handle, 0, SEEK_CUR);
  const int64_t size = XBSYSFILESIZE(Handle);
  if (pos < 0 || size < 0) return true;
  return pos >= size;
}

bool FileLockN(int32_t H, int64_t Pos, int64_t Len) { return XBSYSLOCKFILE(H, Pos, Len); }
bool FileUnlockN(int32_t H, int64_t Pos, int64_t Len) { return XBSYSUNLOCKFILE(H, Pos, Len); }
bool FileFlushN(int32_t H) { return XBSYSFLUSHFILEBUFFERS(H); }

// ---- Folders and names ---------------------------------------------------------
bool CreateDirN(std::string_view D) { return CreateDir(D); }
bool RemoveDirN(std::string_view D) { return RemoveDir(D); }
bool DirExistsN(std::string_view D) { return DirectoryExists(D); }
bool CreateDirExN(std::string_view D) { return ForceDirectories(D); }
bool RenameFileN(std::string_view A, std::string_view B) { return RenameFile(A, B); }
std::string ExtractFileDirN(std::string_view F) { return ExtractFileDir(F); }
std::string ExtractFileDriveN(std::string_view F) { return ExtractFileDrive(F); }
std::string ExtractFileExtN(std::string_view F) { return ExtractFileExt(F); }
std::string ExtractFileNameN(std::string_view F) { return ExtractFileName(F); }
std::string ExtractFilePathN(std::string_view F) { return ExtractFilePath(F); }
std::string ExtractRelativePathN(std::string_view B, std::string_view D) { return ExtractRelativePath(B, D); }
std::string ChangeFileExtN(std::string_view F, std::string_view E) { return ChangeFileExt(F, E); }
std::string GetUserDirN() { return GetUserDir(); }
std::string GetTempDirN() { return GetTempDir(); }

int64_t FileSizeByName(std::string_view Name) {
  SearchRecord rec;
  return FindFirst(Name, 511, rec) == 0 ? rec.Size : -1;
}
int32_t FileTimeByName(std::string_view Name) {
  SearchRecord rec;
  return FindFirst(Name, 511, rec) == 0 ? rec.Time : -1;
}

// ---- Host and identity ---------------------------------------------------------
std::string GetComputerNameN() { return GETCOMPUTERNAME(); }
std::string GetUserNameN() { return GETUSERNAME(); }
std::string ShortTimeZoneN() { return SHORTTIMEZONE(); }
std::string MakeUUIDN() { return MAKEUUID(); }
std::string RawUUIDN() { return RAWUUID(); }
std::string PackedUUIDN() { return MAKEUUIDPACKED(); }
std::string GetTempFilenameN(std::string_view Prefix) { return GETTEMPFILENAME(Str(Prefix.substr(0, 3))); }
int64_t GetTick() { return TIMECOUNTER(); }

// ---- Programs --------------------------------------------------------------------
void RunAndWait(std::string_view Filename, const std::vector<std::string>& Args) {
  ProcessStart req;
  req.Executable = Str(Filename);
  req.Arguments = Args;
  WaitProcess(StartProcess(req).Pid);
}

void Execute(std::string_view Filename) { RunAndWait(Filename, {}); }

std::vector<std::string> Strings(const StringArray& a) { return {a.Items.begin(), a.Items.end()}; }

void ExecuteEx(std::string_view Filename, StringArray Params) { RunAndWait(Filename, Strings(Params)); }

// Output is the script's string itself: it is emptied before the run, so a
// program that cannot be started leaves no earlier run's text in it.
void ExecuteRun(std::string_view Filename, StringArray Params, RawArg Output) {
  AStrSetText(Output.Address, std::string_view{});
  std::string text;
  RunCommand(Filename, Strings(Params), text);
  AStrSetText(Output.Address, text);
}

// ---- Whole files -----------------------------------------------------------------
int32_t SaveToFileN(std::string_view Filename, std::string_view S) {
  const int saved = IoResultTake();  // this routine reports through its result only
  UntypedFile f{Str(Filename)};
  f.Rewrite(1);
  int32_t code = IoResultTake();
  if (code == 0) {
    const int64_t written = f.BlockWrite(S.data(), static_cast<int64_t>(S.size()));
    code = IoResultTake();
    if (code == 0 && written < static_cast<int64_t>(S.size())) code = 160;
    f.Close();
    const int close_code = IoResultTake();
    IoSetResult(saved);
    if (close_code != 0) RaiseIoError(close_code);
    return code;
  }
  IoSetResult(saved);
  return code;
}

int32_t LoadFromFileN(std::string_view Filename, std::string& S) {
  const std::string name = Str(Filename);
  if (!FileExists(name)) return 2;
  int32_t code = 0;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = 5;
  } else {
    // The named file's bytes to its end: the name is no pattern (a search
    // for it could size the read by another file), and the size the system
    // states only sizes the first read (the files of /proc state none).
    struct stat st {};
    const std::size_t stated =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::string data(stated, '\0');
    std::size_t got = 0;
    char more[65536];
    for (;;) {
      // Into the stated room first, then in pieces past it.
      const bool room = got < data.size();
      const ssize_t n = room ? ::read(fd, data.data() + got, data.size() - got) : ::read(fd, more, sizeof more);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code = 100;
        break;
      }
      if (n == 0) break;
      if (!room) data.append(more, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    if (code == 0 && got < stated) code = 161;
    ::close(fd);
    if (code == 0) S = std::move(data);
  }
  if (code > 2) {
    TStringList list;
    list.LoadFromFile(name);
    S = list.Text();
  }
  return code;
}

std::string ReadLinkN(std::string_view Path) {
  if (!UsableFileName(Path)) return {};
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink(Str(Path).c_str(), buf.data(), buf.size());
  if (n < 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string VendorName() { return {}; }

uint16_t DuplicateSocket(uint16_t S) {
  const int fd = ::dup(S);
  return static_cast<uint16_t>(fd < 0 ? 0xFFFF : fd);
}

std::string FileSearchN(std::string_view Name, std::string_view DirList, bool CurrentFirst) {
  return FileSearch(Name, DirList, CurrentFirst);
}

bool CopyFileN(std::string_view SrcName, std::string_view DestName) {
  const std::string src = Str(SrcName);
  auto in = std::make_unique<TFileStream>(src, fmOpenRead | 0x40);
  std::string target = Str(DestName);
  // An empty name names no folder (with the separator added it would name
  // the root): its creation fails like any other name that cannot be made.
  const std::string asFolder = IncludeTrailingPathDelimiter(DestName);
  if (!DestName.empty() && DirectoryExists(asFolder)) target = asFolder + ExtractFileName(SrcName);
  // A target that is the source itself would be emptied by its creation.
  struct stat s {}, t {};
  if (::fstat(in->Handle(), &s) == 0 && UsableFileName(target) && ::stat(target.c_str(), &t) == 0 &&
      s.st_dev == t.st_dev && s.st_ino == t.st_ino)
    return false;
  auto out = std::make_unique<TFileStream>(target, fmCreate | 0x40);
  // A source that cannot seek (a pipe, a FIFO) has no size: what it gives
  // to its end is all of it.
  const int64_t size = in->HasSize() ? in->Size() : 0;
  // The whole source, also past a size stated short (or not at all).
  const int64_t copied = out->CopyFrom(*in, 0);
  if (copied < size) return false;
  out.reset();
  struct stat st {};
  if (::fstat(in->Handle(), &st) == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  }
  if (::stat(src.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & 07777);
  return true;
}

#define C_INT(NAME, VALUE) ConstRow(EUnitRowKind::ConstLongInt, NAME, VALUE)
#define C_EXT(NAME, VALUE) ExtendedRow(NAME, VALUE)
#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> EnvironmentUnitRows() {
  static const TUnitRow rows[] = {
      C_INT("AnyFile", 63),
      C_INT("Archive", 32),
      C_INT("Directory", 16),
      C_INT("Hidden", 2),
      C_INT("ReadOnly", 1),
      C_INT("SysFile", 4),
      C_INT("VolumeID", 8),
      ConstRow(EUnitRowKind::ConstVariantInt64, "faReadOnly", 1),
      C_INT("faHidden", 2),
      C_INT("faSysFile", 4),
      C_INT("faVolumeId", 8),
      C_INT("faDirectory", 16),
      C_INT("faArchive", 32),
      C_INT("faAnyFile", 511),
      C_INT("faSymLink", 1024),
      C_INT("feInvalidHandle", -1),
      C_INT("fmShareCompat", 0),
      C_INT("fmShareDenyNone", 64),
      C_INT("fmShareDenyRead", 48),
      C_INT("fmShareDenyWrite", 32),
      C_INT("fmShareExclusive", 16),
      C_INT("fsFromBeginning", 0),
      C_INT("fsFromCurrent", 1),
      C_INT("fsFromEnd", 2),
      C_EXT("JulianEpoch", -2415018.5L),
      C_EXT("MaxTDateTime", static_cast<long double>(2958465.99999999)),
      C_EXT("MinTDateTime", -693593.0L),
      C_EXT("UnixEpoch", 25569.0L),

      FUNC("OSVersion:Word", OSVersion),
      FUNC("EnvCount:Longint", EnvCount),
      FUNC("EnvStr(Index:Longint):String", EnvStr),
      FUNC("FindFirst(FilePattern:String;FileAttribute:Longint;Handle:SearchRec):Longint", FindFirstN),
      FUNC("FindNext(Handle:SearchRec):Longint", FindNextN),
      PROC("FindClose(Handle:SearchRec)", FindCloseN),
      FUNC("SearchRecName(Handle:SearchRec):String", SearchRecName),
      FUNC("SearchRecTime(Handle:SearchRec):TTimestamp", SearchRecTime),
      FUNC("SearchRecSize(Handle:SearchRec):Int64", SearchRecSize),
      FUNC("SearchRecAttr(Handle:SearchRec):Longint", SearchRecAttr),
      FUNC("SearchRecIsDirectory(Handle:SearchRec):Boolean", SearchRecIsDirectory),
      FUNC("FileIsSymLink(F:String):Boolean", LstatIs<IsLnk>),
      FUNC("FileIsDirectory(F:String):Boolean", LstatIs<IsDir>),
      FUNC("FileIsFile(F:String):Boolean", LstatIs<IsReg>),
      // The classes TFindClass and TBinaryFileClass are declared here.
      FUNC("AddDisk(Path:String):Byte", AddDiskN),
      FUNC("DiskFree(Drive:Byte):Int64", DiskFreeN),
      FUNC("DiskSize(Drive:Byte):Int64", DiskSizeN),
      FUNC("GetEnv(Env:String):String", GetEnv),
      FUNC("FileCreate(FileName:String;ShareMode:Longint;Rights:Longint):Longint", FileCreateN),
      FUNC("FileOpen(FileName:String;ShareMode:Longint):Longint", FileOpenN),
      PROC("FileClose(FileHandle:Longint)", FileCloseN),
      FUNC("FileRead(FileHandle:Longint;Var Buffer:Pointer;Count:Longint):Longint", FileReadN),
      FUNC("FileWrite(FileHandle:Longint;Buffer:Pointer;Count:Longint):Longint", FileWriteN),
      FUNC("FileSeek(FileHandle:Longint;Offset:Int64;Origin:Longint):Int64", FileSeekN),
      FUNC("FileSize(FileHandle:Longint):Int64;overload", FileSizeH),
      FUNC("FileTruncate(FileHandle:Longint;Size:Int64):Boolean", FileTruncateN),
      FUNC("FileExists(FileName:String):Boolean", FileExistsN),
      FUNC("EndOfFile(FileHandle:Longint):Boolean;overload", EndOfFileH),
      FUNC("FileLock(FileHandle:Longint;Position,Length:Int64):Boolean", FileLockN),
      FUNC("FileUnlock(FileHandle:Longint;Position,Length:Int64):Boolean", FileUnlockN),
      FUNC("FileFlush(FileHandle:Longint):Boolean", FileFlushN),
      FUNC("CreateDir(NewDir:String):Boolean", CreateDirN),
      FUNC("RemoveDir(Dir:String):Boolean", RemoveDirN),
      FUNC("DirExists(Dir:String):Boolean", DirExistsN),
      FUNC("DirectoryExists(Dir:String):Boolean", DirExistsN),
      FUNC("PathExists(Dir:String):Boolean", DirExistsN),
      FUNC("CreateDirEx(Dir:String):Boolean", CreateDirExN),
      FUNC("RenameFile(OldFName,NewFName:String):Boolean;overload", RenameFileN),
      FUNC("ExtractFileDir(FName:String):String", ExtractFileDirN),
      FUNC("ExtractFileDrive(FName:String):String", ExtractFileDriveN),
      FUNC("ExtractFileExtension(FName:String):String", ExtractFileExtN),
      FUNC("ExtractFileName(FName:String):String", ExtractFileNameN),
      FUNC("ExtractFilePath(FName:String):String", ExtractFilePathN),
      FUNC("ExtractRelativePath(BasePath,DestPath:String):String", ExtractRelativePathN),
      FUNC("ChangeFileExtension(FName,NewExt:String):String", ChangeFileExtN),
      FUNC("GetUserDir:String", GetUserDirN),
      FUNC("GetTempDir:String", GetTempDirN),
      FUNC("FileSize(FName:String):Int64;overload", FileSizeByName),
      FUNC("FileTime(FName:String):Longint", FileTimeByName),
      FUNC("GetComputerName:String", GetComputerNameN),
      FUNC("GetUserName:String", GetUserNameN),
      FUNC("ShortTimeZone:String", ShortTimeZoneN),
      FUNC("MakeUUID:String", MakeUUIDN),
      FUNC("RawUUID:String", RawUUIDN),
      FUNC("PackedUUID:String", PackedUUIDN),
      FUNC("GetTempFilename(Const Prefix:String):String", GetTempFilenameN),
      FUNC("GetTick:Int64", GetTick),
      PROC("Execute(Filename:String)", Execute),
      PROC("ExecuteEx(Filename:String;ParamList:TStringArray)", ExecuteEx),
      PROC("ExecuteRun(Filename:String;Params:TStringArray;var Output:String)", ExecuteRun),
      FUNC("SaveToFile(Filename,S:String):Longint", SaveToFileN),
      FUNC("LoadFromFile(Filename:String;var S:String):Longint", LoadFromFileN),
      FUNC("ReadLink(Path:String):String", ReadLinkN),
      FUNC("VendorName:String", VendorName),
      FUNC("DuplicateSocket(S:Word):Word", DuplicateSocket),
      FUNC("FileSearch(Name,DirList:String;SearchCurrentDirFirst:Boolean=True):String", FileSearchN),
      FUNC("CopyFile(SrcName:String;DestName:String):Boolean", CopyFileN),
  };
  return rows;
}

#undef C_INT
#undef C_EXT
#undef FUNC
#undef PROC

TUnitRows EnvironmentAllRows() {
  // The classes come between FileIsFile and AddDisk.
  const std::span<const TUnitRow> rows(EnvironmentUnitRows());
  std::size_t split = 0;
  while (split < rows.size() && !rows[split].Text.starts_with("AddDisk(")) ++split;
  return JoinRows({rows.first(split), TFindClassDeclarations(), TBinaryFileClassDeclarations(), rows.subspan(split)});
}

void REGISTER_ENVIRONMENT(TZaroCompiler& C) { RegisterUnitRows(C, EnvironmentAllRows()); }

}  // namespace vantrel
