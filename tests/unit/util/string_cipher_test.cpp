/*
 * Checks the base64 routines and the string cipher built on top of them. The base64 tests use
 * fixed vectors, odd input and the base64 command as a peer. The cipher tests cover round trips,
 * one fixed coded text, the parsing of key settings and the key taken from the environment. As
 * that setting is read once per process, one test starts this same binary again for each value and
 * lets StringCipherSetting.KeyInForce judge it there.
 */
#include "util/cipher/string_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "peer_tools.h"
#include "rtl/exceptions.h"
#include "util/string_util.h"

namespace vantrel {
namespace {

using namespace std::string_literals;

TEST(Base64, StandardVectors) {
  struct Case {
    const char *plain, *coded;
  } cases[] = {{"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"", ""}, {"hello world", "aGVsbG8gd29ybGQ="}};
  for (const Case& c : cases) {
    EXPECT_EQ(ENCODEB64(c.plain), c.coded);
    EXPECT_EQ(DECODEB64(c.coded), c.plain);
  }
}

// Blanks, line ends and bytes above z are skipped, but = lies inside the range and adds its six
// bits (011110). TW==Fu is therefore 19, 22, 30, 30, 5, 46: the first four make the bytes 4D 67
// 9E, the last two make 16, and the four bits left over are dropped. In TWFu= the six extra bits
// fill no byte and vanish.
TEST(Base64, DecodeSkipsCharactersOutsideTheTable) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"TW\r\nFu", "Man"},
      {"T W F u", "Man"},
      {"TWFu\n", "Man"},
      {"{|}~TWFu\x80\xFF", "Man"},
      // Non-alphabet characters inside "!".."z" count as 94: its low six
      // bits (30) enter the stream.
      {"!!!!", "\x79\xE7\x9E"},
      {"TWFu=", "Man"},
      {"TW==Fu", "Mg\x9E\x16"},
  };
  for (const Case& c : cases) EXPECT_EQ(DECODEB64(c.in), c.want) << c.in;
}

TEST(Base64Peers, AgreesWithCoreutils) {
  test::TempDir dir;
  std::mt19937 rng(64);
  std::vector<std::string> inputs;
  // Lengths run from 0 to 199, so all three padding cases and empty input can occur; fixed seeds
  // make a failure repeatable.
  for (int i = 0; i < 250; ++i) inputs.push_back(test::RandomBytes(rng() % 200, 500 + static_cast<uint32_t>(i)));
  // The files are named by index, which is what the shell loop below counts through.
  for (size_t i = 0; i < inputs.size(); ++i) test::WriteFile(dir.File(std::to_string(i)), inputs[i]);
  int status = 0;
  // With -w0 base64 writes neither wraps nor a final line end, so the echo gives exactly one line
  // per input, also for an empty one.
  std::istringstream out(test::Capture("cd " + dir.File("") + " && for i in $(seq 0 " +
                                           std::to_string(inputs.size() - 1) + "); do base64 -w0 $i; echo; done",
                                       &status));
  ASSERT_EQ(status, 0);
  for (const std::string& s : inputs) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    ASSERT_EQ(ENCODEB64(s), line);
    ASSERT_EQ(STRINGTOBASE64(s), line);
    ASSERT_EQ(DECODEB64(line), s);
  }
}

TEST(StringCipher, RoundTripsOverAllByteValues) {
  EXPECT_EQ(ENCODESTR(""), "");
  EXPECT_EQ(DECODESTR(""), "");
  for (size_t n : {1, 255, 256, 300, 100000}) {
    std::string s(n, '\0');
    // The step 7 shares no factor with 256, so any 256 positions in a row hold every byte value
    // once.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + n) & 0xFF);
    const std::string coded = ENCODESTR(s);
    // The coded text must be plain base64, so that it can be stored wherever printable text can.
    EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(DECODESTR(coded), s) << n;
  }
}

// The built-in key may never drift: texts stored with it must stay readable.
TEST(StringCipher, GoldenValueOfTheBuiltInKey) {
  // Five bytes become eight characters with one pad, so the cipher itself adds no length.
  EXPECT_EQ(ENCODESTRWITHKEY("Hello", kDefaultStringCipherKey), "3qfgEJQ=");
  EXPECT_EQ(DECODESTRWITHKEY("3qfgEJQ=", kDefaultStringCipherKey), "Hello");
  // ENCODESTR follows the environment, so the fixed text can be expected from it just when no
  // setting is present.
  if (std::getenv(kStringCipherKeyVariable) == nullptr) { EXPECT_EQ(ENCODESTR("Hello"), "3qfgEJQ="); }
}

