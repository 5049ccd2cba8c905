// The stream classes without a script: pipes on both ends, a reader that
// closed, hostile lengths on a pipe, and the 32-bit-free positions of the
// memory and string streams.
#include "rtl/streams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// Holds both ends of a pipe, or -1 for each when none could be made. It has no destructor: each
// end is closed either by the pipe stream that takes it over or by the test itself.
struct Pipe {
  int Read = -1, Write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      Read = fds[0];
      Write = fds[1];
    }
  }
};

// Descriptor numbers are reused, so this tells something about a closed one only while nothing
// else has been opened since.
bool IsOpen(int Fd) { return ::fcntl(Fd, F_GETFD) != -1; }

TEST(PipeStreams, WriteEndToReadEnd) {
  RtlStartup();
  Pipe p;
  ASSERT_GE(p.Read, 0);
  auto* out = new TOutputPipeStream(p.Write);
  auto* in = new TInputPipeStream(p.Read);
  out->WriteBuffer("hello", 5);
  EXPECT_EQ(in->NumBytesAvailable(), 5u);
  char buf[8] = {};
  EXPECT_EQ(in->Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(in->NumBytesAvailable(), 0u);

  EXPECT_THROW(out->Read(buf, 1), EStreamError);
  EXPECT_THROW(out->Seek(0, TStream::soFromCurrent), EPipeSeek);
  EXPECT_THROW(out->Position(), EPipeSeek);
  EXPECT_THROW(in->Write("x", 1), EStreamError);
  try {
    in->Write("x", 1);
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "TInputPipeStream.Write is not implemented");
  }

  out->WriteBuffer("0123456789", 10);
  // A pipe cannot move, so a forward seek reads and drops bytes, and the position counts
  // everything taken so far. The digits start at position 5, so position 8 holds 3 and position 12
  // holds 7.
  EXPECT_EQ(in->Seek(3, TStream::soFromCurrent), 8);  // 5 read, 3 skipped
  EXPECT_EQ(in->ReadByte(), '3');
  EXPECT_EQ(in->Seek(12, TStream::soFromBeginning), 12);
  EXPECT_EQ(in->ReadByte(), '7');
  EXPECT_EQ(in->Position(), 13);
  // Going back would need bytes that are already consumed, and the end of a pipe is unknown. A
  // refused seek must consume nothing, hence the unchanged position afterwards.
  EXPECT_THROW(in->Seek(0, TStream::soFromBeginning), EPipeSeek);
  EXPECT_THROW(in->Seek(-1, TStream::soFromCurrent), EPipeSeek);
  EXPECT_THROW(in->Seek(0, TStream::soFromEnd), EPipeSeek);
  EXPECT_EQ(in->Position(), 13);

  // The write end has to be closed before the reads below: while it is open, reading the drained
  // pipe would block instead of returning 0.
  delete out;
  EXPECT_FALSE(IsOpen(p.Write));
  EXPECT_EQ(in->Read(buf, 8), 2);  // what was left, then the end
  EXPECT_EQ(in->Read(buf, 8), 0);
  delete in;
  EXPECT_FALSE(IsOpen(p.Read));
}

TEST(PipeStreams, ClosedReaderIsAWriteErrorNotADeadProcess) {
  RtlStartup();
  Pipe p;
  ::close(p.Read);
  TOutputPipeStream out(p.Write);
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process, so
  // getting past this line needs that signal disarmed. WriteBuffer then throws, while Write just
  // reports 0 bytes.
  EXPECT_THROW(out.WriteBuffer("data", 4), EWriteError);
  EXPECT_EQ(out.Write("data", 4), 0);
}

TEST(PipeStreams, HandleStreamLeavesTheHandleOpen) {
  Pipe p;
  { THandleStream h(p.Write); }
  // This class does not own its descriptor, unlike the two pipe streams, so the test closes both
  // ends by hand.
  EXPECT_TRUE(IsOpen(p.Write));
  ::close(p.Write);
  ::close(p.Read);
}

