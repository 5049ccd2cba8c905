/*
 * Runs a TLS session over an already connected socket with OpenSSL. EnableEncryption builds a
 * context, does the handshake and only then hands context and session to the object; from there
 * the transfer methods move their bytes through SSLWrite, SSLRead, SSLPeek and SSLGather until
 * DisableEncryption frees both. Failures reach the caller through FErrStatus. The peer's
 * certificate is reduced once, after the handshake, to a subject line and an issuer line, and the
 * certificate routines at the end cut their answers out of those lines. The context hook is shared
 * by all sockets, behind a lock.
 */
#include "net/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "rtl/paths.h"
#include "util/environment.h"
#include "util/numeric.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

// Set by EnableEncryption once the socket is known to be connected, even if the handshake then
// fails, and not reset. Atomic because sockets on several threads may set it.
std::atomic<bool> g_tls_used{false};

// At the end of the run, a left-over random seed file of older TLS
// libraries goes when TLS was used.
struct SeedFileCleanup {
  // Runs with the static destructors. The name is relative, so the file is looked for in the
  // directory current at that moment; a missing file is no error.
  ~SeedFileCleanup() {
    if (g_tls_used.load()) ::unlink("OpenSSL.RND");
  }
} g_seed_cleanup;

// Held while the hook runs as well as while it is replaced, so a hook must not call
// SetTlsContextHook itself: the mutex is not recursive.
std::mutex g_hook_lock;
std::function<void(ssl_ctx_st*)> g_context_hook;

// 0 marks a level without a protocol version; EnableEncryption then gives up with status -9.
int VersionOf(TWKQJCryptoLevels level) {
  switch (level) {
    case clTLSv1:
      return TLS1_VERSION;
    case clTLSv1_1:
      return TLS1_1_VERSION;
    case clTLSv1_2:
      return TLS1_2_VERSION;
    default:
      return 0;
  }
}

// Gives the "/C=../O=../CN=.." form that the component routines below search. Text beyond 1023
// characters is cut off.
std::string OneLine(X509_NAME* name) {
  if (!name) return std::string();
  char buf[1024] = {};
  X509_NAME_oneline(name, buf, sizeof buf);
  return buf;
}

// The handshake on SSL's descriptor within TimeoutMs: the descriptor is
// switched to non-blocking for the handshake alone, and every wait for the
// peer is a poll bounded by the one deadline.  The result as SSL_accept or
// SSL_connect gives it; -1 when the deadline passed first.
int HandshakeWithin(SSL* ssl, int fd, bool server, uint32_t TimeoutMs) {
  const int flags = ::fcntl(fd, F_GETFL);
  // True only when this call did the switching, so a descriptor that was non-blocking before stays
  // so afterwards.
  const bool switched = flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  // SSL_do_handshake serves both roles and must be told beforehand which one to play.
  if (server)
    SSL_set_accept_state(ssl);
  else
    SSL_set_connect_state(ssl);
  const int64_t deadline = net_detail::Deadline(TimeoutMs);
  int r;
  for (;;) {
    r = SSL_do_handshake(ssl);
    if (r > 0) break;
    const int err = SSL_get_error(ssl, r);
    short events;
    // Only the two "want" results can be cured by waiting. Anything else ends the loop with the
    // library's own r, 0 or negative.
    if (err == SSL_ERROR_WANT_READ)
      events = POLLIN;
    else if (err == SSL_ERROR_WANT_WRITE)
      events = POLLOUT;
    else
      break;
    const int64_t left = deadline - net_detail::NowMs();
    if (left <= 0) {
      r = -1;
      break;
    }
    pollfd p{fd, events, 0};
    // Waits at most a second at a time, then tries the handshake again: with 2500 ms left and a
    // silent peer the polls last about 1000, 1000 and 500 ms, and the next check of the deadline
    // gives -1. An interrupted poll just goes round again.
    const int rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (rc < 0 && errno != EINTR) {
      r = -1;
      break;
    }
  }
  if (switched) ::fcntl(fd, F_SETFL, flags);
  return r;
}

}  // namespace

// Affects contexts built from now on; an empty function removes the hook.
void SetTlsContextHook(std::function<void(ssl_ctx_st*)> Hook) {
  std::lock_guard<std::mutex> g(g_hook_lock);
  g_context_hook = std::move(Hook);
}

