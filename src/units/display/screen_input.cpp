/*
 * Turns raw key bytes into key types and runs the one-line field editors on them. InKey reads a
 * key through VxReadKey and classifies it; InKeyEx can first show a clock while it waits. The
 * editors share one loop: draw the value, read a key, change the value, and stop once the key type
 * is in the caller's set. They then recolour the field with 0x1F, hide the cursor and return that
 * type.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "rtl/console.h"
#include "units/display/screen_toolkit.h"

namespace vantrel::vx {

namespace {

uint32_t unit_key = NullKey;  // InputString's key: kept between calls
bool insert_on = false;

// The key type of an extended key's code; NullKey for an unlisted one.
uint32_t ExtendedType(uint8_t code) {
  switch (code) {
    case 15: return ShiftTabKey;
    case 71: return HomeKey;
    case 72: return UpArrow;
    case 73: return PgUp;
    case 75: return LeftArrow;
    case 77: return RightArrow;
    case 79: return EndKey;
    case 80: return DownArrow;
    case 81: return PgDn;
    case 82: return InsertKey;
    case 83: return DelKey;
    default: return code >= 59 && code <= 68 ? F1 + (code - 59) : NullKey;
  }
}

// The key type of an ordinary key; NullKey for the control characters
// without one.
uint32_t OrdinaryType(uint8_t ch) {
  switch (ch) {
    case 8: return BackSpaceKey;
    case 9: return TabKey;
    case 13: return Return;
    case 27: return Escape;
    case 32: return SpaceKey;
    default:
      if (ch >= '0' && ch <= '9') return NumberKey;
      if (ch >= 33) return TextKey;
      return NullKey;
  }
}

// KEY is written only when the key has a type; otherwise its old value stands, so it must hold one
// before the first read.
void Classify(char ch, bool fk, uint32_t& key) {
  const uint8_t c = static_cast<uint8_t>(ch);
  const uint32_t k = fk ? ExtendedType(c) : OrdinaryType(c);
  if (k != NullKey) {
    key = k;
  } else if (fk) {
    Out(std::to_string(c) + "\n");  // an unlisted extended key: its code on a line
  }
}

std::string ClockText(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::size_t FirstFill(const std::string& s) { return s.find(kFill); }

}  // namespace

void InKey(char& ch, bool& fk, uint32_t& key) {
  ch = VxReadKey(fk);
  Classify(ch, fk, key);
}

void InKeyEx(char& ch, bool& fk, uint32_t& key, bool clock, uint8_t clock_attr) {
  if (clock) {
    uint16_t remembered = 1;
    GetCursor(remembered);
    SetCursor(0);
    std::string shown;
    // Ends on a waiting key or when the keys have ended; without the second test a finished input
    // would keep the clock running. Comparing with the text last shown limits the writes to once a
    // second.
    while (!ConsoleKeyPressed() && !ConsoleKeysEnded()) {
      const std::string time_text = " " + ClockText("%H:%M:%S") + " ";
      const std::string date_text = " " + ClockText("%m/%d/%Y") + " ";
      if (time_text + date_text != shown) {
        shown = time_text + date_text;
        // The clock leaves the script's cursor and attribute as they were.
        const int x = ConsoleWhereX(), y = ConsoleWhereY();
        const uint8_t attr = ConsoleTextAttr;
        VxWrite(25, 69, clock_attr, time_text);
        VxWrite(25, 3, clock_attr, date_text);
        ConsoleGotoXY(x, y);
        ConsoleTextAttr = attr;
      }
      ConsoleDelay(1);
    }
    SetCursor(remembered);
  }
  InKey(ch, fk, key);
}

// KEYS must hold a type that can be typed, as that is the loop's normal way out. A key is applied
// before it is tested, so TextKey as an exit key still edits the field. S is padded with kFill to
// L bytes; ML bounds typing.
uint32_t InputString(std::string& s, uint8_t r, uint8_t c, uint8_t l, uint8_t ml, int32_t attr, KeySet keys) {
  insert_on = false;
  if (l <= s.size())
    s.resize(l);
  else
    s.append(l - s.size(), kFill);
  std::size_t p = 1;  // the cursor, 1-based in S; never before the field
  SetCursor(insert_on ? 2 : 1);
  do {
    VxWrite(r, c, attr, s);
    GotoRC(r, static_cast<uint8_t>(c + p - 1));
    char ch;
    bool fk;
    InKey(ch, fk, unit_key);
    const std::size_t fill = FirstFill(s);
    switch (unit_key) {
      case BackSpaceKey:
        if (p > 1 && p - 1 <= s.size()) {
          --p;
          s.erase(p - 1, 1);
          s.push_back(kFill);
        }
        break;
      case RightArrow:
        // While fill is left, the cursor stops on the first fill byte; in a full field it may move
        // on to ML, even past the end of S.
        if (fill != std::string::npos) {
          if (p < fill + 1) ++p;
        } else if (p < ml) {
          ++p;
        }
        break;
      case LeftArrow:
        if (p > 1) --p;
        break;
      case DelKey:
        if (p <= s.size()) {
          s.erase(p - 1, 1);
          s.push_back(kFill);
        }
        break;
      case InsertKey:
        insert_on = !insert_on;
        SetCursor(insert_on ? 2 : 1);
        break;
      case HomeKey: p = 1; break;
      case EndKey: p = fill != std::string::npos ? fill + 1 : std::max<std::size_t>(s.size(), 1); break;
      case TextKey:
      case NumberKey:
      case SpaceKey:
        if (p > s.size()) s.append(p - s.size(), kFill);  // a cursor past the text
        // With ML = 5, x typed at p = 2 into "abc" plus two fills makes six bytes, cut back to
        // "axbc" and one fill.
        if (insert_on) {
          s.insert(p - 1, 1, ch);
          if (s.size() > ml)
            s.resize(ml);
          else
            s.append(ml - s.size(), kFill);  // never the bytes the string held before
        } else {
          s[p - 1] = ch;
        }
        if (p < ml) ++p;
        break;
      default: break;
    }
  } while (!InSet(keys, unit_key));
  // The text ends at the first fill byte; a full field has none and is returned whole. VxAttr then
  // recolours the cells as they stand, so the fill marks stay on the screen.
  if (const std::size_t fill = FirstFill(s); fill != std::string::npos) s.resize(fill);
  VxAttr(r, c, 1, l, 0x1F);
  SetCursor(0);
  return unit_key;
}

uint32_t InputBool(bool& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys) {
  uint32_t key = NullKey;
  SetCursor(1);
  GotoRC(r, c);
  do {
    VxWrite(r, c, attr, b ? "Yes" : " No");
    char ch;
    bool fk;
    InKey(ch, fk, key);
    if (!fk) {
      if (ch == 'Y' || ch == 'y') b = true;
      if (ch == 'N' || ch == 'n') b = false;
      if (ch == ' ' || ch == '+' || ch == '-') b = !b;
    }
  } while (!InSet(keys, key));
  VxAttr(r, c, 1, 3, 0x1F);
  SetCursor(0);
  return key;
}

uint32_t InputYNAsk(uint8_t& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys) {
  uint32_t key = NullKey;
  SetCursor(1);
  do {
    VxWrite(r, c, attr, b == 1 ? "Yes" : b == 0 ? " No" : "Ask");
    char ch;
    bool fk;
    InKey(ch, fk, key);
    if (!fk) {
      if (ch == 'Y' || ch == 'y') b = 1;
      if (ch == 'N' || ch == 'n') b = 0;
      if (ch == 'A' || ch == 'a') b = 255;
      // Plus or space runs 0, 1, 255 and back to 0; minus runs the other way. From another value,
      // also shown as Ask, plus goes to 0 and minus to 255.
      if (ch == ' ' || ch == '+') b = b == 0 ? 1 : b == 1 ? 255 : 0;
      if (ch == '-') b = b == 255 ? 1 : b == 1 ? 0 : 255;
    }
  } while (!InSet(keys, key));
  VxAttr(r, c, 1, 3, 0x1F);
  SetCursor(0);
  return key;
}

uint32_t InputList(std::string_view ws, uint8_t& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys) {
  uint32_t key = NullKey;
  SetCursor(1);
  std::vector<std::string> items;
  std::size_t width = 0;
  // An item counts only when a carriage return ends it; text after the last one is dropped.
  for (std::size_t at = 0;;) {
    const std::size_t cr = ws.find('\r', at);
    if (cr == std::string_view::npos) break;
    items.emplace_back(ws.substr(at, cr - at));
    width = std::max(width, cr - at);
    at = cr + 1;
  }
  const uint8_t max_index = static_cast<uint8_t>(items.size() - 1);  // 255 when there is none
  // Padding on the left gives the items one width, so a short one fully covers a longer one drawn
  // before it.
  for (std::string& item : items)
    if (item.size() < width) item.insert(0, width - item.size(), ' ');
  do {
    if (b < items.size()) VxWrite(r, c, attr, items[b]);
    char ch;
    bool fk;
    InKey(ch, fk, key);
    if (!fk) {
      // With three items max_index is 2: plus takes 2 to 0, and minus takes 0 to 2.
      if (ch == ' ' || ch == '+') b = b >= max_index ? 0 : static_cast<uint8_t>(b + 1);
      if (ch == '-') b = b == 0 ? max_index : static_cast<uint8_t>(b - 1);
    }
  } while (!InSet(keys, key));
  VxAttr(r, c, 1, static_cast<uint8_t>(width), 0x1F);
  SetCursor(0);
  return key;
}

}  // namespace vantrel::vx
