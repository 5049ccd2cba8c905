/*
 * Tests TLS on the socket class from both sides: set-up refusals, context settings, real
 * handshakes, certificate checks, teardown, time limits and the parsing of certificate lines. The
 * peer tests create keys and certificates in a temporary directory, start an openssl command as
 * the other end, run the handshake through EnableEncryption and then exchange text over the socket
 * and the command's pipes. The lifecycle tests put both ends in this process and need a second
 * thread, because each end waits for the other. Handshake results are judged by the returned bool
 * and, on failure, by LastCommandStatus.
 */
#include "net/tls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs a command to its end and returns what it printed, with standard error mixed in. The exit
// status is dropped, so a failed command shows only through its text or through a file that was
// not made. If popen fails the result is empty.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* f = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

// Certificates for one test process, made with the openssl command.
class Certs {
 public:
  Certs() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/vantrel_tls_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  // Deletes the keys along with the directory, so a Certs object has to outlive every peer and
  // socket that still loads files from it. The tests declare it first, which makes it the last to
  // be destroyed.
  ~Certs() { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The self-signed RSA server certificate "/C=US/O=Org/CN=server1".
  void Server1() {
    // The certificate file marks the set as already made, so a repeated call does nothing.
    if (fs::exists(Path("s1.crt"))) return;
    // With -nodes the key is written without encryption, so it loads with no pass phrase.
    Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /C=US/O=Org/CN=server1 -keyout " + Path("s1.key") +
        " -out " + Path("s1.crt"));
  }
  // A test CA, its leaves and a client certificate.
  void Authority() {
    if (fs::exists(Path("ca.crt"))) return;
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The subject is quoted for the shell because "Test CA" contains a space. The two critical
    // extensions mark the certificate as a CA that may sign others.
    Shell("openssl req -x509 " + ec + " -days 2 -subj '/C=US/O=Test CA/CN=testca' -addext basicConstraints=critical,CA:TRUE" +
        " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + Path("ca.key") + " -out " + Path("ca.crt"));
    Leaf("leaf", "/C=US/O=Org/CN=localhost", "subjectAltName=DNS:localhost,IP:127.0.0.1");
    Leaf("noip", "/C=US/O=Org/CN=localhost", "subjectAltName=DNS:localhost");
    Leaf("client", "/C=US/O=Org/CN=client1", "extendedKeyUsage=clientAuth");
    // This client certificate is its own issuer, so a server that trusts only ca.crt has to refuse
    // it.
    Shell("openssl req -x509 " + ec + " -days 2 -subj /C=US/O=Self/CN=selfclient -keyout " + Path("self.key") +
        " -out " + Path("self.crt"));
  }
  // An RSA key encrypted with the pass phrase "pw", and its certificate.
  void Encrypted() {
    if (fs::exists(Path("enc.crt"))) return;
    // Makes a prime256v1 EC key stored under AES-256. The next command needs the same pass phrase
    // to sign the certificate with it.
    Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -aes256 -pass pass:pw -out " +
        Path("enc.key"));
    Shell("openssl req -x509 -key " + Path("enc.key") + " -passin pass:pw -days 2 -subj /C=US/O=Org/CN=enc -out " +
        Path("enc.crt"));
  }

 private:
  // Makes a key and a signing request, then has the CA sign the request. It needs ca.crt and
  // ca.key, so Authority calls it only after the CA command.
  void Leaf(const std::string& name, const std::string& subject, const std::string& ext) {
    // The temporary stream is closed at the end of this statement, so the extension file is
    // complete before openssl reads it.
    std::ofstream(Path(name + ".ext")) << ext << "\n";
    Shell("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '" + subject + "' -keyout " +
        Path(name + ".key") + " -out " + Path(name + ".csr"));
    Shell("openssl x509 -req -days 2 -in " + Path(name + ".csr") + " -CA " + Path("ca.crt") + " -CAkey " +
        Path("ca.key") + " -CAcreateserial -extfile " + Path(name + ".ext") + " -out " + Path(name + ".crt"));
  }
  std::string dir_;
};