bool TWKQJSock::EnableEncryption(TWKQJHandShakeMode HandShakeMode, TWKQJCryptoLevels SupportLevels,
                                 const std::string& Ciphers, const std::string& CAList_PathFileName,
                                 const std::string& PublicCert_PathFileName,
                                 const std::string& PrivateCert_PathFileName, const std::string& PrivateCert_Password,
                                 bool PublicCertIsPEM, bool PrivateCertIsPEM) {
  if (!IsConnected()) {
    FErrStatus = -11;
    return false;
  }
  // A second call starts afresh: the old session and its unread decrypted bytes go first.
  if (FbUsingOpenSSL) DisableEncryption();
  g_tls_used = true;
  // Set in advance for the two plain returns below, an unknown level and a context that cannot be
  // made.
  FErrStatus = -9;
  FbUsingOpenSSL = false;
  FPSSLSocket = nullptr;
  FPContext = nullptr;
  FPCipher = nullptr;
  const bool server = HandShakeMode == hsAsServer;
  const int version = VersionOf(SupportLevels);
  if (version == 0) return false;
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (!ctx) return false;
  // Exactly the level's protocol version; TLS 1.0 and 1.1 need security
  // level 0 on current libraries.
  SSL_CTX_set_min_proto_version(ctx, version);
  SSL_CTX_set_max_proto_version(ctx, version);
  if (version != TLS1_2_VERSION) SSL_CTX_set_security_level(ctx, 0);
  FErrStatus = 0;
  // With partial writes SSL_write may take less than it was offered, and the loop in Write goes on
  // from the count returned. Auto-retry lets a blocking read carry on past records that hold no
  // application data.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_AUTO_RETRY);
  uint64_t options = SSL_OP_ALL | SSL_OP_IGNORE_UNEXPECTED_EOF;
  if (!server) options |= SSL_OP_LEGACY_SERVER_CONNECT;
  SSL_CTX_set_options(ctx, options);
  // An empty list keeps the library's default list.
  if (!Ciphers.empty() && SSL_CTX_set_cipher_list(ctx, Ciphers.c_str()) != 1) {
    // Cleans up by itself because STARTINGWRITE has not run yet; refuse below also calls
    // FINISHEDWRITE and so fits only between those two calls.
    ERR_clear_error();
    SSL_CTX_free(ctx);
    FErrStatus = -10;
    return false;
  }
  auto refuse = [&](int32_t code) {
    ERR_clear_error();
    SSL_CTX_free(ctx);
    FErrStatus = code;
    FINISHEDWRITE();
    return false;
  };
  STARTINGWRITE();
  const int pub_type = PublicCertIsPEM ? SSL_FILETYPE_PEM : SSL_FILETYPE_ASN1;
  const int key_type = PrivateCertIsPEM ? SSL_FILETYPE_PEM : SSL_FILETYPE_ASN1;
  if (!PublicCert_PathFileName.empty() &&
      (!UsableFileName(PublicCert_PathFileName) ||
       SSL_CTX_use_certificate_file(ctx, PublicCert_PathFileName.c_str(), pub_type) != 1))
    return refuse(-8);
  std::string password = PrivateCert_Password;
  // The pass phrase of an encrypted key is the one given, or none: never a
  // prompt on the terminal, which would hold the caller (a server's session)
  // until someone types.
  SSL_CTX_set_default_passwd_cb(ctx, [](char* Buf, int Size, int, void* Data) -> int {
    const auto* given = static_cast<const std::string*>(Data);
    if (given == nullptr || given->empty() || Size <= 0) return 0;
    // The library takes the length from the return value, so no terminating zero is written; a
    // phrase longer than its buffer is cut to Size.
    const int n = static_cast<int>(std::min(given->size(), static_cast<std::size_t>(Size)));
    std::memcpy(Buf, given->data(), static_cast<std::size_t>(n));
    return n;
  });
  SSL_CTX_set_default_passwd_cb_userdata(ctx, &password);
  // Loaded after the certificate on purpose: the library compares the key with a certificate
  // already set, so a key that does not belong to it ends here with -7.
  if (!PrivateCert_PathFileName.empty() &&
      (!UsableFileName(PrivateCert_PathFileName) ||
       SSL_CTX_use_PrivateKey_file(ctx, PrivateCert_PathFileName.c_str(), key_type) != 1))
    return refuse(-7);
  // The context outlives this function but password does not, so the pointer to it must not stay
  // behind.
  SSL_CTX_set_default_passwd_cb_userdata(ctx, nullptr);
  if (!CAList_PathFileName.empty()) {
    if (!UsableFileName(CAList_PathFileName) ||
        SSL_CTX_load_verify_locations(ctx, CAList_PathFileName.c_str(), nullptr) != 1)
      return refuse(-1);
    // With a CA list the peer is verified: a server's certificate must
    // verify and match; a client's is asked for and, when sent, verified.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  }
  FINISHEDWRITE();
  {
    // The last step before SSL_new: the hook can override every setting above, and the session
    // copies its settings from the context when it is created, so a later change would not reach
    // it.
    std::lock_guard<std::mutex> g(g_hook_lock);
    if (g_context_hook) g_context_hook(ctx);
  }
  SSL* ssl = SSL_new(ctx);
  if (!ssl) {
    ERR_clear_error();
    SSL_CTX_free(ctx);
    FErrStatus = -6;
    return false;
  }
  // The session does not own the descriptor; freeing it leaves the socket open.
  SSL_set_fd(ssl, SocketHandle);
  if (!server) {
    // Server name indication carries host names only, so a path, a dotted address or a plain
    // number is left out. With a CA list, such a target is matched by the peer's IP address
    // instead.
    const bool by_name = !FConnectText.empty() && FConnectText[0] != '/' && !IsDottedAddress(FConnectText) &&
                         !ISNUMERICSTRING(FConnectText);
    if (by_name) SSL_set_tlsext_host_name(ssl, FConnectText.c_str());
    if (!CAList_PathFileName.empty()) {
      if (by_name)
        SSL_set1_host(ssl, FConnectText.c_str());
      else
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), GlobalPeerIPAddress.c_str());
    }
  }
  const int r = HandshakeWithin(ssl, SocketHandle, server, FHandshakeTimeout);
  if (r <= 0) {
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    // Keeps handshake results apart from the codes above: 0 becomes -1000, and -1, which also
    // stands for a passed deadline, becomes -1001.
    FErrStatus = r - 1000;
    return false;
  }
  FErrStatus = 0;
  // From here the object owns both, and DisableEncryption frees them. On each failure above the
  // members are still null.
  FPContext = ctx;
  FPSSLSocket = ssl;
  FbUsingOpenSSL = true;
  if (SSLWant() == 1) DOSLEEPEX(10);
  SetBlocking(true);
  FPCipher = SSL_get_current_cipher(ssl);
  // The "get1" call hands over a reference of its own, hence the X509_free. It is null when the
  // peer sent no certificate, as a client may.
  if (X509* cert = SSL_get1_peer_certificate(ssl)) {
    FPCert = OneLine(X509_get_subject_name(cert));
    FPCert2 = OneLine(X509_get_issuer_name(cert));
    X509_free(cert);
  }
  return true;
}

