// Constants and enumerations shared by the xBase tables, memos, expressions,
// indexes and the data-set adapter.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// Record position codes (XbGetRec and the table handler's navigation).
inline constexpr int32_t NULL_RECORD = 0;
// These codes are all negative, so none of them falls within MinRecNum..MaxRecNum.
inline constexpr int32_t NEXT_RECORD = -1;
inline constexpr int32_t PREV_RECORD = -2;
inline constexpr int32_t TOP_RECORD = -3;
inline constexpr int32_t BTTM_RECORD = -4;
inline constexpr int32_t SAME_RECORD = -5;

// Progress report codes of long operations.
inline constexpr int32_t StatusStart = -1;
inline constexpr int32_t StatusStop = 0;
inline constexpr int32_t StatusIndexTo = 1;
inline constexpr int32_t StatusIndexWr = 2;
inline constexpr int32_t StatusSort = 5;
inline constexpr int32_t StatusCopy = 6;
inline constexpr int32_t StatusPack = 11;
inline constexpr int32_t StatusSearch = 21;

// Partial-match results callers pass to TxbVariant::Compare.
inline constexpr int32_t MATCHISEXACT = -1;
// TxbVariant::Compare returns the sign of this value when the left text ends with every byte
// matched and the right one is longer: "AB" against "ABC" gives 0 here, -1 with MATCHISEXACT and 1
// with MATCHISHIGH.
inline constexpr int32_t MATCHISPARTIAL = 0;
inline constexpr int32_t MATCHISHIGH = 1;

inline constexpr int32_t MaxRecNum = 2147483647;
inline constexpr int32_t IgnoreRecNum = -1;
inline constexpr int32_t MinRecNum = 0;
inline constexpr int32_t MaxSortSize = 240;

// Object types inside a parsed expression (a table field is XBSQLTYPEVARDBF).
inline constexpr int32_t XBSQLTYPEVARSTD = 16;
inline constexpr int32_t XBSQLTYPEVARDBF = 17;

// Table version bytes.
inline constexpr uint8_t DB3FILE = 0x03;
// DB3FILE, DB4FILE and FXPFILE are equal, so this byte alone cannot tell the three apart, and a
// switch may name only one of them.
inline constexpr uint8_t DB4FILE = 0x03;
inline constexpr uint8_t FXPFILE = 0x03;
inline constexpr uint8_t SPECIALFILE = 0x04;
inline constexpr uint8_t VFP3FILE = 0x30;
inline constexpr uint8_t DB3WITHMEMO = 0x83;
inline constexpr uint8_t DB4WITHMEMO = 0x8B;
// The three memo bytes have bit 7 set, but clearing it does not always give the byte of the table
// without memo: 0x83 becomes 0x03, while 0xF5 becomes 0x75.
inline constexpr uint8_t FXPWITHMEMO = 0xF5;

// Letters read as true and as false; the first of each is the stored text.
inline constexpr std::string_view LOGICALTRUE = "TtYyJj";
// TxbVariant::GetBoolean searches only LOGICALTRUE, so a letter in neither list also reads as
// false there.
inline constexpr std::string_view LOGICALFALSE = "FfNn";

inline constexpr uint8_t EOFMARK = 0x1A;
inline constexpr uint8_t EOHMARK = 0x0D;
inline constexpr char XB_DBASE_UNDLTCHR = ' ';
inline constexpr char XB_DBASE_DLTCHR = '*';

// Dates are Julian day numbers; 0 is the empty date.
inline constexpr int32_t DBASEJUL19800101 = 2444240;
inline constexpr int32_t XBDATEJULMTY = 0;
// TxbVariant::GetDate turns a float whose converted day number is below 1 into XBDATEJULMTY's
// value, 0.
inline constexpr int32_t XBDATEJULINV = -1;

// Bit-set pages.
inline constexpr int32_t HUGESETSIZEOFPAGE = 16384;
inline constexpr int32_t HUGESETBITSINMASK = 14;
// With a page size of 2^14, shifting right by 14 gives the page and this mask the place within it:
// 20000 is page 1, place 3616.
inline constexpr int32_t HUGESETPAGEMASK = 16383;
inline constexpr uint8_t SETBITARRAY[8] = {1, 2, 4, 8, 16, 32, 64, 128};
// Entry i is the complement of SETBITARRAY[i]: for bit 3, OR with 8 sets it and AND with 0xF7
// clears it.
inline constexpr uint8_t CLEARBITARRAY[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

// The position of a character is its digit value in base 36; UNIQUE_FIELD indexes it with
// remainders 0..35, so the length must stay 36.
inline constexpr std::string_view CHRSAVAIL = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

enum DBFILESTATE : uint8_t { DBINACTIVE, DBBROWSE, DBEDIT, DBAPPEND, DBINDEX, DBCOPY };
enum DBFILESTATUS : uint8_t { NOTUPDATED = 0, UPDATED = 1 };
enum DBFILEEVENT : uint8_t {
  DBRECORDCHANGE = 0,
  DBFIELDCHANGE = 1,
  DBTABLECHANGE = 2,
  DBRECORDWRITE = 3,
  DBPREREAD = 4,
  DBPREWRITE = 5,
  DBPOSTREAD = 6,
  DBPOSTWRITE = 7,
  DBFLUSH = 8
};
// The enums are unscoped, so plain names such as DEFAULT and Unique are visible throughout the
// namespace.
enum XBSETLOKPROTOCOL : uint8_t { DEFAULT = 0, DB4LOCK = 1, CLIPLOCK = 2, FOXLOCK = 3 };
enum XBsetIndexUnique : uint8_t { Unique = 0, Duplicates = 1 };

// These checks stop the build when a value changes, so a deliberate change has to be made in both
// places.
static_assert(NULL_RECORD == 0 && NEXT_RECORD == -1 && PREV_RECORD == -2 && TOP_RECORD == -3 &&
              BTTM_RECORD == -4 && SAME_RECORD == -5);
static_assert(StatusStart == -1 && StatusStop == 0 && StatusIndexTo == 1 && StatusIndexWr == 2 &&
              StatusSort == 5 && StatusCopy == 6 && StatusPack == 11 && StatusSearch == 21);
static_assert(MATCHISEXACT == -1 && MATCHISPARTIAL == 0 && MATCHISHIGH == 1);
static_assert(MaxRecNum == 2147483647 && IgnoreRecNum == -1 && MinRecNum == 0 && MaxSortSize == 240);
static_assert(XBSQLTYPEVARSTD == 16 && XBSQLTYPEVARDBF == 17);
static_assert(DB3FILE == 0x03 && SPECIALFILE == 0x04 && VFP3FILE == 0x30 && DB3WITHMEMO == 0x83 &&
              DB4WITHMEMO == 0x8B && FXPWITHMEMO == 0xF5);
static_assert(EOFMARK == 0x1A && EOHMARK == 0x0D);
static_assert(DBASEJUL19800101 == 2444240 && XBDATEJULMTY == 0 && XBDATEJULINV == -1);
static_assert(HUGESETSIZEOFPAGE == (1 << HUGESETBITSINMASK) && HUGESETPAGEMASK == HUGESETSIZEOFPAGE - 1);
static_assert(DBCOPY == 5 && DBFLUSH == 8 && FOXLOCK == 3 && Duplicates == 1 && UPDATED == 1);
static_assert(LOGICALTRUE.size() == 6 && LOGICALFALSE.size() == 4 && CHRSAVAIL.size() == 36);

}  // namespace vantrel
