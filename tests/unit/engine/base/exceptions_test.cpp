/*
 * Checks the text of raised engine errors and the interface methods of the engine's base class.
 * Each raising call runs inside RaisedMessage, which turns a zrException into a string, so a test
 * compares one line: the message, then a location from a given position or from the first suitable
 * declaration. TPlaced supplies declarations at chosen positions. The last test queries a stack
 * object for its interfaces and shows that reference counting does not end its life.
 */
#include "engine/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/base_class.h"

namespace vantrel {
namespace {

// A positioned object for the declaration forms of the raising routines.
class TPlaced : public TZaroBaseDeclClass {
 public:
  explicit TPlaced(TDocPos p) : pos_(std::move(p)) {}
  TDocPos GetDocPos() const override { return pos_; }

 private:
  TDocPos pos_;
};

template <typename F>
std::string RaisedMessage(F f) {
  try {
    f();
  } catch (const zrException& e) {
    return e.Message();
  }
  return "<nothing raised>";
}

TEST(Exceptions, FormatLocation) {
  struct Case {
    TDocPos pos;
    const char* expected;
  };
  // Line and column appear only when both are non-zero, and the file only when it has a name,
  // independently of each other: {3, 0, "s.p"} gives just the file. The largest 32-bit line must
  // print unsigned, not as -1.
  const Case cases[] = {
      {{3, 7, "s.p"}, "Oops at line 3, column 7 in file \"s.p\""},
      {{0, 7, ""}, "Oops"},
      {{3, 0, "s.p"}, "Oops in file \"s.p\""},
      {{3, 7, ""}, "Oops at line 3, column 7"},
      {{0, 0, ""}, "Oops"},
      {{4294967295u, 1, ""}, "Oops at line 4294967295, column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLocation("Oops", c.pos), c.expected);
}

TEST(Exceptions, RaisingRoutines) {
  TPlaced unplaced({0, 0, ""});
  TPlaced lineOnly({5, 0, "x.p"});
  TPlaced placed({4, 2, ""});
  TPlaced later({9, 9, "z.p"});
  // The first declaration with both line and column wins. Null and {0, 0} are skipped here; below,
  // {5, 0, "x.p"} is skipped although it names a file, and {9, 9} comes too late to count.
  EXPECT_EQ(RaisedMessage([&] { ZaroException("Msg", {nullptr, &unplaced, &placed}); }), "Msg at line 4, column 2");
  EXPECT_EQ(RaisedMessage([&] { ZaroException("Msg", {&lineOnly, &placed, &later}); }), "Msg at line 4, column 2");
  // The list type is spelled out because a bare {} could also build a TDocPos.
  EXPECT_EQ(RaisedMessage([&] { ZaroException("Msg", std::initializer_list<const TZaroBaseDeclClass*>{}); }), "Msg");
  EXPECT_EQ(RaisedMessage([&] { ZaroException("Msg", {nullptr, &unplaced}); }), "Msg");
  EXPECT_EQ(RaisedMessage([] { ZaroException("Msg"); }), "Msg");
  EXPECT_EQ(RaisedMessage([] { _ZaroException("Msg"); }), "Msg");
  EXPECT_EQ(RaisedMessage([] { ZaroException("Msg", TDocPos{1, 2, "f.p"}); }), "Msg at line 1, column 2 in file \"f.p\"");
  EXPECT_EQ(RaisedMessage([&] { ZaroExceptionFmt("%s: %d", {"n", 42}, {&placed}); }), "n: 42 at line 4, column 2");
  EXPECT_EQ(RaisedMessage([] { ZaroExceptionFmt("x%dy", {-7}, TDocPos{2, 3, ""}); }), "x-7y at line 2, column 3");
}

TEST(Exceptions, ClassNameAndText) {
  try {
    ZaroException("boom");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "zrException");
    EXPECT_EQ(e.Text(), "zrException: boom");
    EXPECT_NE(dynamic_cast<const zrException*>(&e), nullptr);
  }
}

TEST(Exceptions, OutsideTextIsNeverADirective) {
  // Arguments are inserted in one pass and not scanned again, so the %d inside the text stays;
  // only the format's own %% shrinks to one sign.
  EXPECT_EQ(RaisedMessage([] { ZaroExceptionFmt("Runtime error: \"%s\"", {"100%d"}); }), "Runtime error: \"100%d\"");
  EXPECT_EQ(RaisedMessage([] { ZaroExceptionFmt("%s", {std::string("a%sb%%")}); }), "a%sb%%");
  EXPECT_EQ(RaisedMessage([] { ZaroExceptionFmt("100%%", {}); }), "100%");
}

TEST(Exceptions, MismatchedFormatRaisesTheFormatError) {
  // The single text argument fails each format in its own way: wrong type, one argument too few,
  // unknown directive.
  const char* formats[] = {"%d", "%s %s", "%k"};
  for (const char* f : formats) {
    try {
      ZaroExceptionFmt(f, {"text"});
      ADD_FAILURE() << f;
    } catch (const zrException&) {
      ADD_FAILURE() << "engine error instead of the format error for " << f;
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find("Invalid format"), std::string::npos) << e.Message();
    }
  }
}

// ---------------------------------------------------------------------------
// Base classes

struct IProbe : IUnknown {
  static constexpr TGUID IID = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual int Probe() = 0;

