// Untyped and text files, the buffered reader's script face, the I/O result
// and the whole-file routines.  Raising routines call IoCheck() after their
// operation; quiet ones leave the code pending for IOResult.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/native_args.h"
#include "engine/base/raw_buffers.h"
#include "engine/compiler/syslib_natives.h"
#include "rtl/binary_reader.h"
#include "rtl/file_io.h"
#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "rtl/run_resources.h"

namespace vantrel {
using namespace native;

namespace {
// Params[0] is the address of the script's own file variable, so Of yields a reference and each
// routine works on that variable, not on a copy.
inline UntypedFile& FileArg(PParamArray Params) { return UntypedFile::Of(Params[0]); }
inline TextFile& TextArg(PParamArray Params) { return TextFile::Of(Params[0]); }
// The cast checks nothing: Params[0] must point at storage that already holds a BufFile.
inline BufFile& BFArg(PParamArray Params) { return *static_cast<BufFile*>(Params[0]); }
}  // namespace

// ---- Untyped files ------------------------------------------------------------------

void _ZaroAssignFile(PParamArray Params) {
  // The name is copied first because ArgStr gives only a view, which holds no longer than the
  // argument stays unwritten.
  const std::string name(ArgStr(Params, 1));
  // The raw slot goes to the current run's RunResources, not through FileArg as in the routines
  // below.
  RunResources::Current().AssignUntyped(Params[0], name);
}
void _ZaroAssignText(PParamArray Params) {
  const std::string name(ArgStr(Params, 1));
  RunResources::Current().AssignText(Params[0], name);
}
// The second argument is read as four bytes, so the parameter must be declared Longint. No IoCheck
// follows here or in Reset: a failed open is left for IOResult.
void _ZaroRewriteFile(PParamArray Params) { FileArg(Params).Rewrite(Arg<int32_t>(Params, 1)); }
void _ZaroResetFile(PParamArray Params) { FileArg(Params).Reset(Arg<int32_t>(Params, 1)); }
void _ZaroCloseFile(PParamArray Params) {
  FileArg(Params).Close();
  IoCheck();
}
void _ZaroEraseFile(PParamArray Params) {
  FileArg(Params).Erase();
  IoCheck();
}
void _ZaroEndOfFile(PParamArray Params, void* Result) {
  // The answer waits in a local until IoCheck has passed, so when that raises, Result is never
  // written. FileSize, FilePos and EndOfText keep the same order.
  const bool eof = FileArg(Params).Eof();
  IoCheck();
  PutBoolean(Result, eof);
}
// C is the width of both the requested count and the variable receiving the actual one. It must
// match the declared type: the int32_t instance on a Largeint variable would set four of its eight
// bytes and leave the other four stale.
template <typename C>
void _ZaroBlockRead(PParamArray Params) {
  const int64_t n = FileArg(Params).BlockRead(Params[1], Arg<C>(Params, 2));
  Put<C>(Params[3], static_cast<C>(n));
}
// Params[1] is here the slot of a string, not the bytes themselves. Copying raw data over it would
// destroy the string reference, hence the separate BlockReadString.
template <typename C>
void _ZaroBlockReadStr(PParamArray Params) {
  const int64_t n = FileArg(Params).BlockReadString(Params[1], Arg<C>(Params, 2));
  Put<C>(Params[3], static_cast<C>(n));
}
template <typename C>
void _ZaroBlockWrite(PParamArray Params) {
  const int64_t n = FileArg(Params).BlockWrite(Params[1], Arg<C>(Params, 2));
  Put<C>(Params[3], static_cast<C>(n));
}
template <typename C>
void _ZaroBlockWriteStr(PParamArray Params) {
  const int64_t n = FileArg(Params).BlockWriteString(Params[1], Arg<C>(Params, 2));
  Put<C>(Params[3], static_cast<C>(n));
}
// The header only declares these templates, so other files can link only against the instances
// listed here; a further count type needs its own lines.
template void _ZaroBlockRead<int32_t>(PParamArray);
template void _ZaroBlockRead<int64_t>(PParamArray);
template void _ZaroBlockReadStr<int32_t>(PParamArray);
template void _ZaroBlockReadStr<int64_t>(PParamArray);
template void _ZaroBlockWrite<int32_t>(PParamArray);
template void _ZaroBlockWrite<int64_t>(PParamArray);
template void _ZaroBlockWriteStr<int32_t>(PParamArray);
template void _ZaroBlockWriteStr<int64_t>(PParamArray);

namespace {
// The untyped forms copy raw bytes (the string forms have routines of their
// own), and so do the buffered file's reads into a buffer.
const bool kBlockRoutinesNoted = [] {
  // This runs during static initialization, so NoteRawBufferRoutine must not rely on another
  // file's globals being constructed already. A new routine or instance that copies raw bytes into
  // or out of a script buffer belongs in this list too.
  for (const void* f : {reinterpret_cast<const void*>(&_ZaroBlockRead<int32_t>),
                        reinterpret_cast<const void*>(&_ZaroBlockRead<int64_t>),
                        reinterpret_cast<const void*>(&_ZaroBlockWrite<int32_t>),
                        reinterpret_cast<const void*>(&_ZaroBlockWrite<int64_t>),
                        reinterpret_cast<const void*>(&_ZaroReadBFile),
                        reinterpret_cast<const void*>(&_ZaroReadBFileText),
                        reinterpret_cast<const void*>(&_ZaroReadBFileToChar)})
    NoteRawBufferRoutine(f);
  // The value carries no information; it gives the lambda a variable to initialize, which is what
  // makes the loop run.
  return true;
}();
}  // namespace

void _ZaroFileSize(PParamArray Params, void* Result) {
  const int64_t n = FileArg(Params).FileSize();
  IoCheck();
  Put<int64_t>(Result, n);
}
void _ZaroFilePos(PParamArray Params, void* Result) {
  const int64_t n = FileArg(Params).FilePos();
  IoCheck();
  Put<int64_t>(Result, n);
}
void _ZaroRenameFile(PParamArray Params) {
  const std::string name(ArgStr(Params, 1));
  FileArg(Params).Rename(name);
  IoCheck();
}
void _ZaroSeekFile(PParamArray Params) {
  // The position is a signed four-byte value, although FileSize and FilePos report eight bytes.
  FileArg(Params).Seek(Arg<int32_t>(Params, 1));
  IoCheck();
}
void _ZaroTruncate(PParamArray Params) {
  FileArg(Params).Truncate();
  IoCheck();
}

// ---- Text files ---------------------------------------------------------------------

void _ZaroRewriteText(PParamArray Params) { TextArg(Params).Rewrite(); }
void _ZaroResetText(PParamArray Params) { TextArg(Params).Reset(); }
void _ZaroAppendText(PParamArray Params) { TextArg(Params).Append(); }
void _ZaroCloseText(PParamArray Params) { TextArg(Params).Close(); }
void _ZaroEndOfText(PParamArray Params, void* Result) {
  const bool eof = TextArg(Params).Eof();
  IoCheck();
  PutBoolean(Result, eof);
}
void _ZaroWriteText(PParamArray Params) { TextArg(Params).Write(ArgStr(Params, 1)); }
void _ZaroWriteLnText(PParamArray Params) { TextArg(Params).WriteLn(ArgStr(Params, 1)); }
void _ZaroReadLnText(PParamArray Params, void* Result) { PutStr(Result, TextArg(Params).ReadLn()); }
void _ZaroEraseText(PParamArray Params) { TextArg(Params).Erase(); }
void _ZaroFlushText(PParamArray Params) { TextArg(Params).Flush(); }
// Rename checks the I/O code at once, unlike the erase and flush routines above, which leave it
// pending.
void _ZaroRenameText(PParamArray Params) {
  const std::string name(ArgStr(Params, 1));
  TextArg(Params).Rename(name);
  IoCheck();
}
// The skip-and-test outcome, written once as a Largeint: 1 when only blanks
// and line ends were left, else 0.
// -1 (every bit set) at the end, so that both `if SeekEOF(t)` and
// `while not SeekEOF(t)` read it as the Boolean it stands for.
void _ZaroSeekEOF(PParamArray Params, void* Result) { Put<int64_t>(Result, TextArg(Params).SeekEof() ? -1 : 0); }
// The code is narrowed to 16 bits because the result is declared Word; a wider write would run
// past its storage.
void _ZaroIOResult(PParamArray, void* Result) { Put<uint16_t>(Result, static_cast<uint16_t>(IoResultTake())); }

// ---- Buffered reader -----------------------------------------------------------------

void _ZaroAssignBFile(PParamArray Params) {
  const std::string name(ArgStr(Params, 1));
  AssignBF(BFArg(Params), name);
}
void _ZaroResetBFile(PParamArray Params) { ResetBF(BFArg(Params)); }
void _ZaroEndOfBFile(PParamArray Params, void* Result) { PutBoolean(Result, EOFBF(BFArg(Params))); }
void _ZaroCloseBFile(PParamArray Params) { CloseBF(BFArg(Params)); }
void _ZaroReadBFile(PParamArray Params) {
  // The count goes through a local that starts at 0, so the script's variable gets a defined
  // value, written once as two bytes. The requested size is a Word as well, which limits one call
  // to 65535.
  uint16_t act = 0;
  ReadBF(BFArg(Params), Params[1], Arg<uint16_t>(Params, 2), act);
  Put<uint16_t>(Params[3], act);
}
void _ZaroReadBFileChar(PParamArray Params, void* Result) { Put<char>(Result, ReadBFChar(BFArg(Params))); }
void _ZaroPeekBFileChar(PParamArray Params, void* Result) { Put<char>(Result, PeekBFChar(BFArg(Params))); }
void _ZaroReadBFileText(PParamArray Params, void* Result) {
  uint16_t act = 0;
  const bool found = ReadBFText(BFArg(Params), Params[1], Arg<uint16_t>(Params, 2), act);
  // The count is stored whether or not the search succeeded, so the script can still tell how much
  // was read when the result is False.
  Put<uint16_t>(Params[3], act);
  PutBoolean(Result, found);
}
void _ZaroReadBFileToChar(PParamArray Params, void* Result) {
  uint16_t act = 0;
  // The stop character takes index 3, which moves the count variable to index 4, one further than
  // in the two routines above.
  const bool found = ReadBFToChar(BFArg(Params), Params[1], Arg<uint16_t>(Params, 2), Arg<char>(Params, 3), act);
  Put<uint16_t>(Params[4], act);
  PutBoolean(Result, found);
}
void _ZaroGetBFileSize(PParamArray Params, void* Result) { Put<int64_t>(Result, GetBFSize(BFArg(Params))); }
void _ZaroGetBFilePos(PParamArray Params, void* Result) { Put<int64_t>(Result, GetBFPos(BFArg(Params))); }
// BFError belongs to no particular reader: the arguments are ignored, and the value reported is
// whatever it holds at the time of the call.
void _ZaroBFileIOResult(PParamArray, void* Result) { Put<uint16_t>(Result, static_cast<uint16_t>(BFError)); }

// ---- Whole files ----------------------------------------------------------------------

void _ZaroAppendToFile(PParamArray Params) {
  const std::string name(ArgStr(Params, 0));
  AppendLineToFile(name, ArgStr(Params, 1));
}
void _ZaroDeleteFile(PParamArray Params, void* Result) {
  const std::string name(ArgStr(Params, 0));
  // The name test must come first: c_str() ends at the first #0, so a name containing one would
  // reach unlink shortened and could remove a different file. Failure gives False, without raising
  // or leaving a reason.
  PutBoolean(Result, UsableFileName(name) && ::unlink(name.c_str()) == 0);
}
// Ts counts seconds on the local clock: the file gets the UTC instant whose
// local reading is Ts (the offset taken at that instant).
void _ZaroSetFileDate(PParamArray Params, void* Result) {
  const std::string name(ArgStr(Params, 0));
  const int64_t local = Arg<int64_t>(Params, 1);
  auto offset_at = [](int64_t utc) -> int64_t {
    const time_t t = static_cast<time_t>(utc);
    struct tm parts {};
    // tm_gmtoff is in seconds, positive east of UTC. If the time cannot be converted, the offset
    // counts as 0.
    return localtime_r(&t, &parts) ? parts.tm_gmtoff : 0;
  };
  // The first pass treats the local reading as UTC and may pick the offset from the wrong side of
  // a clock change; the second takes it at the corrected instant. Say the offset rises from 3600
  // to 7200 at UTC 1000000 and Ts is 1001000: the first pass gives 993800, where the offset is
  // 3600, so the second gives 997400, which reads 1001000 locally.
  int64_t utc = local - offset_at(local);
  utc = local - offset_at(utc);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(utc);
  times[0].tv_nsec = 0;
  // Entry 0 is the access time and entry 1 the modification time; both get the same whole second.
  times[1] = times[0];
  PutBoolean(Result, UsableFileName(name) && ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0);
}

}  // namespace vantrel