// An openssl peer under `timeout`, with pipes to its standard input and
// output; ended by its process id.
class Peer {
 public:
  // Both pipes are close-on-exec, and dup2 clears that flag on descriptors 0 and 1. The command
  // therefore keeps only its own ends. If it also inherited the write end of its input, CloseInput
  // could not give it an end of file.
  explicit Peer(const std::string& args, const std::string& stdout_file = "") {
    int in[2], out[2];
    ::pipe2(in, O_CLOEXEC);
    ::pipe2(out, O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      // With a file given, the output goes there and not into the pipe, so OutputHas and
      // AcceptPort have nothing to find for such a peer.
      if (stdout_file.empty()) {
        ::dup2(out[1], 1);
      } else {
        const int fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
      }
      // Error text is thrown away so that it cannot mix with the output being searched. The exec
      // in the shell line below keeps the process id, so pid_ belongs to `timeout`, which passes a
      // SIGTERM on to openssl.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl("/bin/sh", "sh", "-c", ("exec timeout 30 openssl " + args).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // Closes the pipes, then stops and reaps the child so that no process outlives the test. A pid_
  // of -1 means Ended has already reaped it, and the kill is skipped because the system may have
  // given that number to another process.
  ~Peer() {
    CloseInput();
    ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void Send(const std::string& s) { ::write(in_, s.data(), s.size()); }
  void CloseInput() {
    // The check allows a second call, which happens when a test closes the input and the
    // destructor does so again.
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  // Collects the peer's output until it holds `want` (at most 10 s).
  bool OutputHas(const std::string& want) { return OutputUntil([&] { return output_.find(want) != std::string::npos; }); }
  // The port of s_server's "ACCEPT host:port" line, for a server started on
  // port 0 (at most 10 s); 0 when it printed none.
  uint16_t AcceptPort() {
    const std::string mark = "ACCEPT ";
    // Waits for the line break as well as the mark, since a read may stop in the middle of the
    // port digits.
    const bool whole = OutputUntil([&] {
      const size_t at = output_.find(mark);
      return at != std::string::npos && output_.find('\n', at) != std::string::npos;
    });
    if (!whole) return 0;
    const size_t at = output_.find(mark);
    const size_t colon = output_.rfind(':', output_.find('\n', at));
    return static_cast<uint16_t>(std::atoi(output_.c_str() + colon + 1));
  }
  // Reads output until `done` holds, the time is up or the pipe ends. The text is kept in output_
  // between calls, so a later search also sees what an earlier one read.
  template <typename F>
  bool OutputUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      // Each poll lasts at most 100 ms, so the 10 s limit is checked again even when the peer
      // prints nothing.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
    // Asks once more, because the last bytes read before the end of the pipe or the deadline may
    // have completed the match.
    return done();
  }
  // Waits (at most 10 s) for the peer to end.
  bool Ended() {
    // 1000 polls with 10 ms between them make up the 10 s.
    for (int i = 0; i < 1000; ++i) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped now, so its number must not be signalled or waited for again by the
        // destructor.
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string output_;
};

// Connects to a peer that is still starting (at most 10 s).
bool ConnectSoon(TWKQJSock& s, const std::string& host, uint16_t port) {
  // 200 tries with 50 ms between them give the 10 s, plus the time that the connection attempts
  // take themselves.
  for (int i = 0; i < 200; ++i) {
    if (s.ConnectTo(host, port)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Accepts one client on a listener of our own (at most 10 s).
bool AcceptSoon(TWKQJSock& listener, TWKQJSock& session) {
  // There is no sleep between tries, so the pace is set by how long each Accept call waits.
  for (int i = 0; i < 300; ++i)
    if (listener.Accept(&session)) return true;
  return false;
}

// An empty `ca` leaves the server's certificate unchecked, as the peer verification tests show, so
// most callers can use a self-signed server. The key's pass phrase is always passed empty here.
bool ClientTls(TWKQJSock& s, TWKQJCryptoLevels level, const std::string& ciphers = "", const std::string& ca = "",
               const std::string& cert = "", const std::string& key = "") {
  return s.EnableEncryption(hsAsClient, level, ciphers, ca, cert, key, "", true, true);
}

// The server role is fixed to TLS 1.2 with no cipher list of its own. A non-empty `ca` makes it
// ask the client for a certificate.
bool ServerTls(TWKQJSock& s, const std::string& cert, const std::string& key, const std::string& ca = "",
               const std::string& pass = "") {
  return s.EnableEncryption(hsAsServer, clTLSv1_2, "", ca, cert, key, pass, true, true);
}

// ---- set-up failures ----

// A set-up refused before the handshake leaves the connection plain and
// connected: its bytes read as plain text, whatever code the refusal left.
void ExpectPlainAndConnected(TWKQJSock& s, test::TcpPair& pair, const std::string& what) {
  EXPECT_TRUE(s.IsConnected()) << what;
  pair.Send("plain");
  // ReadStr(-1) takes what is waiting at that moment, so all five bytes must have arrived first or
  // the comparison could see only part of the word.
  test::AwaitQueued(pair.ours, 5);
  EXPECT_EQ(s.ReadStr(-1), "plain") << what;
  EXPECT_TRUE(s.IsConnected()) << what;
}

TEST(TlsSetup, Failures) {
  Certs certs;
  struct Level {
    TWKQJCryptoLevels level;
  } levels[] = {{clSSLv2}, {clSSLv3}, {clSSLv2and3}, {clTLS}, {clAllLevels}};
  // Each of these levels is refused with status -9, including the ones that span several
  // protocols. Only the three single TLS versions used in ContextSettings are accepted.
  for (const Level& l : levels) {
    test::TcpPair pair;
    TWKQJSock s;
    s.SocketHandle = pair.ours;
    EXPECT_FALSE(ClientTls(s, l.level)) << l.level;
    EXPECT_EQ(s.LastCommandStatus(), -9);
    EXPECT_FALSE(s.UsingOpenSSL());
    EXPECT_NE(s.SocketHandle, -1);
    ExpectPlainAndConnected(s, pair, "level " + std::to_string(l.level));
  }
  {
    // A socket that was never connected has its own status, -11, even though the level asked for
    // is a valid one.
    TWKQJSock closed;
    EXPECT_FALSE(ClientTls(closed, clTLSv1_2));
    EXPECT_EQ(closed.LastCommandStatus(), -11);
  }
  certs.Server1();
  certs.Encrypted();
  struct Case {
    const char* what;
    TWKQJHandShakeMode mode;
    std::string ciphers, ca, cert, key, pass;
    int32_t status;
  } cases[] = {
      {"certificate missing", hsAsServer, "", "", certs.Path("missing.crt"), certs.Path("s1.key"), "", -8},
      {"wrong pass phrase", hsAsServer, "", "", certs.Path("enc.crt"), certs.Path("enc.key"), "wrong", -7},
      // No pass phrase given: refused, never asked for on the terminal.
      {"no pass phrase", hsAsServer, "", "", certs.Path("enc.crt"), certs.Path("enc.key"), "", -7},
      {"CA list missing", hsAsClient, "", certs.Path("missing-ca.crt"), "", "", "", -1},
      {"refused cipher list", hsAsClient, "NO-SUCH-CIPHER", "", "", "", "", -10},
  };
  // Each row breaks one input and leaves the others usable, so the status points to that input: -8
  // for the certificate, -7 for the key, -1 for the CA list and -10 for the ciphers.
  for (const Case& c : cases) {
    test::TcpPair pair;
    TWKQJSock s;
    s.SocketHandle = pair.ours;
    EXPECT_FALSE(s.EnableEncryption(c.mode, clTLSv1_2, c.ciphers, c.ca, c.cert, c.key, c.pass, true, true)) << c.what;
    EXPECT_EQ(s.LastCommandStatus(), c.status) << c.what;
    EXPECT_FALSE(s.UsingOpenSSL()) << c.what;
    EXPECT_NE(s.SocketHandle, -1) << c.what;
    ExpectPlainAndConnected(s, pair, c.what);
  }
}

// Records the settings of each SSL context through a hook while EnableEncryption runs, then checks
// the records after all the runs. No handshake has to succeed for this.
TEST(TlsSetup, ContextSettings) {
  struct Seen {
    uint64_t options = 0;
    long mode = 0;
    int min = 0, max = 0, level = -1;
    std::string ciphers;
  };
  std::map<std::pair<int, int>, Seen> seen;  // (role, level)
  int role = 0, lvl = 0;
  // The hook holds references to this test's local variables, so it has to be removed before they
  // go out of scope.
  SetTlsContextHook([&](ssl_ctx_st* ctx) {
    Seen s;
    s.options = SSL_CTX_get_options(ctx);
    s.mode = SSL_CTX_get_mode(ctx);
    s.min = static_cast<int>(SSL_CTX_get_min_proto_version(ctx));
    s.max = static_cast<int>(SSL_CTX_get_max_proto_version(ctx));
    s.level = SSL_CTX_get_security_level(ctx);
    // The cipher names are read through a short-lived SSL object because SSL_get_cipher_list takes
    // a connection and not a context. The loop ends at the null that follows the last name.
    SSL* ssl = SSL_new(ctx);
    for (int i = 0; const char* name = SSL_get_cipher_list(ssl, i); ++i) s.ciphers += std::string(name) + ":";
    SSL_free(ssl);
    seen[{role, lvl}] = s;
  });
  // An untouched context shows what the installed library uses by default. Comparing with it keeps
  // the test independent of the machine's OpenSSL configuration.
  SSL_CTX* reference = SSL_CTX_new(TLS_client_method());
  const int system_level = SSL_CTX_get_security_level(reference);
  SSL_CTX_set_max_proto_version(reference, TLS1_2_VERSION);
  SSL* ref_ssl = SSL_new(reference);
  std::string default_ciphers;
  for (int i = 0; const char* name = SSL_get_cipher_list(ref_ssl, i); ++i) default_ciphers += std::string(name) + ":";
  SSL_free(ref_ssl);
  SSL_CTX_free(reference);
  for (TWKQJCryptoLevels level : {clTLSv1, clTLSv1_1, clTLSv1_2})
    for (TWKQJHandShakeMode mode : {hsAsClient, hsAsServer}) {
      test::TcpPair pair;
      pair.ClosePeer();  // the handshake fails at once; the context is seen first
      TWKQJSock s;
      s.SocketHandle = pair.ours;
      // The hook files its record under these two values, so they must be set before
      // EnableEncryption is called.
      role = mode;
      lvl = level;
      s.EnableEncryption(mode, level, "", "", "", "", "", true, true);
    }
  SetTlsContextHook(nullptr);
  const uint64_t forbidden = SSL_OP_NO_EXTENDED_MASTER_SECRET | SSL_OP_CLEANSE_PLAINTEXT | SSL_OP_ENABLE_KTLS |
                             SSL_OP_ALLOW_CLIENT_RENEGOTIATION | SSL_OP_DISABLE_TLSEXT_CA_NAMES |
                             SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION;
  const int versions[] = {TLS1_VERSION, TLS1_1_VERSION, TLS1_2_VERSION};
  // Three levels in two roles give six entries. A smaller number means that the hook was not
  // reached for some pair, and the loop below would pass over that pair unnoticed.
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [key, s] : seen) {
    // The subtraction turns a level into an index, so the three TLS levels must have consecutive
    // values: clTLSv1_1 gives 1, which selects TLS1_1_VERSION.
    const int version = versions[key.second - clTLSv1];
    // SSL_OP_ALL is a mask of several bits, so the masked value is compared with the whole mask. A
    // plain truth test would pass with just one of them set.
    EXPECT_EQ(s.options & SSL_OP_ALL, static_cast<uint64_t>(SSL_OP_ALL));
    EXPECT_TRUE(s.options & SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (key.first == hsAsClient) {
      EXPECT_TRUE(s.options & SSL_OP_LEGACY_SERVER_CONNECT);
    }
    EXPECT_EQ(s.options & forbidden, 0u);
    EXPECT_TRUE(s.mode & SSL_MODE_ENABLE_PARTIAL_WRITE);
    EXPECT_TRUE(s.mode & SSL_MODE_AUTO_RETRY);
    // Equal lower and upper bounds pin the connection to one protocol version, with no fallback in
    // either direction.
    EXPECT_EQ(s.min, version);
    EXPECT_EQ(s.max, version);
    // TLS 1.2 keeps the library's own security level. The older versions need level 0, since
    // recent OpenSSL releases refuse them at higher levels.
    EXPECT_EQ(s.level, version == TLS1_2_VERSION ? system_level : 0);
    if (key.second == clTLSv1_2 && key.first == hsAsClient) {
      EXPECT_EQ(s.ciphers, default_ciphers);
    }
  }
}

// ---- real peers ----

TEST(TlsPeers, ClientAgainstTls12Server) {
  Certs certs;
  certs.Server1();
  // Port 0 lets the system pick a free port, which AcceptPort then reads from the server's output.
  // The server offers a single cipher, so the name and bit counts below are known in advance.
  Peer server("s_server -naccept 1 -accept 127.0.0.1:0 -tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256 -cert " +
              certs.Path("s1.crt") + " -key " + certs.Path("s1.key"));
  const uint16_t port = server.AcceptPort();
  ASSERT_NE(port, 0);
  TWKQJSock s;
  ASSERT_TRUE(ConnectSoon(s, "127.0.0.1", port));
  ASSERT_TRUE(ClientTls(s, clTLSv1_2)) << s.LastCommandStatus();
  EXPECT_TRUE(s.UsingOpenSSL());
  EXPECT_EQ(GetCipherName(s), "ECDHE-RSA-AES128-GCM-SHA256");
  EXPECT_EQ(GetCipherVersion(s), "TLSv1.2");
  EXPECT_EQ(GetCipherBits(s), 128);
  EXPECT_EQ(GetCipherActualBits(s), 128);
  const std::string d = GetCipherDescription(s);
  // A find from the right limited to position 0 tests for a prefix. OpenSSL ends its own
  // description with a line break, and the next check requires that it has been removed.
  EXPECT_EQ(d.rfind("ECDHE-RSA-AES128-GCM-SHA256", 0), 0u) << d;
  EXPECT_EQ(d.find('\n'), std::string::npos);
  EXPECT_EQ(GetCertSubjectName(s, false), "/C=US/O=Org/CN=server1");
  EXPECT_EQ(GetCertCommonName(s, false), "server1");
  // Our line reaches the server's output; its line reaches us.
  EXPECT_EQ(s.WriteLn("from client"), 13);
  EXPECT_TRUE(server.OutputHas("from client"));
  server.Send("from server\n");
  EXPECT_EQ(s.ReadLn(5000), "from server");
  // SetBlocking(False) is refused while TLS is active.
  s.SetBlocking(false);
  EXPECT_TRUE(s.IsBlockingChoice());
}

TEST(TlsPeers, OlderProtocolLevels) {
  Certs certs;
  certs.Server1();
  struct Case {
    TWKQJCryptoLevels level;
    const char* flag;
  } cases[] = {{clTLSv1, "-tls1"}, {clTLSv1_1, "-tls1_1"}};
  for (const Case& c : cases) {
    // The server needs security level 0 in its cipher string, or it would itself refuse these
    // protocol versions and the client would not be tested.
    Peer server(std::string("s_server -naccept 1 -accept 127.0.0.1:0 ") + c.flag + " -cipher DEFAULT@SECLEVEL=0 -cert " +
                certs.Path("s1.crt") + " -key " + certs.Path("s1.key"));
    const uint16_t port = server.AcceptPort();
    ASSERT_NE(port, 0) << c.flag;
    TWKQJSock s;
    ASSERT_TRUE(ConnectSoon(s, "127.0.0.1", port));
    EXPECT_TRUE(ClientTls(s, c.level)) << c.flag << " " << s.LastCommandStatus();
  }
  // A TLS 1.2 client against a TLS 1.3 server: the handshake fails.
  Peer server("s_server -naccept 1 -accept 127.0.0.1:0 -tls1_3 -cert " + certs.Path("s1.crt") + " -key " +
              certs.Path("s1.key"));
  const uint16_t port = server.AcceptPort();
  ASSERT_NE(port, 0);
  TWKQJSock s;
  ASSERT_TRUE(ConnectSoon(s, "127.0.0.1", port));
  EXPECT_FALSE(ClientTls(s, clTLSv1_2));
  // Which of the two statuses appears is left open; the test requires only that the failure is
  // reported as one from the handshake.
  EXPECT_TRUE(s.LastCommandStatus() == -1000 || s.LastCommandStatus() == -1001) << s.LastCommandStatus();
}

struct OwnServer {
  TWKQJSock listener, session;
  uint16_t port = 0;
  // The port can be read only after Listen has bound the socket, and the peers need it for their
  // command line.
  OwnServer() {
    listener.SetBindTo("127.0.0.1");
    TWKQJNewListen l;
    listener.Listen(l);
    port = static_cast<uint16_t>(listener.GetLocalPort());
  }
};

TEST(TlsPeers, ServerAgainstOpensslClient) {
  Certs certs;
  certs.Server1();
  certs.Encrypted();
  struct Case {
    std::string cert, key, pass;
  } cases[] = {{certs.Path("s1.crt"), certs.Path("s1.key"), ""}, {certs.Path("enc.crt"), certs.Path("enc.key"), "pw"}};
  for (const Case& c : cases) {
    // The listener is up before the client starts, because s_client tries to connect only once.
    // The connection waits in the listen queue until AcceptSoon takes it.
    OwnServer own;
    Peer client("s_client -quiet -tls1_2 -connect 127.0.0.1:" + std::to_string(own.port));
    ASSERT_TRUE(AcceptSoon(own.listener, own.session));
    ASSERT_TRUE(ServerTls(own.session, c.cert, c.key, "", c.pass)) << own.session.LastCommandStatus();
    own.session.WriteLn("hello client");
    EXPECT_TRUE(client.OutputHas("hello client"));
    client.Send("hello server\n");
    EXPECT_EQ(own.session.ReadLn(5000), "hello server");
  }
}

TEST(TlsPeers, HundredThousandBytesArriveIntact) {
  Certs certs;
  certs.Server1();
  OwnServer own;
  const std::string file = certs.Path("received");
  Peer client("s_client -quiet -tls1_2 -connect 127.0.0.1:" + std::to_string(own.port), file);
  ASSERT_TRUE(AcceptSoon(own.listener, own.session));
  ASSERT_TRUE(ServerTls(own.session, certs.Path("s1.crt"), certs.Path("s1.key")));
  std::string data(100000, '\0');
  // The letters step by 7, as in a, h, o, v, c, and repeat after 26 bytes because 7 and 26 share
  // no factor. Most lost or shifted blocks therefore change the hash.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7) % 26);
  EXPECT_EQ(own.session.Write(data), 100000);
  // The file may be compared only after the client has written everything and ended, so both
  // directions are closed and its exit is awaited first.
  own.session.CloseGracefully();
  client.CloseInput();
  EXPECT_TRUE(client.Ended());
  std::ofstream(certs.Path("sent")) << data;
  // Feeding the files through standard input makes sha256sum print "-" in place of a name, so the
  // two output lines can be compared whole.
  const std::string a = Shell("sha256sum < " + file), b = Shell("sha256sum < " + certs.Path("sent"));
  EXPECT_EQ(a, b);
}

// ---- peer verification ----

TEST(TlsVerify, ClientChecksTheServerWhenGivenACaList) {
  Certs certs;
  certs.Server1();
  certs.Authority();
  struct Case {
    const char* what;
    bool with_ca;
    std::string cert, key;
    bool ok;
  } cases[] = {
      {"no CA list, self-signed", false, certs.Path("s1.crt"), certs.Path("s1.key"), true},
      {"CA list, leaf", true, certs.Path("leaf.crt"), certs.Path("leaf.key"), true},
      {"CA list, self-signed", true, certs.Path("s1.crt"), certs.Path("s1.key"), false},
      {"CA list, leaf without the address", true, certs.Path("noip.crt"), certs.Path("noip.key"), false},
  };
  for (const Case& c : cases) {
    Peer server("s_server -naccept 1 -accept 127.0.0.1:0 -tls1_2 -cert " + c.cert + " -key " + c.key);
    const uint16_t port = server.AcceptPort();
    ASSERT_NE(port, 0) << c.what;
    TWKQJSock s;
    ASSERT_TRUE(ConnectSoon(s, "127.0.0.1", port)) << c.what;
    // Without a CA list even a self-signed server is accepted. With one, the chain and the address
    // must both match, so "noip" fails although the CA signed it.
    EXPECT_EQ(ClientTls(s, clTLSv1_2, "", c.with_ca ? certs.Path("ca.crt") : ""), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(s.LastCommandStatus(), -1001) << c.what;
    }
  }
}

TEST(TlsVerify, ServerAsksForAClientCertificate) {
  Certs certs;
  certs.Server1();
  certs.Authority();
  struct Case {
    const char* what;
    std::string args;
    bool ok;
  } cases[] = {
      {"no certificate", "", true},
      {"signed by the CA", "-cert " + certs.Path("client.crt") + " -key " + certs.Path("client.key"), true},
      {"self-signed", "-cert " + certs.Path("self.crt") + " -key " + certs.Path("self.key"), false},
  };
  for (const Case& c : cases) {
    OwnServer own;
    Peer client("s_client -quiet -tls1_2 -connect 127.0.0.1:" + std::to_string(own.port) + " " + c.args);
    ASSERT_TRUE(AcceptSoon(own.listener, own.session)) << c.what;
    // The CA list makes the server ask for a certificate without insisting on one: a client that
    // sends none gets in, while one sending a certificate that the CA did not sign is refused.
    EXPECT_EQ(ServerTls(own.session, certs.Path("s1.crt"), certs.Path("s1.key"), certs.Path("ca.crt")), c.ok)
        << c.what << " " << own.session.LastCommandStatus();
    if (c.ok && !c.args.empty()) {
      EXPECT_EQ(GetCertSubjectName(own.session, false), "/C=US/O=Org/CN=client1");
    }
  }
}

// ---- lifecycle, between two sockets of this process ----

// Runs a TLS handshake between the two ends of a pair.
void Handshake(TWKQJSock& client, TWKQJSock& server, const Certs& certs) {
  // The server side runs on its own thread because each EnableEncryption call waits for messages
  // from the other end. Run one after the other, the first would wait until its time limit. The
  // join keeps the captured references valid.
  std::thread t([&] { EXPECT_TRUE(ServerTls(server, certs.Path("s1.crt"), certs.Path("s1.key"))); });
  EXPECT_TRUE(ClientTls(client, clTLSv1_2));
  t.join();
}

TEST(TlsLifecycle, DisableEnableAndClose) {
  Certs certs;
  certs.Server1();
  test::TcpPair pair;
  TWKQJSock client, server;
  client.SocketHandle = pair.ours;
  server.SocketHandle = pair.peer;
  pair.peer = -1;  // owned by `server` now
  Handshake(client, server, certs);
  EXPECT_EQ(client.WriteLn("secret"), 8);
  EXPECT_EQ(server.ReadLn(3000), "secret");
  // Both ends must have left TLS before plain text is written, or one would send bytes that the
  // other still takes for TLS records.
  client.DisableEncryption();
  server.DisableEncryption();
  EXPECT_EQ(GetCipherName(client), "None");
  EXPECT_EQ(GetCipherVersion(client), "None");
  EXPECT_EQ(GetCipherBits(client), 0);
  EXPECT_EQ(GetCertCommonName(client, false), "server1");  // the lines stay
  EXPECT_EQ(client.WriteLn("abc"), 5);
  EXPECT_EQ(server.ReadLn(3000), "abc");
  // And TLS again on the same connection.
  Handshake(client, server, certs);
  EXPECT_EQ(server.WriteLn("again"), 7);
  EXPECT_EQ(client.ReadLn(3000), "again");
  // A peer that goes without close_notify: Read gives 0 and closes.
  ::close(server.SocketHandle);
  // The descriptor was closed directly, so the handle is cleared to keep the object from using a
  // number that the system may hand out again.
  server.SocketHandle = -1;
  server.DisableEncryption();
  char buf[16];
  // SSL_OP_IGNORE_UNEXPECTED_EOF, which ContextSettings checks for, makes OpenSSL report this bare
  // close as an ordinary end of data.
  EXPECT_EQ(client.Read(buf, sizeof buf), 0);
  EXPECT_EQ(client.SocketHandle, -1);
}

TEST(TlsLifecycle, WritingAfterThePeerHasGone) {
  Certs certs;
  certs.Server1();
  test::TcpPair pair;
  TWKQJSock client, server;
  client.SocketHandle = pair.ours;
  server.SocketHandle = pair.peer;
  pair.peer = -1;
  Handshake(client, server, certs);
  server.CloseNow();
  const std::string block(65536, 'z');
  bool short_write = false;
  // The first writes after the close may still succeed, since the kernel takes the bytes before
  // the peer's refusal comes back. The loop therefore repeats until the socket notices, at most
  // 100 blocks of 65536 bytes.
  for (int i = 0; i < 100 && client.SocketHandle != -1; ++i)
    if (client.Write(block) < static_cast<int32_t>(block.size())) short_write = true;
  EXPECT_TRUE(short_write);
  EXPECT_EQ(client.SocketHandle, -1);
}

// A peer that speaks no TLS and stays silent (or stops half-way) cannot hold
// the handshake past the socket's time limit, in either role: it fails with
// the refused handshake's status, the connection stays open and blocking.
TEST(TlsHandshake, SilentPeerEndsAtTheTimeLimit) {
  Certs certs;
  certs.Server1();
  EXPECT_EQ(TWKQJSock().HandshakeTimeout(), TWKQJHandshakeTimeoutMs);
  struct Case {
    const char* what;
    TWKQJHandShakeMode mode;
    // The bytes are given with an explicit length of 5 because the last one is a zero, which would
    // otherwise end the string early.
    std::string peer_sends;
  } cases[] = {
      {"server, silent client", hsAsServer, ""},
      {"server, half a client hello", hsAsServer, std::string("\x16\x03\x01\x02\x00", 5)},
      {"client, silent server", hsAsClient, ""},
  };
  for (const Case& c : cases) {
    test::TcpPair pair;
    TWKQJSock s;
    s.SocketHandle = pair.ours;
    s.SetHandshakeTimeout(300);
    if (!c.peer_sends.empty()) pair.Send(c.peer_sends);
    const bool ok = c.mode == hsAsServer ? ServerTls(s, certs.Path("s1.crt"), certs.Path("s1.key"))
                                         : ClientTls(s, clTLSv1_2);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(s.LastCommandStatus(), -1001) << c.what;
    EXPECT_FALSE(s.UsingOpenSSL()) << c.what;
    ASSERT_NE(s.SocketHandle, -1) << c.what;
    // The descriptor must be back in blocking mode after the failure, since a leftover O_NONBLOCK
    // would change how later plain reads and writes behave.
    EXPECT_EQ(::fcntl(s.SocketHandle, F_GETFL) & O_NONBLOCK, 0) << c.what;
    // The plain connection still carries data both ways.
    pair.Receive(4096, 100);  // what the client hello left at the peer
    EXPECT_EQ(s.WriteLn("plain"), 7) << c.what;
    EXPECT_EQ(pair.Receive(7), "plain\r\n") << c.what;
  }
}

// The time limit bounds the whole handshake, not only its first wait: a
// handshake that completes within it is untouched.
TEST(TlsHandshake, CompletesWithinTheTimeLimit) {
  Certs certs;
  certs.Server1();
  test::TcpPair pair;
  TWKQJSock client, server;
  client.SocketHandle = pair.ours;
  server.SocketHandle = pair.peer;
  pair.peer = -1;
  // Both ends get the limit, since either of them could cut the handshake short.
  client.SetHandshakeTimeout(5000);
  server.SetHandshakeTimeout(5000);
  Handshake(client, server, certs);
  EXPECT_EQ(::fcntl(client.SocketHandle, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::fcntl(server.SocketHandle, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(client.WriteLn("over tls"), 10);
  EXPECT_EQ(server.ReadLn(3000), "over tls");
}

// ---- certificate lines and the country table ----

TEST(TlsCertificateLines, Components) {
  const std::string line = "/C=US/O=Org/CN=server1";
  // A component runs from its mark to the next slash or the end of the line, and a mark that does
  // not occur gives an empty string.
  EXPECT_EQ(CertLineComponent(line, "/CN="), "server1");
  EXPECT_EQ(CertLineComponent(line, "/O="), "Org");
  EXPECT_EQ(CertLineComponent(line, "/ST="), "");
  // The last DC part counts when there are several, and lower case is accepted. A value the table
  // does not know comes back in capitals, so "office" gives "OFFICE", while "net" is found and
  // gives "Network".
  struct Case {
    const char *line, *country;
  } cases[] = {
      {"/C=US/O=Org/CN=server1", "United States of America"},
      {"/DC=lan/DC=office/CN=x", "OFFICE"},
      {"/DC=lan/DC=net", "Network"},
      {"/C=arpa", "Old style Arpanet"},
      {"/C=de/CN=y", "Germany"},
      {"/CN=none", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CertLineCountry(c.line), c.country) << c.line;
  // These three show the order of preference: a CA part in the subject line, then the issuer's O,
  // then the issuer's CN.
  EXPECT_EQ(CertLineAuthority("/CN=leaf", "/O=Issuer Org/CN=i"), "Issuer Org");
  EXPECT_EQ(CertLineAuthority("/CA=Own/CN=leaf", "/O=Issuer Org/CN=i"), "Own");
  EXPECT_EQ(CertLineAuthority("/CN=leaf", "/CN=i"), "i");
}

TEST(TlsCertificateLines, CountryTableAgainstIsoCodes) {
  std::set<std::string> codes;
  for (const TCountryRow& row : kCertCountries) codes.insert(row.Code);
  // A set drops repeats, so this counts distinct codes and a row that duplicates another adds
  // nothing.
  EXPECT_EQ(codes.size(), 256u);
  // Names listed here take precedence over the ISO list. They cover entries such as COM or ARPA,
  // which are domain endings and not countries.
  const std::map<std::string, std::string> quoted = {
      {"US", "United States of America"}, {"CA", "Canada"}, {"AX", "Åland Islands"},
      {"AN", "Netherlands Antilles"}, {"CS", "Czechoslovakia (former)"}, {"FX", "France, Metropolitan"},
      {"GB", "Great Britain (UK)"}, {"KP", "Korea (North)"}, {"KR", "Korea (South)"}, {"NT", "Neutral Zone"},
      {"SU", "USSR (former)"}, {"TP", "East Timor"}, {"COM", "US Commercial"}, {"EDU", "US Educational"},
      {"GOV", "US Government"}, {"INT", "International"}, {"MIL", "US Military"}, {"NET", "Network"},
      {"ORG", "Non-Profit Organization"}, {"ARPA", "Old style Arpanet"}};
  // Prints one code and name per line with a tab between them. This needs python3 and the
  // iso-codes data on the machine.
  const std::string iso = Shell(
      "/usr/bin/python3 -c \"import json; d=json.load(open('/usr/share/iso-codes/json/iso_3166-1.json'));"
      "print('\\n'.join(e['alpha_2']+'\\t'+e['name'] for e in d['3166-1']))\"");
  std::map<std::string, std::string> names;
  std::istringstream lines(iso);
  std::string line;
  while (std::getline(lines, line))
    if (line.find('\t') != std::string::npos) names[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
  // Stops here when the list could not be read, for example when Shell returned only an error
  // message; otherwise nearly every row would fail below.
  ASSERT_GT(names.size(), 200u);
  for (const TCountryRow& row : kCertCountries) {
    const auto q = quoted.find(row.Code);
    if (q != quoted.end()) {
      EXPECT_EQ(row.Name, q->second) << row.Code;
    } else {
      // Indexing adds an empty name for an unknown code, so a row found in neither list shows up
      // as a mismatch.
      EXPECT_EQ(row.Name, names[row.Code]) << row.Code;
    }
  }
}

}  // namespace
}  // namespace vantrel
