// The one-line descriptions on the unit pages (unit_pages.cpp): one per
// unit and one per main class.  The units' tables carry declarations only;
// these lines say what a unit or class is for, nothing more.
#pragma once

#include <string_view>

#include "rtl/object.h"

namespace vantrel {

// Both members are views, so a row owns no text. The tables fill them from string literals, which
// live as long as the program, so a copied row or a kept view stays valid. A row filled from a
// temporary std::string would be left pointing at freed memory.
struct TUnitText {
  // The key UnitText looks up, compared byte for byte. The rows are spelled in lower case, so a
  // caller must pass the name in that form.
  std::string_view Name;
  // May run to several sentences where a unit has a rule its users must know, as the "environment"
  // row does.
  std::string_view Summary;
  // The environment settings the unit reads, as a paragraph of its page
  // ("" for none).
  std::string_view Settings = {};
};

// Lookup takes the first row whose name matches, so a second row with the same name would never be
// found; otherwise the order has no effect on it. The third initializer may be left out, which
// leaves Settings empty. In the "ciphers" row the comma after the summary is what starts Settings:
// the literals that follow have no commas between them and join into one string, so each piece
// needs its own space at the break. Without that comma the paragraph would silently become part of
// Summary.
inline constexpr TUnitText kUnitTexts[] = {
    {"system", "Output, strings, conversions, files, memory, dates and arrays: the library every script has."},
    {"datetime", "Dates and times: encoding, decoding, arithmetic, formatting and parsing."},
    {"display", "The text console: colours, cursor, windows, screen contents and keys."},
    {"environment", "Files, folders, the process environment, file search and buffered binary files. TBinaryFileClass's BlockRead and BlockWrite read V as an address: pass a string or dynamic array variable already Num bytes long (SetLength(s, Num)), or a Pointer to at least Num bytes; the count is not checked against it."},
    {"math", "Mathematics: absolute values, roots, powers, logarithms, trigonometry, rounding, statistics."},
    {"variants", "Routines on Variant values: their types, conversions and arrays."},
    {"classes", "The root classes TObject, TPersistent and TComponent, and the types the others build on."},
    {"streams", "Streams over files, memory, strings and pipes, and running processes (TProcess)."},
    {"strings", "String lists (TStrings, TStringList) and the string routine library."},
    {"sorts", "Sorting routines."},
    {"bbs", "The JAM message base (TQJJamObj), its result codes, attributes and subfield kinds. Message text is read back by lines: the byte 141 ($8D) ends a line there as a soft line end and is dropped, so UTF-8 text whose characters hold that byte (such as \u010d, \u00cd, \u044d) comes back split."},
    {"expressions", "Regular expressions (TRegExpr, PCRE2) and the formula calculator."},
    {"collections", "Collections of items (TCollection, TCollectionItem)."},
    {"logging", "A buffered log writer (TLogging)."},
    {"sockets", "TCP, Unix-domain and TLS connections (TQJSock): line, framed and raw reads and writes."},
    {"ansisockets", "Colour codes, prompts and terminal modes on a connection (the BBS side of TQJSock)."},
    {"inifiles", "INI files (TIniFile): sections and typed keys."},
    {"compressions", "The LZ6, static Huffman, LZ78, LZW and SynLZ compressors."},
    {"ciphers", "Simple text and string ciphers, and Base64.",
     "Setting: `VANTREL_STRING_CIPHER_KEY`, when it is set, replaces the built-in key of `EncodeStr` and "
     "`DecodeStr`: three 8-digit hexadecimal words (starting key, multiplier, addend) separated by `,`, `:` "
     "or blanks, with nothing before or after them.  It is read once per process.  A value of any other "
     "form is refused: each call of either routine raises `EConvertError` naming the setting.  The cipher "
     "is obfuscation, not encryption."},
    {"hashes", "Checksums and digests: CRCs, Adler-32, MD2, MD4, MD5, SHA-1, SHA-256, RIPEMD-160 and classic hashes."},
    {"bits", "Bit sequences."},
    {"stdlib", "Routines of the C standard library."},
    {"balancedtrees", "Balanced string trees."},
    {"databases", "Data sets and fields, DBF tables with their indexes, ODBC and SQLite queries, the text-file SQL engine and data-set export."},
    {"htmltools", "HTML helpers."},
    {"pdfdoc", "PDF documents (TPDFDoc) and their pages' canvas (TPDFCanvas)."},
    {"wvsgraphics", "Graphics for web sessions over the http unit's request and response."},
    {"chains", "Chaining to the next script with values carried over (Chain), and the last exception (Exception)."},
    {"aspell", "Spell checking through GNU Aspell. Aspell keeps memory for every word it has made suggestions for, as long as the speller lives (about 12 kB a word): a long-running script or session that checks many texts frees its TWordSpeller and makes a new one now and then."},
    {"http", "Web request and response objects over a connection."},
};

// Scans the table from the top and returns a reference to the row itself, valid for the whole run.
// "math" is found at the fifth row, after four misses, while "Math" matches nothing, because this
// comparison minds case and ClassText's does not. An unknown name is not an error: the caller gets
// a placeholder row and needs no null check.
inline const TUnitText& UnitText(std::string_view Name) {
  // Must be static because the function returns a reference to it; an ordinary local would be gone
  // by the time the caller read it. Settings keeps its empty default.
  static constexpr TUnitText kNone{"", "(no description)"};
  // The loop variable has to be a reference too: returning a by-value copy would hand out a
  // dangling reference instead of the table's row.
  for (const TUnitText& t : kUnitTexts)
    if (t.Name == Name) return t;
  // Reached only after every row has been compared.
  return kNone;
}

// The same kind of row as TUnitText, with the same rule on lifetime: views of literals, nothing
// owned. Classes have no settings paragraph.
struct TClassText {
  // Spelled as it should be read, since ClassText ignores case when it compares. Two rows that
  // differ only in case would therefore clash, and the first would win.
  std::string_view Name;
  // One string even where the table spreads it over several source lines.
  std::string_view Line;
};

// A class without a row is allowed; ClassText then gives an empty view. In the rows that span
// lines, such as "TProcess", only the comma after the name separates it from the text. If it were
// dropped, the row would still compile, but name and text would fuse into Name, Line would be
// empty and the class would no longer be found.
inline constexpr TClassText kClassTexts[] = {
    {"TObject", "The root of every class: Init makes an object, Free releases it."},
    {"TPersistent", "An object that can copy another one's contents (Assign)."},
    {"TComponent", "An object with an owner, a name and components of its own."},
    {"TStream", "A sequence of bytes with a position: read, write, seek, copy."},
    {"TFileStream", "A stream over a file opened or created with a mode (fmCreate, fmOpenRead, ...)."},
    {"TMemoryStream", "A stream in memory that can be loaded from and saved to a file."},
    {"TStringStream", "A stream over a string."},
    {"TProcess",
     "Runs a program with arguments and pipes to its input and output. With [poUsePipes, poWaitOnExit], Execute "
     "returns only once the program has ended, and nothing reads its output meanwhile: a program that writes more "
     "than a pipe holds (64 KB) waits for a reader for ever, and so does Execute. For output of any size, leave "
     "poWaitOnExit out, read StdOut while the program runs (add poStderrToOutPut to have its errors there too), "
     "until Read gives 0 (LoadFromStream of a memory stream does), then call WaitOnExit."},
    {"TStrings", "A list of strings with optional objects, name=value pairs and text forms."},
    {"TStringList", "A TStrings that can sort, find and refuse duplicates; saves lines with CR LF."},
    {"TIniFile", "An INI file: sections of name=value keys, read and written by type."},
    {"TRegExpr", "A regular expression (PCRE2): match, find all, replace, split."},
    {"TCollection", "An owned, ordered list of TCollectionItem objects."},
    {"TCollectionItem", "An item of a TCollection."},
    {"TLogging", "Writes log lines to a file through a buffer."},
    {"TQJSock", "A TCP, Unix-domain or TLS connection, as a client or the server's Session."},
    {"TQJJamObj",
     "A JAM message base: open, lock, read, post and search messages. Each GetSubs call returns a new list of "
     "CHEATSUBS nodes that belongs to the script, which frees it with Dispose node by node (taking Next "
     "first); Free leaves the lists alone, and a list never disposed stays allocated until the process ends."},
    {"TPDFDoc", "A PDF document: pages, information, saving to a stream."},
    {"TPDFCanvas", "What is drawn on the current page: text, lines, shapes, colours, fonts."},
    {"TChain", "The chain store: values that survive into the next script, and Run to start it."},
    {"TException", "The last exception raised in the script: message, class, place."},
    {"TDataset", "A data set: navigation, fields, editing and searching."},
    {"TField", "One field of a data set's current record."},
    {"TCustomConnection",
     "A connection: Open or setConnected(True) connects, setConnected(False) or Free disconnects. BeforeConnect and "
     "AfterConnect run around a connect, BeforeDisconnect and AfterDisconnect around a disconnect, each with the "
     "connection as Sender, and none when the state does not change; an exception from a Before event stops the "
     "change (and the Free)."},
    {"TZivazadDataset",
     "A DBF table as a data set: create, open, index, find, pack. Tables are plain: CreateDBF, SaveStructureTo and "
     "SortTo refuse a password, since the class has no way to give one when it opens a table."},
    {"TruqSQL", "The text-file SQL engine over a catalog folder of ';'-separated tables."},
    {"TSQL3Query", "An SQL query over an SQLite database file."},
    {"TODBCQuery", "An SQL query over an ODBC data source (unixODBC)."},
};

// Class names match without regard to case, as in the compiler.
inline std::string_view ClassText(std::string_view Name) {
  // The view returned from here points at the literal and not at the row, so handing it back by
  // value costs no copy of the text.
  for (const TClassText& t : kClassTexts)
    if (SameTextAscii(t.Name, Name)) return t.Line;
  // Unlike UnitText, a miss gives no placeholder text, so a caller tests for empty(). The data
  // pointer of this view is null and must not be used as a C string.
  return {};
}

}  // namespace vantrel
