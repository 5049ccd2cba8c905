/*
 * Builds a script's reply in memory and sends it over the session socket as a list of tagged
 * elements. The writing methods append to Content and set IsDirty; Flush turns the header strings,
 * cookies and status into elements, stores the body in a new file and sends only that file's path.
 * Failed file work is raised as an I/O error, except in SendFile, which leaves an HTML comment in
 * the page instead. The graphics part cuts posted data into fields at '|' and reads a width and
 * height from them.
 */
#include "net/http_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "util/environment.h"

namespace vantrel {

namespace {

constexpr size_t kBlock = 4096;
constexpr int kContentFileTries = 16;

// write may take fewer bytes than it was given, so the loop goes on from where it stopped and
// repeats a call broken off by a signal. On false, errno is still that of the failed write, and
// callers read it; n = 0 succeeds without a call.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

// '&' is escaped too, so that text which already holds an entity comes back unchanged after
// decoding: "a&lt;b" is sent as "a&amp;lt;b". Quotes stay as they are, because the value stands
// between tags and not in an attribute.
std::string EscapeElementValue(std::string_view S) {
  std::string r;
  r.reserve(S.size());
  for (char c : S) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

// '<' is written as \x3C so that "</script>" inside the text cannot end the script element around
// it. Other control bytes become two hex digits: a tab (9) gives \x09, byte 31 gives \x1F.
std::string EscapeScriptString(std::string_view S) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(S.size());
  for (char ch : S) {
    // Where char is signed, bytes from 128 up would be negative and fall under the test for c <
    // 32; as unsigned they pass through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '<': r += "\\x3C"; break;
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      default:
        if (c < 32) {
          r += "\\x";
          r += kHex[c >> 4];
          r += kHex[c & 15];
        } else {
          r += ch;
        }
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Request

void TQuellinRequest::SaveToFile(const std::string& FileName, std::string_view Data) {
  if (!UsableFileName(FileName)) RaiseIoError(IoCodeFromErrno(ENOENT));
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseIoError(IoCodeFromErrno(errno));
  const bool ok = WriteAll(fd, Data.data(), Data.size());
  // Saved before close, which may overwrite errno. A failed write is reported ahead of a failed
  // close, whose own error counts only when the data went out.
  const int e = errno;
  if (::close(fd) != 0 && ok) RaiseIoError(IoCodeFromErrno(errno));
  if (!ok) RaiseIoError(IoCodeFromErrno(e));
}

// ---------------------------------------------------------------------------
// Response

TQuellinResponse::TQuellinResponse() : FSetCookie(new TStringList), FSetCookieBirth(TObject::BirthOf(FSetCookie)) {}

// A script may free the list it was handed, and another object take its
// address since: the list is ours only while the one made here lives.
bool TQuellinResponse::HoldsCookieList() const {
  return TObject::LivesAs(FSetCookie, FSetCookieBirth);
}

TQuellinResponse::~TQuellinResponse() {
  if (HoldsCookieList()) delete FSetCookie;
}

TStringList* TQuellinResponse::CookieList() {
  if (!HoldsCookieList()) {
    // The old pointer is dropped without a delete, since its object is already gone. Pointer and
    // birth number must change together, or the next check would test the new address against the
    // old birth.
    FSetCookie = new TStringList;
    FSetCookieBirth = TObject::BirthOf(FSetCookie);
  }
  return FSetCookie;
}

// The entries are copied first and the own list is taken again once it is
// emptied: its change handlers are script code, and they or an object it
// owns may free Lines, the list (a new one gets the entries) or this
// response (nothing is left to give them to).
void TQuellinResponse::AssignCookies(const TStrings* Lines) {
  TStringList* own = CookieList();
  if (Lines == own) return;
  TStringList entries;
  if (Lines != nullptr) entries.AddStrings(*Lines);
  // Taken before Clear, because afterwards this object may no longer exist to be asked.
  const uint64_t self = TObject::BirthOf(this);
  own->Clear();
  if (!TObject::LivesAs(this, self)) return;
  CookieList()->AddStrings(entries);
}

void TQuellinResponse::Writeln(std::string_view S) {
  IsDirty = true;
  Content.append(S);
  Content += "\r\n";
}

void TQuellinResponse::Write(std::string_view S) {
  IsDirty = true;
  Content.append(S);
}

void TQuellinResponse::SendFile(const std::string& FileName) {
  IsDirty = true;
  struct stat st{};
  // A failed stat and a failed fopen leave different comments, so the page shows whether the file
  // was missing or present but not opened.
  if (!UsableFileName(FileName) || ::stat(FileName.c_str(), &st) != 0) {
    Content += "<!-- File not found \"" + FileName + "\"-->";
    return;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(FileName.c_str(), "rb"), &std::fclose);
  if (!f) {
    Content += "<!-- IOResult Error for \"" + FileName + "\"-->";
    return;
  }
  char block[kBlock];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, f.get());
    if (n > 0) Content.append(block, n);
    // A short read ends the loop: 10000 bytes arrive as 4096, 4096 and 1808. A file of exactly
    // 4096 bytes takes a second read, which gives 0.
    if (n < sizeof block) break;
  }
}

void TQuellinResponse::SendContent(const TStrings& Lines) {
  IsDirty = true;
  const int32_t n = Lines.Count();
  for (int32_t i = 0; i < n; ++i) {
    Content += Lines.Get(i);
    Content += '\n';
  }
}

void TQuellinResponse::DebugMessage(std::string_view Msg) {
  IsDirty = true;
  Content += "<script>alert(\"" + EscapeScriptString(Msg) + "\");</script>";
}

void TQuellinResponse::DebugCode(std::string_view Msg) {
  IsDirty = true;
  Content += "<!--";
  // Replacing '>' keeps "-->" in the message from ending the comment early: "a-->b" becomes
  // "a--&gt;b".
  for (char c : Msg) {
    if (c == '>')
      Content += "&gt;";
    else
      Content += c;
  }
  Content += "-->";
}

void TQuellinResponse::Redirect(std::string_view URL) {
  IsDirty = true;
  RedirectTarget.assign(URL);
}

// Without a connected session it returns before touching anything, so Content, the cookies and
// IsDirty wait for a later call. A redirect target replaces the headers and the status, while
// cookies and body are still sent.
void TQuellinResponse::Flush() {
  if (FSession == nullptr || !FSession->IsConnected()) return;
  TWKQJSock& s = *FSession;
  auto element = [&s](std::string_view Name, std::string_view Value) {
    std::string line;
    // The 5 counts the characters of "<", ">", "</" and ">", so the size is exact when nothing is
    // escaped: Age with "10" takes 6 + 2 + 5 = 13.
    line.reserve(Name.size() * 2 + Value.size() + 5);
    line += '<';
    line += Name;
    line += '>';
    line += EscapeElementValue(Value);
    line += "</";
    line += Name;
    line += '>';
    s.WriteLn(line);
  };
  auto cookies = [&] {
    // Taking entries from the front keeps their order and leaves the list empty, so a second Flush
    // does not send them again.
    TStringList* list = CookieList();
    while (list->Count() > 0) {
      element("SetCookie", list->Get(0));
      list->Delete(0);
    }
  };
  s.WriteLn("<response>");
  if (!RedirectTarget.empty()) {
    cookies();
    element("Redirect", RedirectTarget);
  } else {
// The member's name serves as both the value tested and, through #N, the element's name; renaming
// a header field therefore changes what is sent.
#define VANTREL_ELEMENT(N) \
  if (!N.empty()) element(#N, N);
    VANTREL_QUELLIN_HEADERS_BEFORE(VANTREL_ELEMENT)
    cookies();
    if (Status != 0) element("Status", std::to_string(Status));
    VANTREL_QUELLIN_HEADERS_AFTER(VANTREL_ELEMENT)
#undef VANTREL_ELEMENT
  }
  // The connection is tested again because the writes above may have lost it; in that case no file
  // is made and Content is kept.
  if (!Content.empty() && s.IsConnected()) {
    // A fresh name, created here and nowhere else: never an existing file
    // or a link someone prepared.
    std::string path;
    int fd = -1;
    for (int i = 0; i < kContentFileTries && fd < 0; ++i) {
      path = ContentFolder + RAWUUID();
      // O_EXCL makes a name already in use fail with EEXIST, which leads to another name; a
      // different error is raised at once. The umask may cut the mode given here, so fchmod sets
      // it again after writing.
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
      if (fd < 0 && errno != EEXIST) RaiseIoError(IoCodeFromErrno(errno));
    }
    if (fd < 0) RaiseIoError(IoCodeFromErrno(EEXIST));
    bool ok = true;
    size_t done = 0;
    while (ok && done < Content.size()) {
      const size_t n = Content.size() - done < kBlock ? Content.size() - done : kBlock;
      ok = WriteAll(fd, Content.data() + done, n);
      done += n;
    }
    const int e = errno;
    if (!ok) {
      ::close(fd);
      RaiseIoError(IoCodeFromErrno(e));
    }
    Content.clear();
    (void)::fchmod(fd, 0640);
    // The front end (user and group 48) reads and removes the file; only
    // root can give it away.
    if (::geteuid() == 0) (void)::fchown(fd, ContentOwner, ContentGroup);
    // The file is closed before its path is sent, so the reader does not learn the name of a file
    // still being written.
    if (::close(fd) != 0) RaiseIoError(IoCodeFromErrno(errno));
    element("Content", path);
  }
  s.WriteNull("</response>");
  IsDirty = false;
}

// ---------------------------------------------------------------------------
// Graphics session

namespace {

// Cuts S at the first delimiter and drops the delimiter: "7|10|20" returns "7" and leaves "10|20".
// Without one, the whole text is returned and S becomes empty, so further calls give "".
std::string Fetch(std::string& S, char Delimiter) {
  const size_t at = S.find(Delimiter);
  std::string head;
  if (at == std::string::npos) {
    head = std::move(S);
    // A string that was moved from has an unspecified value, so it is emptied explicitly.
    S.clear();
  } else {
    head = S.substr(0, at);
    S.erase(0, at + 1);
  }
  return head;
}

int16_t SmallintOr(const std::string& Text, int16_t Default) {
  if (Text.empty()) return Default;
  size_t i = 0;
  bool negative = false;
  if (Text[0] == '-' || Text[0] == '+') {
    negative = Text[0] == '-';
    i = 1;
  }
  if (i >= Text.size()) return Default;
  int64_t v = 0;
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c < '0' || c > '9') return Default;
    v = v * 10 + (c - '0');
    // Stopping here keeps v from overflowing on a long run of digits. 32768 itself must pass,
    // since "-32768" is valid; without the minus sign the range check below turns it down.
    if (v > 32768) return Default;
  }
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return Default;
  return static_cast<int16_t>(v);
}

}  // namespace

// The fields are cut in a fixed order from a copy, so the request's PostData stays whole. From
// "s1|0|0|800|600|c1|x", MaxX gives 800, MaxY gives 600 and Initialize keeps "x".
TGraph::TGraph(const TQuellinRequest& Request) : Initialize(Request.PostData) {
  FSessionID = Fetch(Initialize, '|');
  FLeft = Fetch(Initialize, '|');
  FTop = Fetch(Initialize, '|');
  FWidth = Fetch(Initialize, '|');
  FHeight = Fetch(Initialize, '|');
  FCanvasID = Fetch(Initialize, '|');
}

int16_t TGraph::MaxX() const { return SmallintOr(FWidth, 640); }
int16_t TGraph::MaxY() const { return SmallintOr(FHeight, 480); }

}  // namespace vantrel
