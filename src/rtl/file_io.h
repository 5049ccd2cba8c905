// Untyped and text file objects of the script file routines.
//
// A script file variable ("File", "TextFile") holds the handle of one of
// these objects; the assign routines make them through the current run's
// RunResources (rtl/run_resources.h), which frees them when the run ends
// (or, closed, when their variable is assigned again).  Closing keeps the
// object, so Reset, Rewrite and Append reopen the name.
//
// Every operation below is quiet: it leaves its outcome in the per-thread
// I/O result (rtl/io_result.h) and returns at once, doing nothing, while a
// code is pending.  A raising script routine calls IoCheck() afterwards.
// A nil variable reaches the Unassigned() object, whose every operation
// gives code 102 ("File not assigned"); so does a handle the current run did
// not make as an object of that kind (a text file passed where an untyped
// file is declared, both being "Pointer" to the script, a handle kept from
// another run, or any other pointer value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// States of a file object (the script constants fmClosed ... fmAppend).
enum FileState : uint32_t {
  fmClosed = 0xD7B0,
  fmInput = 0xD7B1,
  fmOutput = 0xD7B2,
  fmInOut = 0xD7B3,
  fmAppend = 0xD7B4,
};

class UntypedFile {
 public:
  explicit UntypedFile(std::string name) : name_(std::move(name)), assigned_(true) {}
  ~UntypedFile();
  UntypedFile(const UntypedFile&) = delete;
  UntypedFile& operator=(const UntypedFile&) = delete;

  // The object shared by every nil variable: all operations give 102.
  static UntypedFile& Unassigned();
  // The object a script variable at SLOT holds: Unassigned() for nil and
  // for a value that is not an untyped-file object of the current run.
  static UntypedFile& Of(const void* slot);

  const std::string& Name() const { return name_; }
  uint32_t Mode() const { return mode_; }
  int64_t RecordSize() const { return record_size_; }
  int Descriptor() const { return fd_; }

  // Opens the existing file (read and write, or read only where writing is
  // not allowed) with records of RECORD_SIZE bytes; an open file is closed
  // first.  A record size below 1 gives 106.
  void Reset(int64_t record_size);
  // Creates or truncates the file and opens it for reading and writing.
  void Rewrite(int64_t record_size);
  // 103 when not open.
  void Close();
  // Deletes / renames the named file; on success Rename rebinds the object.
  void Erase();
  void Rename(std::string_view new_name);
  // True at or past the end (and when the answer cannot be had).
  bool Eof();
  // Reads up to COUNT records into BUF (which must hold them all); returns
  // the number of whole records read.  A short read is not an error.
  int64_t BlockRead(void* buf, int64_t count);
  // BlockRead into the 8-bit string at ASLOT: the string is made unique and
  // at least COUNT characters long (never shortened), then records are read
  // into its characters, no more than fit in it.
  int64_t BlockReadString(void* aslot, int64_t count);
  // Writes COUNT records from BUF; returns the number written (101 when the
  // disk takes fewer).
  int64_t BlockWrite(const void* buf, int64_t count);
  // BlockWrite from the characters of the 8-bit string at ASLOT, never
  // past its length.
  int64_t BlockWriteString(const void* aslot, int64_t count);
  // Size and position in records (0 on failure).
  int64_t FileSize();
  int64_t FilePos();
  // Moves to record POS.
  void Seek(int64_t pos);
  // Cuts the file at the current position.
  void Truncate();

 private:
  UntypedFile() = default;  // the unassigned object
  bool Ready();             // nothing pending, assigned and open
  int64_t ReadBytes(char* dst, int64_t bytes);

  std::string name_;
  bool assigned_ = false;
  int fd_ = -1;
  uint32_t mode_ = fmClosed;
  int64_t record_size_ = 128;
};

class TextFile {
 public:
  explicit TextFile(std::string name) : name_(std::move(name)), assigned_(true) {}
  ~TextFile();  // flushes what was written and closes
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  static TextFile& Unassigned();
  static TextFile& Of(const void* slot);

  const std::string& Name() const { return name_; }
  uint32_t Mode() const { return mode_; }

  // Open for reading / create or truncate for writing / open an existing
  // file for writing at its end.  An open file is closed first.
  void Reset();
  void Rewrite();
  void Append();
  // Flushes and closes (103 when not open).
  void Close();
  // True at the end of the input (103 when not open, 104 when open for
  // writing; true then too).
  bool Eof();
  // Writes S / S and a line feed (105 when not open for writing).
  void Write(std::string_view s);
  void WriteLn(std::string_view s);
  // The rest of the current line without its end (LF, CR LF or CR), moving to
  // the next line; '' at the end of the file.  104 when not open for input.
  std::string ReadLn();
  // Skips blanks, tabs and line ends; true when the end of the file follows.
  bool SeekEof();
  // Puts the written text on disk.
  void Flush();
  void Erase();
  void Rename(std::string_view new_name);

 private:
  TextFile() = default;
  bool Ready();
  bool FillBuffer();  // false at end or on error
  // True when an unread byte is at pos_ (filling the buffer as needed and
  // passing over the LF of a CR LF whose CR ended the last line read).
  bool HaveInput();
  bool FlushBuffer();

  std::string name_;
  bool assigned_ = false;
  int fd_ = -1;
  uint32_t mode_ = fmClosed;
  std::string buf_;     // pending output, or input read ahead
  std::size_t pos_ = 0;  // next unread byte of buf_ when reading
  bool skip_lf_ = false;  // the last line ended at a CR that closed the buffer
};

// Appends TEXT and a line feed to the file NAME, creating it when missing.
// Raises EInOutError for a failing open, write or close; a failed open
// writes nothing.
void AppendLineToFile(std::string_view name, std::string_view text);

}  // namespace vantrel
