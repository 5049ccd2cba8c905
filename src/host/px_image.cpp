/*
 * Packs a document into an image, a fixed header followed by LZ6 data, and unpacks it again. It
 * also names and writes the image file and words the report on the compile. The size WritePxImage
 * returns is suited to the FileSize of CompiledReportLine, while the code length given there
 * leaves out the header.
 */
#include "host/px_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/io_result.h"
#include "util/environment.h"
#include "util/lz6.h"
#include "util/numeric.h"

namespace vantrel {

namespace {

// INTEGERTOCOMMASTR takes 32 bits; sizes beyond that are grouped here.
std::string CommaNumber(int64_t N) {
  if (N >= INT32_MIN && N <= INT32_MAX) return INTEGERTOCOMMASTR(static_cast<int32_t>(N));
  std::string digits = std::to_string(N < 0 ? -N : N);
  std::string out;
  const std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The first group has lead digits: 12345678901 has 11, so lead is 2 and commas go before
    // digits 2, 5 and 8, giving "12,345,678,901". Adding 3 first keeps the unsigned difference
    // from wrapping while i is below lead.
    if (i != 0 && (i + 3 - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return N < 0 ? "-" + out : out;
}

}  // namespace

std::string PxImageFileName(std::string_view FileName) {
  const std::size_t slash = FileName.rfind('/');
  std::string_view base = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // Only the last extension goes: "lib/a.b.pas" gives "a.b.px", without the folder.
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base) + ".px";
}

std::string MakePxImage(std::string_view Doc) {
  std::string packed;
  LZ6ENCODE(Doc, packed);
  std::string image(kPxHeader);
  image += packed;
  return image;
}

bool ReadPxImage(std::string_view Image, std::string& Doc) {
  // An image shorter than the header compares unequal here, so the substr below stays in range.
  if (Image.substr(0, kPxHeader.size()) != kPxHeader) return false;
  std::string out;
  // Decoding goes into a local string, so Doc is unchanged on failure.
  if (LZ6DECODE(Image.substr(kPxHeader.size()), out) < 0) return false;
  Doc = std::move(out);
  return true;
}

int64_t WritePxImage(const std::string& Path, std::string_view Image) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) RaiseIoError(IoCodeFromErrno(errno));
  std::size_t done = 0;
  int err = 0;
  while (done < Image.size()) {
    const ssize_t n = ::write(fd, Image.data() + done, Image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a full disk; otherwise the loop might never end.
    if (n <= 0) {
      err = n < 0 ? IoCodeFromErrno(errno) : kIoDiskFull;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  struct stat st {};
  // Needs the open descriptor, so it comes before close; if it fails, the image length is returned
  // instead.
  const bool statted = err == 0 && ::fstat(fd, &st) == 0;
  // An earlier write error takes precedence over one from close.
  if (::close(fd) != 0 && err == 0) err = IoCodeFromErrno(errno);
  if (err != 0) RaiseIoError(err);
  return statted ? static_cast<int64_t>(st.st_size) : static_cast<int64_t>(Image.size());
}

int64_t CompileTimerStart() { return TIMECOUNTER(); }
int64_t CompileTimerElapsed(int64_t Start) { return TIMECOUNTERDIFF(Start, TIMECOUNTER()); }

std::string CompilingTimeLine(int64_t Ms) { return "Compiling Time: " + std::to_string(Ms) + "ms."; }

std::string CompiledReportLine(std::string_view ImageName, int64_t CodeLength, int64_t FileSize) {
  std::string s = "Compiled successfully ";
  s.append(ImageName);
  s += ' ';
  s += CommaNumber(static_cast<int64_t>(kPxHeader.size()) + CodeLength);
  s += " stack bytes, ";
  s += CommaNumber(FileSize);
  s += " executable size.";
  return s;
}

}  // namespace vantrel