// Sends no close_notify; that is SSLShutdown's part. The socket itself stays open.
void TWKQJSock::DisableEncryption() {
  if (!FbUsingOpenSSL) return;
  FbUsingOpenSSL = false;
  // Decrypted bytes nobody has read are dropped, or RawRecv would serve them as the start of the
  // plain stream.
  FCarry.clear();
  if (FPSSLSocket) SSL_free(FPSSLSocket);
  if (FPContext) SSL_CTX_free(FPContext);
  FPSSLSocket = nullptr;
  FPContext = nullptr;
}

int32_t TWKQJSock::SSLWrite(const void* Buf, int32_t BufLen) {
  if (!FPSSLSocket) return -1;
  const int r = SSL_write(FPSSLSocket, Buf, BufLen);
  if (r < 1) {
    // SSL_get_error looks at the error queue too, so the queue is cleared only after it.
    FErrStatus = SSL_get_error(FPSSLSocket, r);
    ERR_clear_error();
  }
  return r;
}

int32_t TWKQJSock::SSLRead(void* Buf, int32_t BufLen) {
  if (!FPSSLSocket) return -1;
  const int r = SSL_read(FPSSLSocket, Buf, BufLen);
  if (r < 1) {
    FErrStatus = SSL_get_error(FPSSLSocket, r);
    ERR_clear_error();
  }
  return r;
}

