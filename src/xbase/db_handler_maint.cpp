// The table handler's maintenance: password change, copy of the visible
// records or of the structure, pack (through a copy, or in place), zap and
// sort to a new table.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "rtl/paths.h"
#include "util/string_util.h"
#include "xbase/db_handler.h"
#include "xbase/db_handler_guards.h"
#include "xbase/expr_handler.h"
#include "xbase/table_cipher.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

using dbh::CacheState;
using dbh::MasterTag;
using dbh::RecordBack;
using dbh::TableState;

namespace {

// Null stands for the system's rename.
XbRenameFn renameHook = nullptr;

// XbPack moves its packed files into place through this call, while its rollback uses ::rename
// directly. A hook that reports failure therefore exercises the rollback without disturbing it.
int DoRename(const char* From, const char* To) { return renameHook ? renameHook(From, To) : ::rename(From, To); }

// The slash is kept, so a file name can be appended directly: "/data/cust.dbf" gives "/data/", and
// "cust.dbf" gives an empty string, which leaves the result relative.
std::string Folder(const std::string& Path) {
  const auto slash = Path.find_last_of('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// Compares device and inode rather than names, so hard links and symbolic links to the same file
// count as equal. A path that does not exist gives false.
bool SameFile(const struct stat& A, const std::string& Path) {
  struct stat b {};
  return UsableFileName(Path) && ::stat(Path.c_str(), &b) == 0 && A.st_dev == b.st_dev && A.st_ino == b.st_ino;
}

// Writes Bytes as the whole file Path.  Exclusive: the file was made by
// us a moment ago and must still be a plain file (no link followed).
void WriteWholeFile(const std::string& Path, const std::vector<uint8_t>& Bytes, bool Exclusive) {
  // The exclusive form has no O_CREAT, so a file that has vanished meanwhile is an error and is
  // not made again.
  const int flags = Exclusive ? (O_WRONLY | O_TRUNC | O_NOFOLLOW) : (O_WRONLY | O_CREAT | O_TRUNC);
  const int fd = UsableFileName(Path) ? ::open(Path.c_str(), flags | O_CLOEXEC, 0644) : -1;
  if (fd < 0) XbRaise(XBERRREWRITEFAILED, {Path});
  size_t done = 0;
  while (done < Bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from done. An interrupted call
    // is repeated; a return of zero counts as failure, which also prevents an endless loop.
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      XbRaise(XBERRREWRITEFAILED, {Path});
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// Makes Path as a new empty file; False when it exists already.
bool CreateExclusive(const std::string& Path) {
  // O_EXCL makes the test for existence and the creation one step, so two processes cannot both
  // obtain the same name.
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    XbRaise(XBERRREWRITEFAILED, {Path});
  }
  ::close(fd);
  return true;
}

// Unlinks the files named, ignoring failures.
void RemoveFiles(std::initializer_list<const std::string*> Paths) {
  for (const std::string* p : Paths)
    if (p && !p->empty()) ::unlink(p->c_str());
}

}  // namespace

void SetXbRenameHook(XbRenameFn Fn) { renameHook = Fn; }

// ---------------------------------------------------------------- password

void XBO_dBHandler::XbSetPassword(const std::string& APassword) {
  // Rewrites the table in place: each record is read raw, deciphered with XBVPASSWORDIN,
  // enciphered with XBVPASSWORDOUT and written back to the same offset. An empty password skips
  // its half, so the same loop encrypts a plain table, changes a password or removes one.
  RequireExclusive("SetPassword");
  if (XBVISENCRYPTED && APassword == XBVPASSWORDIN) return;
  if (!XBVISENCRYPTED && APassword.empty()) return;
  TableState state(this, DBCOPY);
  if (!XBVISENCRYPTED) XBVPASSWORDIN.clear();
  XBVPASSWORDOUT = APassword;
  // Stays true during the whole pass, even when the password is being removed; the final value is
  // set after the index files are done.
  XBVISENCRYPTED = true;
  XBobjMemo* memo = WITHMEMO ? XbMemo() : nullptr;
  if (memo) {
    memo->ISENCRYPTED = true;
    memo->PASSWORDIN = XBVPASSWORDIN;
    memo->PASSWORDOUT = XBVPASSWORDOUT;
  }
  // Covers the error path, where its destructor tries to read the old record again. On success
  // Restore() at the end does this and lets an error through.
  RecordBack back(this);
  {
    MasterTag master(this);
    CacheState cache(this, true);
    for (int32_t n = 1; n <= NUMRECS; ++n) {
      const int64_t at = RecordOffset(n);
      if (XbRead(at, CURRECORD, static_cast<uint32_t>(RECLEN)) < RECLEN) XbRaise(XBERRREADFAILED, {DFFILENAME});
      if (!XBVPASSWORDIN.empty()) DBEncryption(XBVPASSWORDIN, CURRECORD, CURRECORD, 0, RECLEN);
      RECNUMBER = n;
      // Has to lie between the two cipher steps: it reads memo block numbers from the plain record
      // and may store new ones there.
      if (memo) XbRewriteMemoRecord();
      if (!XBVPASSWORDOUT.empty()) DBEncryption(XBVPASSWORDOUT, CURRECORD, CURRECORD, 1, RECLEN);
      XbWrite(at, CURRECORD, static_cast<uint32_t>(RECLEN));
    }
    // The descriptor block, one cipher unit as the table stores it.  It is
    // taken from the file, so bytes the field layer keeps for itself in its
    // copy (offsets and numbers) do not reach the disk.
    const int32_t block = HEADLEN - 33 - (FILEVERS == VFP3FILE ? 263 : 0);
    // The block is what remains of the header after the first 32 bytes, the terminator and, for
    // VFP, 263 trailing bytes. A header of 129 bytes gives 96, three descriptors of 32; a VFP
    // header of 392 gives 96 as well.
    if (block > 0) {
      std::vector<uint8_t> desc(static_cast<size_t>(block));
      if (XBO_DiskFile::XbRead(32, desc.data(), static_cast<uint32_t>(block)) < block)
        XbRaise(XBERRREADFAILED, {DFFILENAME});
      if (!XBVPASSWORDIN.empty()) DBEncryption(XBVPASSWORDIN, desc.data(), desc.data(), 0, block);
      if (!XBVPASSWORDOUT.empty()) DBEncryption(XBVPASSWORDOUT, desc.data(), desc.data(), 1, block);
      XBO_DiskFile::XbWrite(32, desc.data(), static_cast<uint32_t>(block));
    }
  }
  // Runs while XBVPASSWORDIN still holds the old password and XBVPASSWORDOUT the new one; the line
  // after the loop ends that state.
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i)
    if (IndexStack[i]) IndexStack[i]->IxEncrypt();
  XBVPASSWORDIN = APassword;
  XBVISENCRYPTED = !APassword.empty();
  if (memo) {
    memo->ISENCRYPTED = XBVISENCRYPTED;
    memo->PASSWORDIN = APassword;
  }
  DSTATUS = UPDATED;
  XbHdrWrite(false);
  back.Restore();
}

namespace {

// The memo at block Blk of Memo (CB: its size in bytes).
std::vector<uint8_t> ReadMemo(XBobjMemo* Memo, int32_t Blk, int32_t& CB) {
  const int32_t size = Memo->moMemoSize(Blk);
  // A negative size counts as zero. The 16 spare bytes keep the buffer non-empty, so data() is
  // usable for an empty memo too.
  std::vector<uint8_t> buf(static_cast<size_t>(size < 0 ? 0 : size) + 16);
  CB = size;
  Memo->moMemoRead(buf.data(), Blk, CB);
  return buf;
}

}  // namespace

// Works on the record in CURRECORD, which must be deciphered. Fields that are no memo or have
// block 0 are passed over.
void XBO_dBHandler::XbRewriteMemoRecord() {
  for (int32_t n = 1; n <= NUMFIELDS; ++n) {
    XBobjMemo* memo = XbMemoFieldCheck(n);
    const int32_t blk = memo ? MemoBlock(n) : 0;
    if (blk == 0) continue;
    int32_t cb = 0;
    const std::vector<uint8_t> buf = ReadMemo(memo, blk, cb);
    int32_t at = blk;
    memo->moMemoWrite(buf.data(), at, cb);
    // The write may place the memo in another block and reports it through at; the field then has
    // to follow, or it would still name the old block.
    if (at != blk) XbNumberPutN(n, at);
  }
}

// Fields are paired by number, not by name. A field is skipped when it has no memo here or is no
// memo field in DF.
void XBO_dBHandler::XbCopyMemoRecord(XBO_dBHandler* DF) {
  for (int32_t n = 1; n <= NUMFIELDS; ++n) {
    XBobjMemo* memo = XbMemoFieldCheck(n);
    const int32_t blk = memo ? MemoBlock(n) : 0;
    XBobjMemo* target = blk != 0 ? DF->XbMemoFieldCheck(n) : nullptr;
    if (!target) continue;
    int32_t cb = 0;
    const std::vector<uint8_t> buf = ReadMemo(memo, blk, cb);
    // Block 0 asks the target for a new place. The number that comes back replaces the source's
    // block number, which means nothing in the target's memo file.
    int32_t at = 0;
    target->moMemoWrite(buf.data(), at, cb);
    DF->XbNumberPutN(n, at);
  }
}

// ---------------------------------------------------------------- copies

// Both tables have the same fields (type, length, decimals, offset) and
// store binary fields alike.
static bool SameLayout(const XBO_dBHandler& A, const XBO_dBHandler& B) {
  // Field names are not compared, so tables that differ in names alone still count as alike and
  // take the plain byte copy.
  if (A.RECLEN != B.RECLEN || A.NUMFIELDS != B.NUMFIELDS || (A.FILEVERS == VFP3FILE) != (B.FILEVERS == VFP3FILE))
    return false;
  for (size_t i = 0; i < A.FIELDS.size() && i < B.FIELDS.size(); ++i) {
    const XBR_DBFFIELD &a = A.FIELDS[i], &b = B.FIELDS[i];
    if (a.DBFIELDTYPE() != b.DBFIELDTYPE() || a.StoredLength() != b.StoredLength() ||
        a.DBFIELDDEC() != b.DBFIELDDEC() || a.DBFIELDOFFSET() != b.DBFIELDOFFSET())
      return false;
  }
  return true;
}

// Appends the current record to FilObj. The memo step must follow the byte copy, because it
// overwrites the copied block numbers with those of the target's own memo file.
void XBO_dBHandler::XbCopyRecord(XBO_dBHandler* FilObj) {
  if (SameLayout(*this, *FilObj)) {
    // Copies one byte more than the record, so both buffers need room for RECLEN + 1 bytes.
    std::memcpy(FilObj->CURRECORD, CURRECORD, static_cast<size_t>(RECLEN) + 1);
  } else {
    // Another layout: the record's bytes go over as far as both records
    // reach, the rest of the target record is blank, and no memo field of
    // the target keeps a block number that came from other bytes (it would
    // name a block of another record's memo); memos are copied below.
    FilObj->XbBlank();
    std::memcpy(FilObj->CURRECORD, CURRECORD, static_cast<size_t>(std::min(RECLEN, FilObj->RECLEN)));
    for (int32_t n = 1; n <= FilObj->NUMFIELDS; ++n) {
      const char t = FilObj->Field(n).DBFIELDTYPE();
      // Type B is a memo field except in a VFP table, where its bytes are ordinary data and stay.
      if (t != 'G' && t != 'M' && !(t == 'B' && FilObj->FILEVERS != VFP3FILE)) continue;
      // "No memo" is the number zero where VFP stores block numbers in binary, and blanks where
      // they are text.
      if (FilObj->IsVfpBinary(n))
        FilObj->XbNumberPutN(n, 0);
      else
        std::memset(FilObj->FieldBytes(n), ' ', static_cast<size_t>(FilObj->Field(n).StoredLength()));
    }
  }
  if (WITHMEMO) {
    XbMemo();
    FilObj->XbMemo();
    XbCopyMemoRecord(FilObj);
  }
  FilObj->XbAppend();
}

// The header (plain: a copy starts without a password) and the empty
// memo file of a new table.
static void WriteStructure(XBO_dBHandler* H, const std::string& FilName, bool Exclusive) {
  const int32_t len = H->HEADPROLOG.LOCATION();
  std::vector<uint8_t> hdr(static_cast<size_t>(len));
  if (H->XBO_DiskFile::XbRead(0, hdr.data(), static_cast<uint32_t>(len)) < len)
    XbRaise(XBERRREADFAILED, {H->DFFILENAME});
  // Bytes 4 to 7 of a DBF header are the record count; zero makes the new table empty.
  for (int i = 4; i < 8; ++i) hdr[static_cast<size_t>(i)] = 0;
  // The header comes raw from disk, so the descriptors of an encrypted table are deciphered with
  // its current password. Byte 15, the encryption mark of the dBASE header, is cleared to match.
  if (H->XBVISENCRYPTED && len > 32) {
    const int32_t block = H->HEADLEN - 33 - (H->FILEVERS == VFP3FILE ? 263 : 0);
    if (block > 0 && 32 + block <= len) DBEncryption(H->XBVPASSWORDIN, &hdr[32], &hdr[32], 0, block);
    hdr[15] = 0;
  }
  WriteWholeFile(FilName, hdr, Exclusive);
  if (!H->WITHMEMO) return;
  std::vector<uint8_t> memo(512, 0);
  const uint8_t target = H->FILETARGET;
  std::string memoName;
  if (target == VFP3FILE || target == FXPWITHMEMO) {
    memoName = XbChangeFileExt(FilName, ".fpt");
    // FPT headers store numbers with the high byte first: the next free block is 8 and the block
    // size 0x40, or 64 bytes. Since 8 times 64 is 512, the first memo lands right behind this
    // header.
    memo[3] = 8;
    memo[7] = 0x40;
  } else {
    memoName = XbChangeFileExt(FilName, ".dbt");
    // DBT headers store the low byte first; block 1 is the first one after the 512-byte header.
    memo[0] = 1;
    // The title field holds what fits of the alias.
    if (target == DB4WITHMEMO) {
      std::memcpy(&memo[8], H->DALIAS.data(), std::min<size_t>(H->DALIAS.size(), 8));
      memo[18] = 2;
      memo[19] = 1;
      // Bytes 20 and 21 give the block length, low byte first: 0x0200 is 512.
      memo[21] = 2;
    } else {
      // 504 is what a 512-byte header leaves after offset 8, so a long alias cannot run past the
      // buffer.
      std::memcpy(&memo[8], H->DALIAS.data(), std::min<size_t>(H->DALIAS.size(), 504));
    }
  }
  WriteWholeFile(memoName, memo, Exclusive);
}

// An existing file of that name is overwritten without a question; callers that might name the
// table itself call RefuseSelfTarget first.
void XBO_dBHandler::XbCopyStructure(const std::string& FilName) { WriteStructure(this, FilName, false); }

// Writing the target's structure truncates it, which would destroy the source if both were one
// file. A target that does not exist yet passes.
void XBO_dBHandler::RefuseSelfTarget(const char* What, const std::string& FilName) const {
  struct stat self {};
  const std::string name = XBO_DiskFile::XbGetExpandedFile(FilName);
  bool same = ::stat(DFFILENAME.c_str(), &self) == 0 && SameFile(self, name);
  if (!same && WITHMEMO) {
    const std::string ours = XBobjMemo::MemoFileName(DFFILENAME, FILEVERS);
    struct stat memo {};
    if (::stat(ours.c_str(), &memo) == 0) {
      // The new memo file lies beside the target with the extension .dbt or .fpt, so those names
      // are compared with this table's memo as well.
      same = SameFile(memo, name) || SameFile(memo, XbChangeFileExt(name, ".dbt")) ||
             SameFile(memo, XbChangeFileExt(name, ".fpt"));
    }
  }
  if (same) RaiseNoFullAccess(What, name);
}

namespace {

// A copy or sort target: a new handler over FilName with the password,
// written without locks (FILEISLOCKED), both memo files open; at the end it
// is unlocked, its header due, and freed (which writes the header).
class CopyTarget {
 public:
  CopyTarget(XBO_dBHandler* Source, const std::string& FilName, const std::string& APassword)
      : t_(XbOpenTable<XBO_dBHandler>(FilName, "", true, false)) {
    // The table at FilName must exist by now, written by WriteStructure. It has no records yet, so
    // setting the password touches just its header and descriptors, and records appended later
    // come under it.
    t_->XbSetPassword(APassword);
    t_->FILEISLOCKED = true;
    if (Source->WITHMEMO) {
      Source->XbMemo();
      t_->XbMemo();
    }
  }
  ~CopyTarget() {
    t_->FILEISLOCKED = false;
    t_->DSTATUS = UPDATED;
    try {
      t_.reset();
    } catch (...) {
    }
  }
  XBO_dBHandler* get() const { return t_.get(); }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;

 private:
  std::unique_ptr<XBO_dBHandler> t_;
};

}  // namespace

void XBO_dBHandler::XbCopyFile(const std::string& FilName, const std::string& APassword) {
  RefuseSelfTarget("CopyFile", FilName);
  CopyVisible(FilName, APassword, false);
}

void XBO_dBHandler::CopyVisible(const std::string& FilName, const std::string& APassword, bool PreCreated) {
  // The waiting time is divided into tries: 5000 ms with a delay of 100 ms gives 50. A delay of
  // zero means a single try, which also avoids dividing by zero.
  int32_t tries = DFACCESSMSECDELAY > 0 ? DFACCESSMILISECONDS / DFACCESSMSECDELAY : 1;
  if (tries < 1) tries = 1;
  bool locked = false;
  for (int32_t i = 0; i < tries && !locked; ++i) {
    locked = XbFLock();
    if (!locked && i + 1 < tries) XbRetrySleep(DFACCESSMSECDELAY);
  }
  if (!locked) RaiseNoFullAccess("CopyFile", DFFILENAME);
  // Declared before the record guard and the target, so it is destroyed after them: the source
  // stays locked until the copy is closed and the position is back.
  struct LockOff {
    XBO_dBHandler* h;
    ~LockOff() {
      try {
        h->XbLockOff();
      } catch (...) {
      }
    }
  } lockOff{this};
  // The header is read again under the lock, so records that others appended before it are
  // counted.
  XbHdrRead();
  XbStatusUpdate(StatusStart, StatusCopy, NUMRECS);
  RecordBack back(this);
  WriteStructure(this, FilName, PreCreated);
  CopyTarget target(this, FilName, APassword);
  XbGetRec(TOP_RECORD);
  // Walking by TOP_RECORD and NEXT_RECORD follows the current order and leaves out what the filter
  // or the deleted setting hides. XbPack sets those switches beforehand to decide what is copied.
  while (!FILE_EOF) {
    XbStatusUpdate(StatusCopy, RECNUMBER, 0);
    XbCopyRecord(target.get());
    XbGetRec(NEXT_RECORD);
  }
  XbStatusUpdate(StatusStop, 0, 0);
  back.Restore();
}

// ---------------------------------------------------------------- pack

void XBO_dBHandler::XbPack() {
  RequireExclusive("Pack");
  const bool filterOn = FFilterOn, useDeleted = USEDELETEDREC;
  struct Switches {
    XBO_dBHandler* h;
    bool filterOn, useDeleted;
    ~Switches() {
      h->FFilterOn = filterOn;
      h->USEDELETEDREC = useDeleted;
    }
  } switches{this, filterOn, useDeleted};
  CacheState cache(this);
  {
    MasterTag master(this);
    // Deleted records are left out of the copy and so disappear. The filter must be off, or
    // records it merely hides would be lost with them.
    USEDELETEDREC = false;
    FFilterOn = false;
    XbSetDBFCache(false);
    XbSetDBFCache(true);
    // The temporary table and memo are made here, new, before anything
    // is written into them.
    const std::string folder = Folder(DFFILENAME);
    const bool memo = WITHMEMO;
    const std::string memoExt =
        (FILETARGET == VFP3FILE || FILETARGET == FXPWITHMEMO) ? std::string(".fpt") : std::string(".dbt");
    std::string temp, tempMemo;
    for (int attempt = 0;; ++attempt) {
      // The temporary files lie in the table's own folder because rename and link do not work
      // across file systems.
      temp = folder + LowerAscii(UNIQUE_FIELD()) + ".dbf";
      if (!CreateExclusive(temp)) {
        if (attempt > 1000) XbRaise(XBERRREWRITEFAILED, {temp});
        continue;
      }
      if (!memo) break;
      // Both names must be new. If the memo name is taken, the table file just made is removed and
      // the next pass tries another pair.
      tempMemo = XbChangeFileExt(temp, memoExt);
      if (CreateExclusive(tempMemo)) break;
      ::unlink(temp.c_str());
      if (attempt > 1000) XbRaise(XBERRREWRITEFAILED, {tempMemo});
    }
    try {
      // The copy gets the table's present password, so packing keeps an encrypted table encrypted.
      CopyVisible(temp, XBVPASSWORDIN, true);
    } catch (...) {
      RemoveFiles({&temp, &tempMemo});
      throw;
    }
    const std::string tableName = DFFILENAME;
    const std::string memoName = memo ? XBobjMemo::MemoFileName(DFFILENAME, FILEVERS) : std::string();
    // Memo and table are closed before the swap, since open descriptors would go on using the old
    // files after the renames.
    MEMOOBJECT.reset();
    XbCloseFile();
    // The originals are set aside under new names, the packed files are
    // renamed over them, and only then are the set-aside copies removed;
    // any failure puts the originals back.
    std::string keptTable, keptMemo;
    // A hard link gives the original a second name while the first stays valid, so the later
    // rename replaces the table without a moment in which its name is missing. A name clash leads
    // to another try; any other error gives up.
    auto setAside = [&](const std::string& From, std::string& Kept) {
      for (int attempt = 0;; ++attempt) {
        Kept = folder + LowerAscii(UNIQUE_FIELD()) + ".bak";
        if (::link(From.c_str(), Kept.c_str()) == 0) return true;
        if (errno != EEXIST || attempt > 1000) return false;
      }
    };
    bool ok = setAside(tableName, keptTable) && (!memo || setAside(memoName, keptMemo));
    bool tableMoved = false;
    if (ok) {
      tableMoved = DoRename(temp.c_str(), tableName.c_str()) == 0;
      ok = tableMoved && (!memo || DoRename(tempMemo.c_str(), memoName.c_str()) == 0);
    }
    if (!ok) {
      // The table alone can need putting back: when the memo's rename fails, the original memo is
      // still under its own name.
      if (tableMoved) ::rename(keptTable.c_str(), tableName.c_str());
      RemoveFiles({&keptTable, &keptMemo, &temp, &tempMemo});
      // The handler opens the table again before the error goes out, so it does not stay closed.
      XbReset();
      XbRaise(XBERRRENAMEFAILED, {tableName});
    }
    RemoveFiles({&keptTable, &keptMemo});
    XbReset();
    if (XBO_DiskFile::XbRead(0, HEADPROLOG.b, 32) < 32) XbRaise(XBERRREADFAILED, {DFFILENAME});
    HEADLEN = HEADPROLOG.LOCATION();
    // The count comes from the file size. With HEADLEN 129, RECLEN 50 and ten records plus the end
    // mark, the file has 630 bytes, and 501 / 50 gives 10; the division drops the mark.
    NUMRECS = static_cast<int32_t>((XbFileSize() - HEADLEN) / RECLEN);
    XbSetDBFCache(false);
    XbSetDBFCache(true);
    XbStatusUpdate(StatusStop, 0, 0);
  }
  // Stands after the block, so the master tag is back and XbReindex can remember its name and
  // select it again.
  XbReindex();
  XbSetDBFCache(cache.Was());
  // Restored before the read below, so that the first record is chosen under the caller's filter
  // and deleted setting. The Switches guard does the same when an error leaves the method early.
  FFilterOn = filterOn;
  USEDELETEDREC = useDeleted;
  XbGetRec(TOP_RECORD);
}

void XBO_dBHandler::XbPackMemo() {
  RequireExclusive("Pack");
  CacheState cache(this);
  bool removed = false;
  {
    MasterTag master(this);
    XBobjMemo* memo = WITHMEMO ? XbMemo() : nullptr;
    XbSetDBFCache(false);
    XbSetDBFCache(true);
    XbStatusUpdate(StatusStart, StatusPack, NUMRECS);
    int32_t J = 0;
    const int32_t total = NUMRECS;
    for (int32_t I = 1; I <= total; ++I) {
      if (XbRead(RecordOffset(I), CURRECORD, static_cast<uint32_t>(RECLEN)) < RECLEN)
        XbRaise(XBERRREADFAILED, {DFFILENAME});
      if (XBVISENCRYPTED) DBEncryption(XBVPASSWORDIN, CURRECORD, CURRECORD, 0, RECLEN);
      RECNUMBER = I;
      if (!XbDelFlag()) {
        ++J;
        if (J != I) {
          RECMODIFIED = true;
          XbPutRec(J);
        }
      } else if (memo) {
        // Blocks of a dropped record are released in the memo file. Records that are kept hold on
        // to their block numbers, so the memo file itself is not rebuilt.
        for (int32_t n = 1; n <= NUMFIELDS; ++n) {
          if (!XbMemoFieldCheck(n)) continue;
          const int32_t blk = MemoBlock(n);
          if (blk <= 0) continue;
          memo->MEMOLOCATION = blk;
          memo->moMemoBlockRelease(blk);
        }
      }
      XbStatusUpdate(StatusPack, I, 0);
    }
    // When nothing was deleted, J equals NUMRECS and both the file and its indexes are left alone.
    if (J < NUMRECS) {
      NUMRECS = J;
      const uint8_t eof = EOFMARK;
      XBO_DiskFile::XbWrite(RecordOffset(static_cast<int64_t>(J) + 1), &eof, 1);
      XbTruncate(static_cast<uint32_t>(RecordOffset(static_cast<int64_t>(J) + 1) + 1));
      DSTATUS = UPDATED;
      XbHdrWrite(false);
      removed = true;
      XbSetDBFCache(false);
    }
    XbStatusUpdate(StatusStop, 0, 0);
    // The master tag is still detached here, so XbReindex selects no order afterwards. The guard
    // puts the pointer back at the end of the block, and the code below opens that tag again.
    if (removed) XbReindex();
  }
  XbSetDBFCache(cache.Was());
  if (IndexMaster) IndexMaster->TagOpen(0);
  XbGetRec(TOP_RECORD);
}

void XBO_dBHandler::XbZap() {
  RequireExclusive("Zap");
  if (WITHMEMO) {
    XBobjMemo* memo = XbMemo();
    if (memo) {
      uint8_t buf[512] = {};
      // The old header is read first so that its other fields survive; just the next free block is
      // set back, to 8 for FPT files and 1 for the rest, as in a new memo file.
      memo->XbRead(0, buf, 512);
      buf[0] = buf[1] = buf[2] = buf[3] = 0;
      if (memo->TYPEMEMO == FXPWITHMEMO || memo->TYPEMEMO == VFP3FILE) buf[3] = 8;
      else buf[0] = 1;
      memo->XbWrite(0, buf, 512);
      memo->XbTruncate(512);
      // The memo object is dropped, so nothing it remembers of the old contents is used again.
      MEMOOBJECT.reset();
    }
  }
  NUMRECS = 0;
  RECNUMBER = 0;
  DSTATUS = UPDATED;
  const uint8_t eof = EOFMARK;
  // With no records the end mark stands directly behind the header, where the first record would
  // begin, and the file ends one byte later.
  XBO_DiskFile::XbWrite(HEADLEN, &eof, 1);
  XbTruncate(static_cast<uint32_t>(HEADLEN + 1));
  if (CacheRead) {
    XbSetDBFCache(false);
    XbSetDBFCache(true);
  }
  XbHdrWrite(false);
  XbGetRec(TOP_RECORD);
  XbReindex();
}

// ---------------------------------------------------------------- sort

void XBO_dBHandler::XBobjSortDB::OutputWord() {
  TxbVariant key(256);
  int32_t rec = 0;
  // Without a master tag the records are fetched by number alone; the order comes from the
  // sorter's keys.
  MasterTag detached(CurFile);
  while (GetNextKey(&key, rec)) {
    CurFile->XbGetRec(rec);
    ++KeyCnt;
    CurFile->XbStatusUpdate(StatusCopy, KeyCnt, 0);
    // A plain byte copy is enough because NewFile was made from this table's own structure. The
    // memo copy has to come afterwards to replace the block numbers taken over here.
    std::memcpy(NewFile->CURRECORD, CurFile->CURRECORD, static_cast<size_t>(CurFile->RECLEN));
    if (CurFile->WITHMEMO) CurFile->XbCopyMemoRecord(NewFile);
    NewFile->XbAppend();
  }
}

// Collects a key and record number for each visible record, so rows hidden by the filter or the
// deleted setting do not reach the sorted table.
void XBO_dBHandler::XbLoadToIndex(XBobjSortDB& IxColl, const std::string& ZFld) {
  TxbExpHandler expr(DBFEXPLINK.get(), ZFld, DALIAS);
  TxbVariant key(256);
  XbStatusUpdate(StatusStart, StatusSort, NUMRECS);
  XbGetRec(TOP_RECORD);
  while (!FILE_EOF) {
    expr.ExpressionAsVariant(key);
    IxColl.AddKey(&key, RECNUMBER);
    XbStatusUpdate(StatusSort, RECNUMBER, 0);
    XbGetRec(NEXT_RECORD);
  }
  XbStatusUpdate(StatusStop, 0, 0);
}

void XBO_dBHandler::XbCopyFromIndex(XBobjSortDB& IxColl, const std::string& FilName, const std::string& APassword) {
  XbStatusUpdate(StatusStart, StatusCopy, IxColl.Count());
  IxColl.KeyCnt = 0;
  // The structure has to be on disk before CopyTarget, which opens the file by name.
  XbCopyStructure(FilName);
  CopyTarget target(this, FilName, APassword);
  IxColl.CurFile = this;
  IxColl.NewFile = target.get();
  IxColl.OutputWord();
  XbStatusUpdate(StatusStop, 0, 0);
}

void XBO_dBHandler::XbSortFile(const std::string& FilName, const std::string& APassword, const std::string& ZFld,
                               XBsetSortStatus IsAscend) {
  const std::string key = TRIM(ZFld);
  // The limit applies to the text of the sort expression after trimming, not to the key values it
  // yields.
  if (key.empty() || static_cast<int32_t>(key.size()) > MaxSortSize)
    XbRaise(XBERRSORTLENGTH, {MaxSortSize, static_cast<int32_t>(key.size())});
  const std::string name = CHANGEFILEEXTEMPTY(TRIM(FilName), ".dbf");
  if (UsableFileName(name) && ::access(name.c_str(), F_OK) == 0) {
    try {
      // An existing target is opened and closed once as a trial, so one that cannot be opened is
      // refused before the keys are collected and before it is overwritten.
      XBO_DiskFile probe(name, true, false);
      probe.XbReset();
    } catch (const Exception&) {
      RaiseNoFullAccess("SortFile", name);
    }
  }
  RefuseSelfTarget("SortFile", name);
  RecordBack back(this, RECNUMBER);
  // SortUp sorts ascending; any other value passed in IsAscend sorts descending.
  XBobjSortDB sorter(MaxSortSize, false, IsAscend == SortUp, nullptr);
  XbLoadToIndex(sorter, key);
  XbCopyFromIndex(sorter, name, APassword);
  back.Restore();
}

}  // namespace vantrel
