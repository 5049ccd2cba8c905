// The -g image: the line "!#/usr/local/bin/kqx" ended by CR LF, then the
// script's document text compressed by LZ6ENCODE.  No length, checksum or
// version field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kPxHeader = "!#/usr/local/bin/kqx\r\n";
static_assert(kPxHeader.size() == 22);

// The image's file name: the file-name part of FileName with its extension
// (the text from the last dot of that part) replaced by ".px".  The image is
// written in the working folder, so "sub/demo.p" gives "demo.px".
std::string PxImageFileName(std::string_view FileName);

// The header followed by the compressed Doc.
std::string MakePxImage(std::string_view Doc);

// The document text of an image.  False (Doc untouched) when the header is
// missing or the compressed part does not decode to its end mark.
bool ReadPxImage(std::string_view Image, std::string& Doc);

// Creates or truncates Path and writes Image in one write; returns the
// file's size afterwards.  Raises EInOutError when the file cannot be
// created or written.
int64_t WritePxImage(const std::string& Path, std::string_view Image);

// The millisecond readings around the -g compile: TIMECOUNTER, and
// TIMECOUNTERDIFF from Start to a new reading.
int64_t CompileTimerStart();
int64_t CompileTimerElapsed(int64_t Start);

// "Compiling Time: <Ms>ms."
std::string CompilingTimeLine(int64_t Ms);
// "Compiled successfully <name> <22 + CodeLength> stack bytes, <FileSize>
// executable size.", the numbers with thousands commas.
std::string CompiledReportLine(std::string_view ImageName, int64_t CodeLength, int64_t FileSize);

}  // namespace vantrel
