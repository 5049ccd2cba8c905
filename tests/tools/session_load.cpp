// A load tool for line servers on the loopback interface.
//
//   session_load short PORT COUNT CONCURRENCY [WARMUP]
//       COUNT short sessions, CONCURRENCY at a time (after WARMUP sessions
//       that are not counted): connect, send "t<n>" CR LF, expect
//       "hello t<n>" CR LF, close.  Prints
//       "sessions N answered N failed N seconds S rate R".
//   session_load hold PORT CAP
//       opens connections one at a time, without sending, up to CAP or the
//       first refused or timed-out connect, prints "opened N" and waits for
//       a line on standard input (or its end; 60 s at most) so that the
//       caller can measure the server; then sends one line on each
//       connection, gathers the answers (60 s at most for all of them),
//       counts the correct ones and prints "held N".
//
// Only 127.0.0.1 is ever contacted.  Every connect, send and receive has a
// time limit (5 s, or SESSION_LOAD_STEP_MS), and so has the whole run
// (120 s).  The descriptor limit
// is raised to its hard limit first.  Exit status 0 when every session was
// answered correctly, 1 otherwise, 2 on bad arguments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int g_step_ms = 5000;
constexpr int kRunLimitS = 120;
constexpr int kHoldAnswerS = 60;  // hold mode: for all the answers together
using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();

bool OutOfTime() { return Clock::now() - g_start > std::chrono::seconds(kRunLimitS); }

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  if (::poll(&p, 1, g_step_ms) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, g_step_ms) != 1) return false;
    const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until Want has arrived whole (or anything else, or the limit).
bool Expect(int fd, const std::string& want) {
  std::string got;
  while (got.size() < want.size()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, g_step_ms) != 1) return false;
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return got == want;
}

bool OneSession(uint16_t port, int n) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  const std::string token = "t" + std::to_string(n);
  const bool ok = SendAll(fd, token + "\r\n") && Expect(fd, "hello " + token + "\r\n");
  ::close(fd);
  return ok;
}

void RaiseDescriptorLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

int RunShort(uint16_t port, int count, int concurrency, int warmup) {
  for (int i = 0; i < warmup && !OutOfTime(); ++i) (void)OneSession(port, -1 - i);
  std::atomic<int> next{0}, answered{0}, failed{0};
  const auto t0 = Clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < concurrency; ++w)
    workers.emplace_back([&] {
      for (int n = next++; n < count && !OutOfTime(); n = next++) (OneSession(port, n) ? answered : failed)++;
    });
  for (auto& t : workers) t.join();
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("sessions %d answered %d failed %d seconds %.3f rate %.1f\n", count, answered.load(), failed.load(),
              secs, secs > 0 ? answered.load() / secs : 0.0);
  return answered.load() == count ? 0 : 1;
}

int RunHold(uint16_t port, int cap) {
  std::vector<int> fds;
  while (static_cast<int>(fds.size()) < cap && !OutOfTime()) {
    const int fd = Connect(port);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  std::printf("opened %zu\n", fds.size());
  std::fflush(stdout);
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, 60000) == 1) {
    char c;
    (void)::read(STDIN_FILENO, &c, 1);
  }
  // Every line goes out first and the answers are gathered together, so
  // that one late answer does not use up the time of the ones after it.
  std::vector<std::string> want(fds.size()), got(fds.size());
  std::vector<pollfd> waiting;
  std::vector<size_t> which;  // the connection of each entry of waiting
  for (size_t i = 0; i < fds.size(); ++i) {
    const std::string token = "h" + std::to_string(i);
    want[i] = "hello " + token + "\r\n";
    if (SendAll(fds[i], token + "\r\n")) {
      waiting.push_back(pollfd{fds[i], POLLIN, 0});
      which.push_back(i);
    }
  }
  int held = 0;
  const auto answer_deadline = Clock::now() + std::chrono::seconds(kHoldAnswerS);
  while (!waiting.empty() && Clock::now() < answer_deadline) {
    if (::poll(waiting.data(), waiting.size(), 100) < 0 && errno != EINTR) break;
    size_t kept = 0;
    for (size_t k = 0; k < waiting.size(); ++k) {
      const size_t i = which[k];
      bool done = false;
      if (waiting[k].revents != 0) {
        char buf[256];
        const ssize_t n = ::recv(waiting[k].fd, buf, sizeof buf, 0);
        if (n > 0) got[i].append(buf, static_cast<size_t>(n));
        done = n <= 0 || got[i].size() >= want[i].size();
        if (got[i] == want[i]) ++held;
      }
      if (!done) {
        waiting[kept] = pollfd{waiting[k].fd, POLLIN, 0};
        which[kept++] = i;
      }
    }
    waiting.resize(kept);
    which.resize(kept);
  }
  for (int fd : fds) ::close(fd);
  std::printf("held %d\n", held);
  return held == static_cast<int>(fds.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s short PORT COUNT CONCURRENCY [WARMUP] | hold PORT CAP\n", argv[0]);
    return 2;
  }
  RaiseDescriptorLimit();
  if (const char* step = std::getenv("SESSION_LOAD_STEP_MS"); step != nullptr && std::atoi(step) > 0)
    g_step_ms = std::atoi(step);
  const std::string mode = argv[1];
  const auto port = static_cast<uint16_t>(std::atoi(argv[2]));
  const int n = std::atoi(argv[3]);
  if (mode == "short" && argc >= 5) return RunShort(port, n, std::atoi(argv[4]), argc >= 6 ? std::atoi(argv[5]) : 0);
  if (mode == "hold") return RunHold(port, n);
  return 2;
}