// Collects decrypted bytes in FCarry, where RawRecv finds them first. Returns 1 once Want bytes
// are there, 0 when the time is up or the peer closed after sending part, and -1 when there is no
// session, the poll fails or the connection ends with nothing gathered. ReadString treats 0 as a
// timeout and closes the connection on -1.
int32_t TWKQJSock::SSLGather(std::size_t Want, int64_t Deadline) {
  if (!FPSSLSocket) return -1;
  // Non-blocking for the gather alone: a record that has come in part then
  // waits in the library (SSL_read asks for more) instead of holding the
  // read past its deadline.
  const int flags = ::fcntl(SocketHandle, F_GETFL);
  const bool switched =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(SocketHandle, F_SETFL, flags | O_NONBLOCK) == 0;
  char chunk[256];
  int32_t result = 1;
  while (FCarry.size() < Want) {
    if (TlsPeerClosed()) {
      // The close_notify has been read: nothing more comes.
      result = FCarry.empty() ? -1 : 0;
      break;
    }
    // Bytes the library has already decrypted are invisible to poll, so waiting without this check
    // could sleep while data is at hand.
    if (SSL_pending(FPSSLSocket) == 0) {
      // Bytes already on the socket are read whatever the deadline says.
      const int64_t rest = Deadline - net_detail::NowMs();
      pollfd p{SocketHandle, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(rest <= 0 ? 0 : rest < 30 ? rest : 30));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        result = -1;
        break;
      }
      if (r == 0) {
        if (rest <= 0) {
          result = 0;
          break;
        }
        continue;
      }
    }
    // Never gathers past Want: with 100 wanted and 40 carried, 60 are asked for. The rest of the
    // record stays in the library and shows up in SSL_pending.
    const std::size_t room = std::min(sizeof chunk, Want - FCarry.size());
    const int n = SSL_read(FPSSLSocket, chunk, static_cast<int>(room));
    if (n > 0) {
      FCarry.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    const int e = SSL_get_error(FPSSLSocket, n);
    ERR_clear_error();
    // Part of a record, or a handshake message: the rest comes later (the
    // poll above waits for it, up to the deadline).
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      // A peer that sends in small pieces keeps the poll ready each time; this check still ends
      // the gather at the deadline.
      if (net_detail::Passed(Deadline)) {
        result = 0;
        break;
      }
      continue;
    }
    // The peer has closed: what came before stays to be read.
    result = FCarry.empty() ? -1 : 0;
    break;
  }
  if (switched) ::fcntl(SocketHandle, F_SETFL, flags);
  return result;
}

int32_t TWKQJSock::SSLPending() { return FPSSLSocket ? SSL_pending(FPSSLSocket) : 0; }

// The flag appears only once a read or peek has processed the close_notify.
// SSL_OP_IGNORE_UNEXPECTED_EOF makes a bare end of stream count as one.
bool TWKQJSock::TlsPeerClosed() {
  return FbUsingOpenSSL && FPSSLSocket && (SSL_get_shutdown(FPSSLSocket) & SSL_RECEIVED_SHUTDOWN) != 0;
}

// Unlike SSLRead, leaves FErrStatus alone; the queue is still cleared so that an old error cannot
// colour the next SSL_get_error.
int32_t TWKQJSock::SSLPeek(void* Buf, int32_t BufLen) {
  if (!FPSSLSocket) return -1;
  const int r = SSL_peek(FPSSLSocket, Buf, BufLen);
  if (r < 1) ERR_clear_error();
  return r;
}

int32_t TWKQJSock::SSLWant() {
  if (!FPSSLSocket) return 0;
  return SSL_want(FPSSLSocket) != SSL_WRITING ? 1 : 0;
}

void TWKQJSock::SSLShutdown() {
  if (FPSSLSocket) {
    // Called once, this sends our close_notify without waiting for the peer's.
    SSL_shutdown(FPSSLSocket);
    ERR_clear_error();
  }
}

// ---- cipher and certificate routines ----

std::string GetCipherName(TWKQJSock& Instance) {
  if (!Instance.UsingOpenSSL() || !Instance.Cipher()) return "None";
  return SSL_CIPHER_get_name(Instance.Cipher());
}

std::string GetCipherVersion(TWKQJSock& Instance) {
  if (!Instance.UsingOpenSSL() || !Instance.Cipher()) return "None";
  return SSL_CIPHER_get_version(Instance.Cipher());
}

