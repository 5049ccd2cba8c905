#include "rtl/memory_stream.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

TEST(MemoryStream, WriteReadSeekAndClear) {
  TMemoryStream m;
  EXPECT_EQ(m.Write("hello"), 5);
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(m.Read(buf, 8), 0);
  EXPECT_EQ(m.Seek(-2, TMemoryStream::soFromEnd), 3);
  m.Write("LO!");
  EXPECT_EQ(m.DataString(), "helLO!");
  m.Seek(2, TMemoryStream::soFromEnd);  // beyond the end: a write fills the gap with zeros
  m.Write("x");
  EXPECT_EQ(m.DataString(), std::string("helLO!\0\0x", 9));
  // A position before the start is refused; the stream stays where it was.
  EXPECT_THROW(m.Seek(-100, TMemoryStream::soFromCurrent), EStreamError);
  EXPECT_EQ(m.Position(), 9);
  m.SetSize(2);
  EXPECT_EQ(m.DataString(), "he");
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Write(nullptr, 5), 0);
  EXPECT_EQ(m.Write("abc", -1), 0);
}

}  // namespace
}  // namespace vantrel