 protected:
  ~IProbe() = default;
};

class TProbed : public TZaroBaseDeclClass, public IProbe {
 public:
  TDocPos GetDocPos() const override { return NullDocPos; }
  int Probe() override { return 7; }
  // The cast moves the pointer to the IProbe part before it is stored as void*; a caller's cast
  // back to IProbe is valid only because of this.
  HRESULT QueryInterface(const TGUID& IID, void*& Obj) override {
    if (IID == IProbe::IID) {
      Obj = static_cast<IProbe*>(this);
      return S_OK;
    }
    return TZaroBaseDeclClass::QueryInterface(IID, Obj);
  }
  int32_t _AddRef() override { return TZaroBaseDeclClass::_AddRef(); }
  int32_t _Release() override { return TZaroBaseDeclClass::_Release(); }
};

TEST(BaseClass, InterfaceWithoutReferenceCounting) {
  TProbed obj;
  TZaroBaseClass& base = obj;
  // Two releases for each _AddRef would take a real count below zero and destroy this stack
  // object; the constant -1 shows that nothing is counted.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(base._AddRef(), -1);
    EXPECT_EQ(base._Release(), -1);
    EXPECT_EQ(base._Release(), -1);
  }
  void* p = nullptr;
  EXPECT_EQ(base.QueryInterface(IID_IUnknown, p), S_OK);
  // The inner cast chooses between the two IUnknown parts, one from each base; a direct cast would
  // be ambiguous.
  EXPECT_EQ(p, static_cast<IUnknown*>(static_cast<TZaroBaseClass*>(&obj)));
  EXPECT_EQ(base.QueryInterface(IProbe::IID, p), S_OK);
  EXPECT_EQ(static_cast<IProbe*>(p)->Probe(), 7);
  const TGUID other = {0xDEADBEEF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(base.QueryInterface(other, p), static_cast<HRESULT>(0x80004002u));
  EXPECT_EQ(obj.GetSelf(), static_cast<TZaroBaseClass*>(&obj));
  EXPECT_EQ(obj.Tag, 0);
  EXPECT_EQ(IID_IUnknown.D4[0], 0xC0);
  EXPECT_EQ(IID_IUnknown.D4[7], 0x46);
  // A class that does not override GetDocPos cannot be instantiated.
  static_assert(std::is_abstract_v<TZaroBaseDeclClass>);
}

}  // namespace
}  // namespace vantrel