int32_t GetCipherBits(TWKQJSock& Instance) {
  if (!Instance.UsingOpenSSL() || !Instance.Cipher()) return 0;
  // Receives the algorithm's nominal key length, while the return value used by
  // GetCipherActualBits is the effective strength: 168 against 112 for triple DES.
  int alg_bits = 0;
  SSL_CIPHER_get_bits(Instance.Cipher(), &alg_bits);
  return alg_bits;
}

int32_t GetCipherActualBits(TWKQJSock& Instance) {
  if (!Instance.UsingOpenSSL() || !Instance.Cipher()) return 0;
  return SSL_CIPHER_get_bits(Instance.Cipher(), nullptr);
}

std::string GetCipherDescription(TWKQJSock& Instance) {
  if (!Instance.UsingOpenSSL() || !Instance.Cipher()) return "None";
  char buf[1024] = {};
  SSL_CIPHER_description(Instance.Cipher(), buf, sizeof buf);
  std::string d = buf;
  // The library ends the description with a newline.
  if (!d.empty()) d.pop_back();
  return d;
}

// Keys include the slash and the equals sign, so "/O=" does not match "/OU=". In
// "/C=US/O=Org/CN=host" the key "/O=" is found at 5, the value starts at 8, the next slash is at
// 11, and "Org" comes back. The first match counts.
std::string CertLineComponent(const std::string& Line, const std::string& Key) {
  const size_t at = Line.find(Key);
  if (at == std::string::npos) return std::string();
  const size_t start = at + Key.size();
  const size_t end = Line.find('/', start);
  return Line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CertLineCountry(const std::string& Line) {
  std::string rest;
  if (Line.find("/C=") != std::string::npos) {
    rest = Line.substr(Line.find("/C=") + 3);
  } else if (Line.find("/DC=") != std::string::npos) {
    rest = Line;
    // Ends at the last domain component: "/DC=corp/DC=de" shrinks to "corp/DC=de", then to "de",
    // which is looked up as "DE". A code without a row is returned itself, in capitals.
    size_t at;
    while ((at = rest.find("/DC=")) != std::string::npos) rest = rest.substr(at + 4);
  } else {
    return std::string();
  }
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) rest.resize(slash);
  const std::string code = UpperAscii(rest);
  for (const TCountryRow& row : kCertCountries)
    if (code == row.Code) return row.Name;
  return code;
}

// The first non-empty answer wins, the subject's "/CA=" before three components of the issuer.
std::string CertLineAuthority(const std::string& Subject, const std::string& Issuer) {
  std::string ca = CertLineComponent(Subject, "/CA=");
  if (ca.empty()) ca = CertLineComponent(Issuer, "/O=");
  if (ca.empty()) ca = CertLineComponent(Issuer, "/DN=");
  if (ca.empty()) ca = CertLineComponent(Issuer, "/CN=");
  return ca;
}

namespace {
const std::string& LineOf(TWKQJSock& s, bool issuer) { return issuer ? s.CertIssuerLine() : s.CertSubjectLine(); }
}  // namespace

std::string GetCertSubjectName(TWKQJSock& Instance, bool AboutIssuer) { return LineOf(Instance, AboutIssuer); }
std::string GetCertOrganization(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/O=");
}
std::string GetCertOrganizationalUnit(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/OU=");
}
std::string GetCertCommonName(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/CN=");
}
std::string GetCertDistinguishedName(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/DN=");
}
std::string GetCertState(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/ST=");
}
std::string GetCertLocation(TWKQJSock& Instance, bool AboutIssuer) {
  return CertLineComponent(LineOf(Instance, AboutIssuer), "/L=");
}
std::string GetCertCountry(TWKQJSock& Instance, bool AboutIssuer) { return CertLineCountry(LineOf(Instance, AboutIssuer)); }
std::string GetCertificateAuthority(TWKQJSock& Instance) {
  return CertLineAuthority(Instance.CertSubjectLine(), Instance.CertIssuerLine());
}

// Each X(code, name) row of the included list becomes one initializer; more than 256 rows would
// not compile.
const TCountryRow kCertCountries[256] = {
#define X(code, name) {code, name},
#include "net/countries.inc"
#undef X
};

}  // namespace vantrel