// A key is three groups of exactly eight hexadecimal digits, of either case, parted by a comma, a
// colon or a blank. Anything before or after them, even one trailing blank or carriage return,
// makes the setting invalid.
TEST(StringCipher, KeySetting) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"01234567,89ABCDEF,00000001", true}, {"01234567:89abcdef:00000001", true}, {"01234567 89ABCDEF 00000001", true},
      {"01234567,89ABCDEF", false},         {"0123456,89ABCDEF,00000001", false}, {"01234567,89ABCDEG,00000001", false},
      {"01234567,89ABCDEF,00000001,", false}, {"", false},                        {"0123456789ABCDEF00000001", false},
      {"0x01234567,89ABCDEF,00000001", false}, {"01234567;89ABCDEF;00000001", false},
      {"01234567,89ABCDEF,00000001 ", false}, {"01234567,89ABCDEF,00000001\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStringCipherKey(c.text).has_value(), c.valid) << c.text;
  const TStringCipherKey other = *ParseStringCipherKey("01234567,89ABCDEF,00000001");
  EXPECT_EQ(other, (TStringCipherKey{0x01234567u, 0x89ABCDEFu, 1u}));
  const std::string coded = ENCODESTRWITHKEY("Hello", other);
  EXPECT_NE(coded, ENCODESTRWITHKEY("Hello", kDefaultStringCipherKey));
  EXPECT_EQ(DECODESTRWITHKEY(coded, other), "Hello");
  const std::string big = test::RandomBytes(5000, 4);
  EXPECT_EQ(DECODESTRWITHKEY(ENCODESTRWITHKEY(big, other), other), big);
}

// Run with the setting in the environment (see the next test), ENCODESTR
// uses the key it names; without it, the built-in key.  A setting that is no
// key makes every call raise, naming the setting and not showing its value
// (it fell back on the built-in key, so the text was coded with a key
// anyone has).
TEST(StringCipherSetting, KeyInForce) {
  const char* setting = std::getenv(kStringCipherKeyVariable);
  if (setting != nullptr && !ParseStringCipherKey(setting)) {
    const std::string value = setting;
    // Two calls, because the error must come again and not give way to a default key after the
    // first one.
    for (int call = 0; call < 2; ++call) {
      try {
        ENCODESTR("Hello");
        ADD_FAILURE() << "EncodeStr coded with a malformed key setting";
      } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find(kStringCipherKeyVariable), std::string::npos) << e.Message();
        if (!value.empty()) {
          EXPECT_EQ(e.Message().find(value), std::string::npos) << e.Message();
        }
        // Several malformed values begin with these digits, so this also catches a message that
        // shows part of the value.
        EXPECT_EQ(e.Message().find("01234567"), std::string::npos) << e.Message();
      }
    }
    EXPECT_THROW(DECODESTR("3qfgEJQ="), EConvertError);
    EXPECT_THROW(StringCipherKey(), EConvertError);
    return;
  }
  const TStringCipherKey want = setting ? *ParseStringCipherKey(setting) : kDefaultStringCipherKey;
  EXPECT_EQ(StringCipherKey(), want);
  EXPECT_EQ(ENCODESTR("Hello"), ENCODESTRWITHKEY("Hello", want));
  EXPECT_EQ(DECODESTR(ENCODESTR("Hello")), "Hello");
  EXPECT_EQ(ENCODESTR("Hello") == "3qfgEJQ=", want == kDefaultStringCipherKey);
}

// The setting is read once per process: this binary runs the test above
// again with well-formed and with malformed values.
TEST(StringCipher, EnvironmentSettingReplacesTheKey) {
  // readlink writes no terminator; the zeroed buffer and the size less one supply it.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const char* saved = std::getenv(kStringCipherKeyVariable);
  // Copied, because the pointer from getenv may no longer be valid after setenv.
  const std::string restore = saved ? saved : "";
  for (const char* value :
       {"01234567,89ABCDEF,00000001", "01234567 89abcdef 00000001", "not a key", "0x01234567,89ABCDEF,00000001",
        "0123456,89ABCDEF,00000001", "01234567;89ABCDEF;00000001", "01234567,89ABCDEF,00000001 ",
        "01234567,89ABCDEF,00000001\r", ""}) {
    ASSERT_EQ(::setenv(kStringCipherKeyVariable, value, 1), 0);
    // The child inherits the setting and runs that one test; its exit status is the verdict, so
    // its output is thrown away.
    const std::string cmd = std::string(self) + " --gtest_filter=StringCipherSetting.KeyInForce > /dev/null 2>&1";
    int status = 0;
    test::Capture(cmd, &status);
    EXPECT_EQ(status, 0) << '"' << value << '"';
  }
  // An empty setting is malformed while an absent one means the built-in key, so a variable that
  // was absent has to be removed, not set to an empty text.
  if (saved) {
    ::setenv(kStringCipherKeyVariable, restore.c_str(), 1);
  } else {
    ::unsetenv(kStringCipherKeyVariable);
  }
}

TEST(StringCipher, DamagedInputNeverRaises) {
  EXPECT_NO_THROW(DECODESTR("not base64 {}"));
  EXPECT_NO_THROW(DECODESTR("A"));
  // One character carries six bits, too few for a byte, so nothing comes out.
  EXPECT_EQ(DECODESTR("A"), "");
  const std::string junk = test::RandomBytes(8192, 17);
  std::string r;
  EXPECT_NO_THROW(r = DECODESTR(junk));
  EXPECT_NO_THROW(DECODEB64(junk));
}

}  // namespace
}  // namespace vantrel