TEST(PipeStreams, HostileStringLengthOnAPipe) {
  // The first four bytes are a little-endian signed length: -1, then 2147483647 with 5 bytes
  // following, then 6 with only 3 following. With the write end closed, a short read meets the end
  // instead of waiting.
  const struct {
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {std::string("\xff\xff\xff\xff", 4), "Invalid string length -1"},
      {std::string("\xff\xff\xff\x7f", 4) + "short", "Read beyond end of stream"},
      {std::string("\x06\x00\x00\x00", 4) + "abc", "Read beyond end of stream"},
  };
  for (const auto& t : cases) {
    Pipe p;
    ASSERT_EQ(::write(p.Write, t.Bytes.data(), t.Bytes.size()), static_cast<ssize_t>(t.Bytes.size()));
    ::close(p.Write);
    TInputPipeStream in(p.Read);
    try {
      in.ReadAnsiString();
      ADD_FAILURE() << t.Message;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), t.Message);
    }
  }
  Pipe p;
  const std::string ok = std::string("\x02\x00\x00\x00", 4) + "ab";
  ASSERT_EQ(::write(p.Write, ok.data(), ok.size()), 6);
  ::close(p.Write);
  TInputPipeStream in(p.Read);
  EXPECT_EQ(in.ReadAnsiString(), "ab");
}

TEST(PipeStreams, CopyFromAPipeCopiesToItsEnd) {
  Pipe p;
  ASSERT_EQ(::write(p.Write, "abcdef", 6), 6);
  ::close(p.Write);
  TInputPipeStream in(p.Read);
  TMemoryStream m;
  // A count of 0 means everything up to the end of the source, and the result is the number of
  // bytes copied.
  EXPECT_EQ(m.CopyFrom(in, 0), 6);
  EXPECT_EQ(m.DataString(), "abcdef");
}

TEST(MemoryStreams, PositionsAndSizes) {
  // Each seek starts at position 1 in the 3 bytes abc. Positions past the end are allowed (3 + 10
  // = 13), negative ones are not (3 - 4 = -1), nor is the unknown origin 7. An expected value of
  // -2 is turned into 2 below, since -1 already marks a refusal.
  const struct {
    int64_t Offset;
    int Origin;
    int64_t Expected;  // -1: refused
  } seeks[] = {
      {0, TStream::soFromBeginning, 0},  {4, TStream::soFromBeginning, 4},   {-1, TStream::soFromBeginning, -1},
      {-3, TStream::soFromEnd, 0},       {-4, TStream::soFromEnd, -1},       {10, TStream::soFromEnd, 13},
      {1, TStream::soFromCurrent, -2},   {0, 7, -1},
  };
  for (const auto& t : seeks) {
    TMemoryStream m;
    m.Write("abc");
    m.SetPosition(1);
    int64_t want = t.Expected == -2 ? 2 : t.Expected;
    if (want < 0) {
      EXPECT_THROW(m.Seek(t.Offset, t.Origin), EStreamError) << t.Offset << "/" << t.Origin;
      EXPECT_EQ(m.Position(), 1);
    } else {
      EXPECT_EQ(m.Seek(t.Offset, t.Origin), want) << t.Offset << "/" << t.Origin;
    }
  }
  TStringStream s("abc");
  EXPECT_THROW(s.SetPosition(-1), EStreamError);
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  s.SetSize(1);
  EXPECT_EQ(s.DataString(), "a");
  // Moves past the end of the 1-byte text without growing it; the write then fills the gap with
  // two zero bytes.
  s.SetPosition(3);
  s.WriteString("d");
  EXPECT_EQ(s.DataString(), std::string("a\0\0d", 4));
}

TEST(MemoryStreams, LoadFromStreamIsAllOrNothing) {
  TStringStream src("abcdef");
  TMemoryStream m;
  m.Write("keep");
  // Loading ignores this position and takes the source from its beginning.
  src.SetPosition(4);
  m.LoadFromStream(src);
  EXPECT_EQ(m.DataString(), "abcdef");
  EXPECT_EQ(m.Position(), 0);
  // The base class fails as a source, and the text loaded before must survive that.
  TStream bare;
  EXPECT_THROW(m.LoadFromStream(bare), EStreamError);
  EXPECT_EQ(m.DataString(), "abcdef");
}

}  // namespace
}  // namespace vantrel
