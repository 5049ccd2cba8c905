// The table file format of the text-file SQL engine: ";"-separated items,
// line 1 the column names, one row per further line.
//
// Reading: lines end at LF, CR or CR LF (a break at the very end adds no
// line).  A line splits at every ";" outside a quoted stretch; a stretch
// opens at ", ' or ` and closes at the same character.  "/" anywhere makes
// the next character neither a separator nor a quote (both stay).  Inside a
// stretch opened by ", a backslash makes the next character literal.  An
// item of two or more characters enclosed in the same quote character loses
// them; one enclosed in " also has the pairs \\ \n \l \t \0 \" \/ decoded
// (CR, LF, TAB, NUL, ", /); any other backslash stays.  Column names are
// neither stripped nor decoded.
//
// Writing: a cell holding none of ; ' " ` / \ CR LF TAB NUL is written
// unchanged; any other is encoded with the pairs above and enclosed in ".
// A row whose only cell is empty is written as "".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sql {

// Splits TEXT into lines (views into TEXT).
void SplitCsvLines(std::string_view text, std::vector<std::string_view>& lines);
// Raw items of one line (no quote stripping, no decoding).
void SplitCsvItems(std::string_view line, std::vector<std::string>& items);
// Items of a row line: stripped of enclosing quotes and decoded.
void SplitCsvRow(std::string_view line, std::vector<std::string>& cells);
// Appends one cell in its written form.
void AppendCsvCell(std::string_view cell, std::string& out);
// A row of cells in its written form (no line break).
std::string JoinCsvRow(const std::vector<std::string_view>& cells);

}  // namespace vantrel::sql
