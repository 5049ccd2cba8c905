// The script socket class over a loopback pair: the natives of the sockets
// unit called as the machine calls them (argument block of addresses), the
// bounded reads, file sending, the terminal prompts against a typist that
// waits for each echo, and the handle checks of Free and Self.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../net/net_test_util.h"
#include "net/script_socket.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "units/ansisockets_unit.h"
#include "units/sockets_unit.h"

namespace vantrel {
namespace {

using test::ElapsedMs;
using test::TcpPair;
using Clock = std::chrono::steady_clock;

// A TQJSock over our end of a loopback pair, held in a script-style handle.
struct Session {
  // Members are destroyed in reverse order after the destructor body has run, so obj is deleted
  // while raw and the pair it works on still exist.
  TcpPair pair;
  TWKQJSock raw;
  TQJSock* obj;
  // A separate variable of the base type, because the natives receive the address of a handle and
  // not the object itself.
  TObject* handle;
  Session() {
    raw.SocketHandle = pair.ours;
    obj = new TQJSock(&raw);
    handle = obj;
  }
  ~Session() {
    // A test may already have destroyed the object through the script's Free, so it is deleted
    // only while it is still registered as live.
    if (TObject::IsLive(obj)) delete obj;
  }
};

// The natives of every socket unit, by routine name.
void* Native(const std::string& Name) {
  // Built on the first call and kept for the whole run. The two lists are joined so that one
  // lookup finds methods from either unit.
  static const TUnitRows all = [] {
    TUnitRows d = TQJSockDeclarations();
    for (auto& r : AnsiBbsDeclarations()) d.push_back(r);
    return d;
  }();
  // Takes the first row with a matching head, whatever its kind. An unknown name records a failure
  // and gives null, which the callers below would then call through.
  for (const TUnitRow& d : all)
    if (d.Text.substr(0, d.Text.find_first_of("(:")) == Name) return d.Address;
  ADD_FAILURE() << "no routine " << Name;
  return nullptr;
}

// Calls a function native with the handle and the argument addresses.
template <class R>
R CallFunc(const std::string& Name, TObject*& Handle, std::vector<void*> Args = {}) {
  // The handle's address goes in front, so the block is {&Handle, &arg1, &arg2, ...}. Args is a
  // by-value copy, so the caller's vector does not change.
  Args.insert(Args.begin(), &Handle);
  // The native writes through an untyped pointer, so R must have the size of the declared result:
  // uint16_t for Word, int32_t for Longint, uint64_t for QWord. The compiler cannot check this.
  R result{};
  reinterpret_cast<TZaroImportedFunc>(Native(Name))(Args.data(), &result);
  return result;
}
std::string CallText(const std::string& Name, TObject*& Handle, std::vector<void*> Args = {}) {
  Args.insert(Args.begin(), &Handle);
  // String results need a constructed AnsiString for the native to fill. The text is copied out
  // before this local is destroyed.
  AnsiString result;
  reinterpret_cast<TZaroImportedFunc>(Native(Name))(Args.data(), &result);
  return std::string(result.View());
}

// Each case checks the return value as well as the bytes, since the count includes the framing:
// Writeln of "ABC" returns 3 + 2 = 5, and WriteWithSize of "hello" returns 4 + 5 = 9. The size
// prefix has its high byte first, while Write16bit sends 4660 (0x1234) as 34 12. An empty
// WriteWithSize sends nothing at all, not even a zero length.
TEST(ScriptSocket, WritesAtThePeer) {
  struct Case {
    const char* name;
    std::function<int32_t(TObject*&)> call;
    std::string bytes;
    int32_t result;
  } cases[] = {
      {"Writeln", [](TObject*& h) { AnsiString s("ABC"); return CallFunc<int32_t>("TQJSock.Writeln", h, {&s}); },
       "ABC\r\n", 5},
      {"WriteNull", [](TObject*& h) { AnsiString s("ABC"); return CallFunc<int32_t>("TQJSock.WriteNull", h, {&s}); },
       std::string("ABC\0", 4), 4},
      {"WriteWithSize",
       [](TObject*& h) { AnsiString s("hello"); return CallFunc<int32_t>("TQJSock.WriteWithSize", h, {&s}); },
       std::string("\0\0\0\5hello", 9), 9},
      {"WriteWithSize empty",
       [](TObject*& h) { AnsiString s; return CallFunc<int32_t>("TQJSock.WriteWithSize", h, {&s}); }, "", 0},
      {"WritelnResultCode",
       [](TObject*& h) {
         // The variable must be 16 bits wide to match the Word parameter, as only its address is
         // passed. The line is three digits, a blank, "OK" and CR LF, hence 8 bytes.
         uint16_t code = 250;
         AnsiString s("OK");
         return CallFunc<int32_t>("TQJSock.WritelnResultCode", h, {&code, &s});
       },
       "250 OK\r\n", 8},
      {"Write16bit", [](TObject*& h) { uint16_t v = 4660; return CallFunc<int32_t>("TQJSock.Write16bit", h, {&v}); },
       "\x34\x12", 2},
      {"Write32bit", [](TObject*& h) { uint32_t v = 1; return CallFunc<int32_t>("TQJSock.Write32bit", h, {&v}); },
       std::string("\1\0\0\0", 4), 4},
      {"Write64bit", [](TObject*& h) { uint64_t v = 1; return CallFunc<int32_t>("TQJSock.Write64bit", h, {&v}); },
       std::string("\1\0\0\0\0\0\0\0", 8), 8},
      {"WriteStr", [](TObject*& h) { AnsiString s("x|07"); return CallFunc<int32_t>("TQJSock.WriteStr", h, {&s}); },
       "x|07", 4},
  };
  for (const Case& c : cases) {
    Session s;
    EXPECT_EQ(c.call(s.handle), c.result) << c.name;
    // For an empty expectation one byte is requested with a short limit, so the case passes when
    // 100 ms go by in silence. Asking for zero bytes would prove nothing.
    EXPECT_EQ(s.pair.Receive(c.bytes.empty() ? 1 : c.bytes.size(), c.bytes.empty() ? 100 : 2000), c.bytes) << c.name;
  }
}

// The byte orders differ between the reads: Read32bit takes the high byte first, so 0 0 1 2 gives
// 1 * 256 + 2 = 258, while Read16bit and Read64bit take the low byte first.
TEST(ScriptSocket, ReadsOfPeerBytes) {
  int32_t limit = 1000;
  struct Case {
    std::string bytes;
    std::function<std::string(TObject*&)> call;
    std::string result;
  } cases[] = {
      {std::string("\0\0\1\2", 4), [&](TObject*& h) { return std::to_string(CallFunc<uint32_t>("TQJSock.Read32bit", h, {&limit})); }, "258"},
      {"\x34\x12", [&](TObject*& h) { return std::to_string(CallFunc<uint16_t>("TQJSock.Read16bit", h, {&limit})); }, "4660"},
      {std::string("\1\0\0\0\0\0\0\0", 8), [&](TObject*& h) { return std::to_string(CallFunc<uint64_t>("TQJSock.Read64bit", h, {&limit})); }, "1"},
      {"abc\r\n", [&](TObject*& h) { return CallText("TQJSock.Readln", h, {&limit}); }, "abc"},
      {std::string("x\0", 2), [&](TObject*& h) { return CallText("TQJSock.ReadNull", h, {&limit}); }, "x"},
      {std::string("\0\0\0\3abc", 7), [&](TObject*& h) { return CallText("TQJSock.ReadWithSize", h, {&limit}); }, "abc"},
      {"abcdef",
       [&](TObject*& h) {
         // Two reads of three bytes from six show that the first leaves the rest queued, and that
         // both names continue from the same position.
         int32_t n = 3;
         const std::string first = CallText("TQJSock.Read", h, {&n, &limit});
         return first + "," + CallText("TQJSock.ReadStr", h, {&n, &limit});
       },
       "abc,def"},
      {"xyz",
       [&](TObject*& h) {
         // Neither peek removes anything, so all three bytes are still counted afterwards. The
         // second count shows that counting does not consume them either.
         std::string r = CallText("TQJSock.PeekString", h);
         r += ",";
         r += CallFunc<char>("TQJSock.PeekChar", h);
         r += "," + std::to_string(CallFunc<int32_t>("TQJSock.CountWaiting", h));
         r += "," + std::to_string(CallFunc<int32_t>("TQJSock.CountWaiting", h));
         return r;
       },
       "xyz,x,3,3"},
      {"q", [&](TObject*& h) { return std::string(1, CallFunc<char>("TQJSock.ReadKey", h)); }, "q"},
  };
  for (const Case& c : cases) {
    Session s;
    s.pair.Send(c.bytes);
    // Waits until all the bytes have reached our end. Otherwise PeekString or CountWaiting could
    // run early and see only part of them.
    test::AwaitQueued(s.pair.ours, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(c.call(s.handle), c.result) << c.result;
  }
}

// Each returns within its limit (plus a generous margin: no hang) and the
// connection stays open.
TEST(ScriptSocket, SilentPeerBoundedWaits) {
  // ReadKey, PeekString and PeekChar take no limit argument, so for them the test relies on a wait
  // built into the call. Failed reads give 0 or an empty string, except Read32bit, which gives
  // 4294967295, that is -1 seen as an unsigned 32-bit value.
  int32_t limit = 300;
  struct Case {
    const char* name;
    std::string first;  // sent before the call
    std::function<std::string(TObject*&)> call;
    std::string result;
  } cases[] = {
      {"ReadKey", "", [&](TObject*& h) { return std::to_string(int(CallFunc<char>("TQJSock.ReadKey", h))); }, "0"},
      {"Readln", "", [&](TObject*& h) { return CallText("TQJSock.Readln", h, {&limit}); }, ""},
      {"Read16bit", "", [&](TObject*& h) { return std::to_string(CallFunc<uint16_t>("TQJSock.Read16bit", h, {&limit})); }, "0"},
      {"Read64bit", "", [&](TObject*& h) { return std::to_string(CallFunc<uint64_t>("TQJSock.Read64bit", h, {&limit})); }, "0"},
      {"Read32bit", "", [&](TObject*& h) { return std::to_string(CallFunc<uint32_t>("TQJSock.Read32bit", h, {&limit})); }, "4294967295"},
      {"ReadWithSize", "", [&](TObject*& h) { return CallText("TQJSock.ReadWithSize", h, {&limit}); }, ""},
      {"PeekString", "", [&](TObject*& h) { return CallText("TQJSock.PeekString", h); }, ""},
      {"PeekChar", "", [&](TObject*& h) { return std::to_string(int(CallFunc<char>("TQJSock.PeekChar", h))); }, "0"},
      {"one byte, Read16bit", "\x07",
       [&](TObject*& h) {
         // A two-byte read that gets a single byte returns 0, and the count of 0 afterwards shows
         // that the byte was used up and not put back.
         std::string r = std::to_string(CallFunc<uint16_t>("TQJSock.Read16bit", h, {&limit}));
         return r + "," + std::to_string(CallFunc<int32_t>("TQJSock.CountWaiting", h));
       },
       "0,0"},
      {"seven bytes, Read64bit", "1234567",
       [&](TObject*& h) { return std::to_string(CallFunc<uint64_t>("TQJSock.Read64bit", h, {&limit})); }, "0"},
  };
  for (const Case& c : cases) {
    Session s;
    if (!c.first.empty()) {
      s.pair.Send(c.first);
      test::AwaitQueued(s.pair.ours, static_cast<int>(c.first.size()));
    }
    // The clock starts after the bytes are queued, so only the call itself is measured.
    const auto t0 = Clock::now();
    EXPECT_EQ(c.call(s.handle), c.result) << c.name;
    EXPECT_LT(ElapsedMs(t0), 2500) << c.name;
    EXPECT_TRUE(s.raw.IsConnected()) << c.name;
    EXPECT_NE(s.raw.SocketHandle, -1) << c.name;
  }
}

TEST(ScriptSocket, LongestFrame) {
  int32_t limit = 2000;
  // One length at the limit that the TQJSock constructor sets and one just above it. The first
  // frame must arrive whole; the second gives an empty string without closing the connection.
  for (const int32_t n : {25600, 25601}) {
    Session s;
    std::string frame(4, '\0');
    // The header is the length in four bytes, high byte first: 25600 is 0x6400 and goes out as 00
    // 00 64 00, and 25601 ends in 64 01.
    frame[0] = static_cast<char>(n >> 24);
    frame[1] = static_cast<char>(n >> 16);
    frame[2] = static_cast<char>(n >> 8);
    frame[3] = static_cast<char>(n);
    frame += std::string(static_cast<size_t>(n), 'z');
    // Sent from a second thread because a frame of this size might fill the socket buffers and
    // block before anything reads it. The lambda uses frame and s by reference, so the join has to
    // come before the end of the loop body.
    std::thread t([&] { s.pair.Send(frame); });
    const std::string got = CallText("TQJSock.ReadWithSize", s.handle, {&limit});
    t.join();
    if (n == 25600)
      EXPECT_EQ(got.size(), 25600u);
    else
      EXPECT_EQ(got, "");
    EXPECT_TRUE(s.raw.IsConnected()) << n;
  }
}

TEST(ScriptSocket, CreateSetsTheLimitAndWrapperLeavesTheSocketOpen) {
  {
    TQJSock own;
    EXPECT_EQ(own.Sock().TooManyCharacters(), 25600);
    EXPECT_FALSE(own.Sock().IsUDPMode());
    EXPECT_FALSE(own.PreCreated());
    EXPECT_EQ(own.ColorCodes(), ccASCII);
  }
  TcpPair pair;
  TWKQJSock raw;
  raw.SocketHandle = pair.ours;
  // Set on purpose before wrapping, to show that the wrapper changes the socket it is given: UDP
  // mode goes off and the limit rises from 20480 to 25600.
  raw.SetIsUDPMode(true);
  EXPECT_EQ(raw.TooManyCharacters(), 20480);
  auto* w = new TQJSock(&raw);
  EXPECT_TRUE(w->PreCreated());
  EXPECT_EQ(raw.TooManyCharacters(), 25600);
  EXPECT_FALSE(raw.IsUDPMode());
  // Deleting a wrapper around a borrowed socket must not close it. The handle stays the same and a
  // write still reaches the peer.
  delete w;
  EXPECT_EQ(raw.SocketHandle, pair.ours);
  EXPECT_EQ(raw.Write(std::string("still")), 5);
  EXPECT_EQ(pair.Receive(5), "still");
}

TEST(ScriptSocket, HandleChecks) {
  void* freeNative = nullptr;
  for (const TUnitRow& d : TQJSockDeclarations())
    if (d.Text == "TQJSock.Free();") freeNative = d.Address;
  ASSERT_NE(freeNative, nullptr);
  // A procedure native takes the argument block only and has no result pointer, which is why
  // CallFunc does not fit here.
  auto callFree = [&](TObject*& h) {
    void* args[] = {&h};
    reinterpret_cast<TZaroImportedProc>(freeNative)(args);
  };
  AnsiString text("x");
  // Never initialised.
  TObject* nil = nullptr;
  EXPECT_THROW(CallFunc<int32_t>("TQJSock.Writeln", nil, {&text}), EAccessViolation);
  // Free accepts a nil handle, while a method call on the same handle raises.
  EXPECT_NO_THROW(callFree(nil));
  // Freed, then used and freed again.
  TObject* h = new TQJSock;
  callFree(h);
  // The handle still holds the old address after Free. If Free had cleared it, the second Free
  // below would meet nil and pass quietly, as in the case above.
  EXPECT_THROW(CallFunc<int32_t>("TQJSock.Writeln", h, {&text}), EAccessViolation);
  // Written out as try and catch because the message is checked too, and EXPECT_THROW looks only
  // at the type.
  try {
    callFree(h);
    ADD_FAILURE() << "second Free did not raise";
  } catch (const EAccessViolation& e) {
    EXPECT_EQ(e.Message(), "Access violation");
  }
  // Another class.
  TObject* other = new TObject;
  // A live object of the wrong class raises a different exception from a dead handle, so the two
  // checks can be told apart.
  EXPECT_THROW(CallFunc<int32_t>("TQJSock.Writeln", other, {&text}), EInvalidCast);
  delete other;
  // Host-owned: the script's Free leaves it.
  auto* session = new TQJSock;
  // With this flag set, the script's Free leaves the object alive and usable. The deletion stays
  // with the host, done here at the end of the test.
  session->SetHostOwned(true);
  TObject* hs = session;
  callFree(hs);
  EXPECT_TRUE(TObject::IsLive(session));
  EXPECT_FALSE(CallFunc<bool>("TQJSock.IsValidSocket", hs));
  delete session;
}

// The file's bytes as the peer receives them.
TEST(ScriptSocket, SendFile) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string random(10000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  struct Case {
    const char* name;
    std::string content;
    bool pipes;
    TColorCodes mode;
    std::string bytes;
  } cases[] = {
      {"random", random, false, ccASCII, random},
      {"unix lines", "a\nb\n", true, ccASCII, "a\r\nb\r\n"},
      {"dos lines", "a\r\nb\r\n", true, ccASCII, "a\r\nb\r\n"},
      {"pipes in ANSI", "|07x", true, ccANSI, "\x1b[40m\x1b[22;37mx"},
      {"code across the block", std::string(4095, 'a') + "|07x", true, ccANSI, std::string(4095, 'a') + "|07x"},
      {"no pipes", "|07x\n", false, ccANSI, "|07x\n"},
  };
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's file.
  const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "_script_socket_sendfile.bin";
  for (const Case& c : cases) {
    {
      // The inner scope closes the stream, so the content is on disk before SendFile opens the
      // file.
      std::ofstream f(file, std::ios::binary);
      f << c.content;
    }
    Session s;
    s.obj->SetColorCodes(c.mode);
    std::string got;
    // Reads while SendFile is writing, so a large file cannot stall on full buffers. The result is
    // looked at only after the join.
    std::thread reader([&] { got = s.pair.Receive(c.bytes.size(), 3000); });
    s.obj->SendFile(file, c.pipes);
    reader.join();
    EXPECT_EQ(got, c.bytes) << c.name;
  }
  std::remove(file.c_str());
  Session s;
  // A missing file must send nothing and raise nothing, since an exception here would fail the
  // test.
  s.obj->SendFile(file + ".missing", true);
  EXPECT_EQ(s.pair.Receive(1, 100), "");
}

// ---------------------------------------------------------------------------
// Prompts, against a typist that sends one key and waits for its echo.

struct Key {
  std::string key;
  std::string echo;  // what the peer receives after it ("" : a short pause)
};

// One scripted dialogue. The question includes everything drawn before the first key: "Q *****" is
// followed by five backspaces that bring the cursor back to the start of the field.
struct AskCase {
  const char* name;
  std::string mask;
  bool allowBlank;
  uint16_t timeout;
  std::string question;  // what arrives before the first key
  std::vector<Key> keys;
  std::string result;
};

// Covers the forms of the mask. YN, NY and YNC ask for one key, the first letter being the default
// for Enter. With # a letter is refused, while digits and the slash pass in the date case. The *
// mask echoes stars instead of the typed text. A refused key is answered with a bell, and a
// backspace redraws the mask character it uncovers, as in "\b*\b".
TEST(ScriptSocket, Ask) {
  const std::string BEL = "\a", BS = "\b";
  const AskCase cases[] = {
      {"YN enter", "YN", false, 10, "Q (Y/n) ", {{"\r", "Yes\r\n"}}, "Y"},
      {"NY enter", "NY", false, 10, "Q (y/N) ", {{"\r", "No\r\n"}}, "N"},
      {"YNC escape", "YNC", false, 10, "Q (Y/n/Esc) ", {{"\x1b", ""}}, ""},
      {"YN wrong key", "yn", false, 10, "Q (Y/n) ", {{"x", "\a\b \b"}, {"n", "No\r\n"}}, "N"},
      {"date mask", "##/##/####", false, 10, "Q",
       {{"1", "1"}, {"a", BEL}, {"2", "2"}, {"/", "/"}, {"3", "3"}, {"\r", "\r\n"}}, "12/3"},
      {"full field", "##", false, 10, "Q", {{"1", "1"}, {"2", "2"}, {"3", BEL}, {"\r", "\r\n"}}, "12"},
      {"password", "*****", false, 10, "Q *****\b\b\b\b\b",
       {{"a", "*"}, {"b", "*"}, {"c", "*"}, {"\b", "\b*\b"}, {"\r", "\r\n"}}, "ab"},
      {"underscores", "_____", false, 1, "Q _____\b\b\b\b\b", {{"a", "a"}, {"\x7f", "\b_\b"}, {"\b", BEL}}, ""},
      {"blank not allowed", "aaa", false, 10, "Q aaa\b\b\b", {{"\r", ""}, {"x", "x"}, {"\r", "\r\n"}}, "x"},
      {"empty mask", "", true, 10, "Q ", {{"x", BEL}, {"\r", "\r\n"}}, ""},
      {"enter as LF", "9#", false, 10, "Q 9#\b\b", {{"4", "4"}, {"\n", "\r\n"}}, "4"},
  };
  for (const AskCase& c : cases) {
    Session s;
    // launch::async is needed so that Ask really runs on another thread; a deferred call would not
    // start until get(). The future is declared after the session, so it is destroyed first and
    // waits for Ask to end.
    auto answer = std::async(std::launch::async, [&] { return s.obj->Ask("Q", c.mask, c.allowBlank, c.timeout); });
    std::string transcript = s.pair.Receive(c.question.size(), 3000);
    EXPECT_EQ(transcript, c.question) << c.name;
    for (const Key& k : c.keys) {
      s.pair.Send(k.key);
      // With no echo to wait for, a pause gives Ask time to handle the key before the next one is
      // sent, for example the Enter that is ignored on an empty field.
      if (k.echo.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      else
        EXPECT_EQ(s.pair.Receive(k.echo.size(), 3000), k.echo) << c.name << " key " << int(k.key[0]);
    }
    // The wait also has to cover the "underscores" case, which sends no Enter and ends only when
    // its timeout of 1 runs out.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(6)), std::future_status::ready) << c.name;
    EXPECT_EQ(answer.get(), c.result) << c.name;
    EXPECT_EQ(s.pair.Receive(1, 100), "") << c.name << ": nothing more";
  }
}

// A lost connection ends the prompt early: the text typed so far is returned and the handle
// becomes -1.
TEST(ScriptSocket, AskEndsWhenThePeerCloses) {
  Session s;
  auto answer = std::async(std::launch::async, [&] { return s.obj->Ask("Q", "####", false, 10); });
  EXPECT_EQ(s.pair.Receive(1, 3000), "Q");
  s.pair.Send("7");
  EXPECT_EQ(s.pair.Receive(1, 3000), "7");
  s.pair.ClosePeer();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "7");
  EXPECT_EQ(s.raw.SocketHandle, -1);
}

TEST(ScriptSocket, AskTimesOutWithWhatWasTyped) {
  Session s;
  const auto t0 = Clock::now();
  auto answer = std::async(std::launch::async, [&] { return s.obj->Ask("", "####", false, 1); });
  // Gives the other thread time to enter Ask. The question is empty, so there is no output to wait
  // for instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.pair.Send("5");
  EXPECT_EQ(s.pair.Receive(1, 3000), "5");
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "5");
  const int64_t ms = ElapsedMs(t0);
  // Wide bounds on purpose: the lower one shows that Ask did go on waiting after the key, the
  // upper one that the timeout of 1 ended it and no Enter was needed.
  EXPECT_GE(ms, 450);
  EXPECT_LT(ms, 4000);
}

TEST(ScriptSocket, PromptEndsOnEveryLineEnd) {
  // Each ending must be used up completely and nothing beyond it. After CR LF a leftover LF would
  // make the next ReadLn return an empty line, and after a lone CR the "n" of "next" must not be
  // swallowed.
  for (const std::string& end : {std::string("\r"), std::string("\r\n"), std::string("\n")}) {
    Session s;
    auto done = std::async(std::launch::async, [&] { s.obj->Prompt("go", 5); });
    EXPECT_EQ(s.pair.Receive(2, 3000), "go");
    s.pair.Send(end);
    EXPECT_EQ(s.pair.Receive(2, 3000), "\r\n");
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    s.pair.Send("next\r\n");
    EXPECT_EQ(s.raw.ReadLn(500), "next") << int(end[0]) << end.size();
  }
  // CR and LF in two pieces: the LF is swallowed.
  Session s;
  auto done = std::async(std::launch::async, [&] { s.obj->Prompt("", 5); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.pair.Send("\r");
  // The gap makes it likely that LF arrives on its own after CR has been handled, which the single
  // send in the loop does not exercise.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s.pair.Send("\n");
  EXPECT_EQ(s.pair.Receive(2, 3000), "\r\n");
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  s.pair.Send("line\r\n");
  EXPECT_EQ(s.raw.ReadLn(500), "line");
}

TEST(ScriptSocket, ReadCharKeypressedFlush) {
  {
    Session s;
    auto key = std::async(std::launch::async, [&] { return s.obj->ReadChar("YN", 5); });
    // The choices are case-sensitive: "y" is refused with a bell and "Y" is returned.
    s.pair.Send("y");
    EXPECT_EQ(s.pair.Receive(1, 3000), "\a");
    s.pair.Send("Y");
    ASSERT_EQ(key.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(key.get(), 'Y');
  }
  {
    Session s;
    // With an empty set of choices no key can match, so "Y" rings the bell and the call ends with
    // '\0'.
    auto key = std::async(std::launch::async, [&] { return s.obj->ReadChar("", 0); });
    s.pair.Send("Y");
    EXPECT_EQ(s.pair.Receive(1, 3000), "\a");
    ASSERT_EQ(key.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(key.get(), '\0');
  }
  {
    Session s;
    EXPECT_FALSE(s.obj->Keypressed());
    s.pair.Send("k");
    test::AwaitQueued(s.pair.ours, 1);
    EXPECT_TRUE(s.obj->Keypressed());
    s.pair.Send("abc");
    // Four bytes, because Keypressed only looks and leaves "k" in the queue in front of "abc".
    // FlushSocket then discards them all.
    test::AwaitQueued(s.pair.ours, 4);
    s.obj->FlushSocket();
    EXPECT_EQ(s.raw.GetCountWaiting(), 0);
    s.pair.ClosePeer();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A closed connection counts as no key pressed, and this call also notices the close, after
    // which the handle is -1.
    EXPECT_FALSE(s.obj->Keypressed());
    EXPECT_EQ(s.raw.SocketHandle, -1);
  }
}

}  // namespace
}  // namespace vantrel
