#include "platform/web/server.h"
#include "platform/web/http.h"
#include "platform/web/slice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace crv::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// What every worker in these tests runs: it greets, echoes each action back as an
// event, ends cleanly on {"quit":true} (and on the server's {"close":true}, as a program
// closes its windows) and dies on {"crash":true}. A numbered action with "then": N is
// followed, once carried out (and "pause" ms later), by N messages more, as a window goes on
// drawing. Carol's worker ignores SIGTERM and the
// request to close, so ending it takes the launcher's SIGKILL.
int echoSession(SessionChannel& channel, const UserInfo& user) {
  if (user.details.value("stubborn", false)) ::signal(SIGTERM, SIG_IGN);
  char cwd[PATH_MAX] = {};
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  channel.send(json{{"hello", user.name}, {"pid", ::getpid()}, {"cwd", cwd}});
  while (auto m = channel.receive()) {
    if (m->is_object() && m->value("crash", false)) ::raise(SIGKILL);
    const bool stubborn = user.details.value("stubborn", false);
    if (m->is_object() && (m->value("quit", false) || (m->value("close", false) && !stubborn))) {
      channel.send(json{{"bye", user.name}});
      return 0;
    }
    channel.send(json{{"echo", *m}, {"user", user.name}, {"pid", ::getpid()}});
    // A numbered action is carried out: an action "slow" for N ms only after that, and one
    // "silent" never (its answer waits its time out).
    if (m->is_object() && m->contains("seq") && !m->value("silent", false)) {
      if (int slow = m->value("slow", 0); slow > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(slow));
        channel.send(json{{"late", *m}});
      }
      channel.sendText(idleText(m->value("seq", 0LL)));
      if (int pause = m->value("pause", 0); pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      for (int i = 0, n = m->value("then", 0); i < n; ++i) channel.send(json{{"then", i}, {"of", m->at("seq")}});
    }
  }
  return 0;
}

template <class Pred>
bool eventually(Pred pred) {
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

// One browser: its own cookie, token and place in its event stream.
struct Browser {
  explicit Browser(const std::string& base) : cli(base) {
    cli.set_read_timeout(30, 0);
    cli.set_url_encode(false);
    cli.enable_server_certificate_verification(false);
  }

  httplib::Headers headers(bool token = true) const {
    httplib::Headers h;
    if (!cookie.empty()) h.emplace("Cookie", "crv_session=" + cookie);
    if (token && !csrf.empty()) h.emplace("X-CSRF-Token", csrf);
    return h;
  }

  httplib::Result login(const std::string& user, const std::string& password) {
    auto r = cli.Post("/api/login", headers(false), json{{"user", user}, {"password", password}}.dump(),
                      "application/json");
    if (r && r->status == 200) {
      const std::string set = r->get_header_value("Set-Cookie");
      const std::string name = "crv_session=";
      if (set.rfind(name, 0) == 0) cookie = set.substr(name.size(), set.find(';') - name.size());
      csrf = json::parse(r->body)["csrf"];
      seq = 0;
    }
    return r;
  }

  httplib::Result act(const json& action) { return cli.Post("/api/action", headers(), action.dump(), "application/json"); }

  httplib::Result poll() {
    auto r = cli.Get("/api/events?after=" + std::to_string(seq), headers());
    if (r && r->status == 200) seq = json::parse(r->body)["seq"];
    return r;
  }

  // Polls until `count` more messages arrived or the session ended.
  std::vector<json> messages(std::size_t count) {
    std::vector<json> got;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         got.size() < count && std::chrono::steady_clock::now() < until;) {
      auto r = poll();
      if (!r || r->status != 200) break;
      json body = json::parse(r->body);
      for (auto& m : body["messages"]) got.push_back(m);
      if (body.contains("ended")) {
        ended = body["ended"];
        break;
      }
    }
    return got;
  }
  json next() {
    auto m = messages(1);
    return m.empty() ? json() : m[0];
  }

  httplib::Client cli;
  std::string cookie, csrf, ended;
  std::uint64_t seq = 0;
};

// A bare connection, for requests no well-behaved client sends.
struct RawConnection {
  // `from`: the loopback address it comes from.
  explicit RawConnection(int port, const char* from = nullptr) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
      sockaddr_in own{};
      own.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &own.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() { ::close(fd); }
  bool send(const std::string& data) {
    return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // What the server sends until it closes the connection (closed turns true) or says
  // nothing more for `quiet`.
  std::string receive(std::chrono::milliseconds quiet = 1500ms) {
    std::string got;
    for (int rounds = 0; rounds < 1000; ++rounds)
      if (!readSome(got, quiet)) break;
    return got;
  }
  // Appends what arrives within `wait`; false when nothing did or the server closed.
  bool readSome(std::string& got, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      closed = true;
      return false;
    }
    got.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // One answer: its head and its body (as long as Content-Length says), or what came before
  // the server closed the connection or `limit` passed.
  std::string answer(std::chrono::milliseconds limit = 10000ms) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int rounds = 0; rounds < 10000; ++rounds) {
      const std::size_t head_end = got.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::size_t length = 0;
        const std::size_t at = got.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) length = std::stoul(got.substr(at + 16));
        if (got.size() >= head_end + 4 + length) break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= 0ms || !readSome(got, left)) break;
    }
    return got;
  }
  int fd = -1;
  bool connected = false;
  bool closed = false;
};

// The status of an answer ("HTTP/1.1 401 ..." → 401), 0 for none.
int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
}

// The value the answer's Set-Cookie headers give the cookie whose name starts with `prefix`
// ("name=value"), and the whole header in `header`.
std::string setCookie(const std::string& answer, const std::string& prefix, std::string* header = nullptr) {
  const std::string field = "Set-Cookie: " + prefix;
  const std::size_t at = answer.find(field);
  if (at == std::string::npos) return {};
  const std::size_t start = at + 12;
  const std::size_t line_end = answer.find("\r\n", start);
  if (header) *header = answer.substr(start, line_end - start);
  return answer.substr(start, answer.find(';', start) - start);
}

// How many answers a stream of bytes from the server holds.
int answers(const std::string& data) {
  int n = 0;
  for (std::size_t at = data.find("HTTP/1.1 "); at != std::string::npos; at = data.find("HTTP/1.1 ", at + 1)) ++n;
  return n;
}

class WebServerTest : public ::testing::Test {
 protected:
  WebServerTest() {
    char tmpl[] = "/tmp/crv-web-XXXXXX";
    root = ::mkdtemp(tmpl);
    fs::create_directories(root / "static" / "sub");
    fs::create_directories(root / "company");
    std::ofstream(root / "static" / "index.html") << "<!doctype html><title>test</title>";
    std::ofstream(root / "static" / "app.js") << "export const x = 1;";
    std::ofstream(root / "static" / "sub" / "page.css") << "body{}";
    std::ofstream(root / "static" / ".hidden") << "hidden";
    std::ofstream(root / "secret.txt") << "TOP-SECRET";
    fs::create_symlink(root / "secret.txt", root / "static" / "link.txt");

    config.address = "127.0.0.1";
    config.port = 0;
    config.static_folder = root / "static";
    config.company_folder = root / "company";
    config.poll_timeout = 2s;
    config.kill_grace = 200ms;
    config.idle_timeout = 8h;
    config.page_gone = 24h;
    config.close_grace = 10min;
    config.clock = [this] { return base + std::chrono::seconds(offset.load()); };
    config.wall_clock = [this] { return wall_base + std::chrono::seconds(wall_offset.load()); };
    config.log = [this](const std::string& line) {
      std::lock_guard lock(log_mutex);
      log.push_back(line);
    };
    config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
      static const std::map<std::string, std::string> users = {
          {"alice", "wonderland"}, {"bob", "builder"}, {"carol", "singer"}};
      auto it = users.find(user);
      if (it == users.end() || it->second != password) return std::nullopt;
      return UserInfo{user, json{{"stubborn", user == "carol"}}};
    };
    config.run_session = echoSession;
  }
  ~WebServerTest() override {
    server.reset();
    fs::remove_all(root);
  }

  void start() {
    server = std::make_unique<WebServer>(config);
    server->start();
  }
  // The scheme, address and port, as a browser's Origin names them.
  std::string base_url() const {
    std::string u = server->url();
    return u.substr(0, u.size() - 1);
  }
  std::unique_ptr<Browser> browser() { return std::make_unique<Browser>(base_url()); }
  std::unique_ptr<Browser> signedIn(const std::string& user, const std::string& password) {
    auto b = browser();
    auto r = b->login(user, password);
    EXPECT_TRUE(r && r->status == 200) << user;
    return b;
  }
  std::vector<std::string> logged() {
    std::lock_guard lock(log_mutex);
    return log;
  }
  std::string loggedText() {
    std::string all;
    for (auto& l : logged()) all += l + "\n";
    return all;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server->port()); }
  // One sign-in on a connection of its own from the loopback address `from`, with the
  // cookies given ("a=b; c=d"): the whole answer.
  std::string rawLogin(const char* from, const std::string& user, const std::string& password,
                       const std::string& cookies = "", std::chrono::milliseconds limit = 10000ms) {
    RawConnection c(server->port(), from);
    if (!c.connected) return {};
    const std::string body = json{{"user", user}, {"password", password}}.dump();
    c.send("POST /api/login HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + (cookies.empty() ? "" : "Cookie: " + cookies + "\r\n") + "\r\n" +
           body);
    return c.answer(limit);
  }

  fs::path root;
  WebConfig config;
  std::unique_ptr<WebServer> server;
  std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  std::atomic<long long> offset{0};
  std::chrono::system_clock::time_point wall_base = std::chrono::system_clock::now();
  std::atomic<long long> wall_offset{0};
  std::mutex log_mutex;
  std::vector<std::string> log;
};

// The threads of this process.
std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Connections whose requests are still arriving hold no thread. A burst of requests being
// handled (long polls) grows the handler threads; once it is over the pool shrinks back to
// the threads it keeps, so memory after a burst of sessions returns near its idle figure.
TEST_F(WebServerTest, RequestThreadsABurstGrewEndOnceItIsOver) {
  config.idle_thread_end = 200ms;
  config.kept_threads = 2;
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  const std::size_t idle = threadCount();
  {
    std::vector<std::unique_ptr<RawConnection>> burst;
    for (int i = 0; i < 24; ++i) {
      burst.push_back(std::make_unique<RawConnection>(server->port()));
      ASSERT_TRUE(burst.back()->connected);
      ASSERT_TRUE(burst.back()->send("GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n"));  // not finished
    }
    EXPECT_TRUE(eventually([&] { return server->stats().connections >= 24; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(threadCount(), idle + 1) << "unfinished requests took threads";
  }
  {
    // Long polls, each waiting for its time-out on a thread of its own.
    std::vector<std::unique_ptr<RawConnection>> burst;
    const std::string poll = "GET /api/events?after=1 HTTP/1.1\r\nHost: " + host() + "\r\nCookie: crv_session=" +
                             alice->cookie + "\r\nX-CSRF-Token: " + alice->csrf + "\r\n\r\n";
    for (int i = 0; i < 24; ++i) {
      burst.push_back(std::make_unique<RawConnection>(server->port()));
      ASSERT_TRUE(burst.back()->connected);
      ASSERT_TRUE(burst.back()->send(poll));
    }
    for (int i = 0; i < 200 && threadCount() < idle + 20; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(threadCount(), idle + 20) << "the burst did not grow the pool";
    for (auto& c : burst) EXPECT_THAT(c->receive(3000ms), HasSubstr("HTTP/1.1 200"));
  }
  std::size_t now = threadCount();
  for (int i = 0; i < 500 && now > idle + 2; ++i) {
    std::this_thread::sleep_for(20ms);
    now = threadCount();
  }
  EXPECT_LE(now, idle + 2);
  auto r = alice->cli.Get("/api/session", alice->headers());  // the pool still serves
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// An answer is written into the socket by the thread that made it; what a slow reader's
// socket will not take at once still comes whole, after it, and the kept connection's next
// request is answered. A connection closed by the stop while its answer is being made is let
// be.
TEST_F(WebServerTest, AnAnswerLargerThanTheSocketTakesComesWhole) {
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  RawConnection raw(server->port());
  ASSERT_TRUE(raw.connected);
  const int small = 64 * 1024;  // the answer is many times that
  ASSERT_EQ(::setsockopt(raw.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  const std::string pad(900 * 1024, 'p');
  const std::string body = json{{"window", 1}, {"seq", 1}, {"pad", pad}}.dump();
  const std::string head = "POST /api/action?after=" + std::to_string(alice->seq) + " HTTP/1.1\r\nHost: " + host() +
                           "\r\nCookie: crv_session=" + alice->cookie + "\r\nX-CSRF-Token: " + alice->csrf +
                           "\r\nContent-Type: application/json\r\nContent-Length: ";
  ASSERT_TRUE(raw.send(head + std::to_string(body.size()) + "\r\n\r\n" + body));
  std::this_thread::sleep_for(300ms);  // the answer fills the socket meanwhile
  const std::string first = raw.answer();
  ASSERT_EQ(statusOf(first), 200) << first.substr(0, 200);
  const json answered = json::parse(first.substr(first.find("\r\n\r\n") + 4), nullptr, false);
  ASSERT_TRUE(answered.is_object());
  ASSERT_FALSE(answered["messages"].empty());
  EXPECT_EQ(answered["messages"][0]["echo"]["pad"], pad);
  ASSERT_TRUE(raw.send("GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\nCookie: crv_session=" + alice->cookie +
                       "\r\n\r\n"));
  const std::string second = raw.answer();
  EXPECT_EQ(statusOf(second), 200) << second.substr(0, 200);
  EXPECT_FALSE(raw.closed);

  // Answers going out as the server stops: each is given whole or the connection closes.
  std::vector<std::unique_ptr<RawConnection>> many;
  const std::string small_body = json{{"window", 1}, {"seq", 2}, {"slow", 100}}.dump();
  for (int i = 0; i < 8; ++i) {
    many.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(many.back()->send(head + std::to_string(small_body.size()) + "\r\n\r\n" + small_body));
  }
  std::this_thread::sleep_for(50ms);
  server->stop();
  for (auto& c : many) {
    const std::string got = c->answer(2000ms);
    if (got.empty()) continue;  // closed unanswered
    const std::size_t head_end = got.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << got;
    const std::size_t at = got.find("Content-Length: ");
    ASSERT_LT(at, head_end) << got;
    EXPECT_EQ(got.size(), head_end + 4 + std::stoul(got.substr(at + 16))) << "an answer cut short";
  }
}

// Context switches of every thread of this process so far.
long long contextSwitches() {
  long long n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(e.path() / "status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::stoll(line.substr(line.find(':') + 1));
  }
  return n;
}

// Slow connections (one header byte now and then) cost the server a socket each and nothing
// more: with a few hundred of them open, a sign-in and the pages after it are answered as
// if they were not there. Every slow one is still open at the end: none was turned away.
TEST_F(WebServerTest, ASignInGetsThroughBesideHundredsOfSlowConnections) {
  constexpr int kSlow = 300;
  config.max_connections_per_address = kSlow + 16;
  config.request_head_timeout = 60s;
  start();
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(slow.back()->connected);
  }
  const std::string head = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: ";
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    // One byte of the head on every connection, then the next after a pause: a head that
    // never ends within the test (at most 20 s).
    for (std::size_t at = 0; !done && at < 200; ++at) {
      for (auto& c : slow) c->send(std::string(1, at < head.size() ? head[at] : 'x'));
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(10ms);
    }
  });
  ASSERT_TRUE(eventually([&] { return server->stats().connections >= kSlow; }));
  const auto began = std::chrono::steady_clock::now();
  auto b = browser();
  b->cli.set_connection_timeout(5, 0);
  b->cli.set_read_timeout(5, 0);
  auto page = b->cli.Get("/");
  auto r = b->login("alice", "wonderland");
  auto who = b->cli.Get("/api/session", b->headers());
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::printf("page, sign-in and session beside %d slow connections: %lld ms\n", kSlow,
              static_cast<long long>(took.count()));
  const std::size_t open = server->stats().connections;
  done = true;
  dribble.join();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->status, 200);
  EXPECT_GE(open, static_cast<std::size_t>(kSlow));
  for (auto& c : slow) {
    pollfd p{c->fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "a slow connection was answered or closed";
  }
}

// A request head that takes longer than its deadline ends its connection, unanswered, however
// steadily its bytes come; a whole one arriving meanwhile is served.
TEST_F(WebServerTest, AHeadSlowerThanItsDeadlineIsCutOff) {
  config.request_head_timeout = 1s;
  start();
  RawConnection slow(server->port());
  ASSERT_TRUE(slow.connected);
  const std::string head = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: ";
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  for (std::size_t at = 0; at < 60 && !cut; ++at) {  // at most 12 s
    if (!slow.send(std::string(1, at < head.size() ? head[at] : 'x'))) break;
    pollfd p{slow.fd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) {
      char c;
      cut = ::recv(slow.fd, &c, 1, 0) <= 0;
      ASSERT_TRUE(cut) << "a slow head was answered";
    }
    if (at == 2) {
      RawConnection quick(server->port());
      ASSERT_TRUE(quick.send("GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
      EXPECT_THAT(quick.receive(1000ms), HasSubstr("HTTP/1.1 401"));
    }
  }
  EXPECT_TRUE(cut) << "the slow head was never cut off";
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

// Past the limit of connections from one address, or of all of them, a new one is refused at
// once; another address still gets in, and places free up as connections end.
TEST_F(WebServerTest, ConnectionsPastTheLimitsAreRefused) {
  config.max_connections_per_address = 4;
  config.max_connections = 7;
  start();
  const std::string request = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(held.back()->send("GET /"));  // unfinished
  }
  ASSERT_TRUE(eventually([&] { return server->stats().connections == 4; }));
  {
    RawConnection fifth(server->port());
    ASSERT_TRUE(fifth.connected);
    fifth.send(request);
    EXPECT_THAT(fifth.receive(), HasSubstr("HTTP/1.1 503"));
    EXPECT_TRUE(fifth.closed);
  }
  // Another address has its own share, up to the limit of all connections.
  std::vector<std::unique_ptr<RawConnection>> others;
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(others.back()->connected) << "127.0.0.2 cannot be used here";
    ASSERT_TRUE(others.back()->send(request));
    EXPECT_THAT(others.back()->receive(500ms), HasSubstr("HTTP/1.1 401"));
    EXPECT_FALSE(others.back()->closed);
  }
  {
    // Every place is taken, but the other address's connections are idle, kept after their
    // answers: the one idle longest is closed to make room.
    RawConnection over(server->port(), "127.0.0.3");
    over.send(request);
    EXPECT_THAT(over.receive(500ms), HasSubstr("HTTP/1.1 401"));
    EXPECT_FALSE(over.closed);
    others[0]->receive(500ms);
    EXPECT_TRUE(others[0]->closed);
    for (std::size_t i = 1; i < others.size(); ++i) {
      pollfd p{others[i]->fd, POLLIN, 0};
      EXPECT_EQ(::poll(&p, 1, 0), 0) << "only the one idle longest is closed";
    }
  }
  // A held connection ends: its address gets a place again.
  held.pop_back();
  ASSERT_TRUE(eventually([&] { return server->stats().connections == 5; }));
  RawConnection again(server->port());
  ASSERT_TRUE(again.send(request));
  EXPECT_THAT(again.receive(500ms), HasSubstr("HTTP/1.1 401"));
}

// A browser's idle kept connections cost nothing while they wait: nothing wakes for them.
TEST_F(WebServerTest, IdleKeptConnectionsWakeNothing) {
  constexpr int kIdle = 100;
  config.keep_alive_timeout = 30s;
  config.max_connections_per_address = kIdle + 8;
  start();
  const std::size_t before = threadCount();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(idle.back()->send("GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
    ASSERT_THAT(idle.back()->receive(200ms), HasSubstr("HTTP/1.1 401"));
    ASSERT_FALSE(idle.back()->closed);
  }
  std::this_thread::sleep_for(300ms);  // the handler threads of the requests fall asleep
  const long long from = contextSwitches();
  std::this_thread::sleep_for(1s);
  const long long woken = contextSwitches() - from;
  EXPECT_LT(woken, 100) << kIdle << " idle connections woke threads " << woken << " times in a second";
  EXPECT_LE(threadCount(), before + 8);  // the handlers the requests started, no more
  EXPECT_EQ(server->stats().connections, static_cast<std::size_t>(kIdle));
}

// Three rounds of fifty sessions signing in, working and signing out, as the memory
// complaint measured: every session and worker is collected after each round, the request
// threads the rounds grew end, and the leak checker of this build finds nothing left when the
// program ends (the growth was the allocator's arenas and the pool's threads, not a leak).
TEST_F(WebServerTest, RoundsOfFiftySessionsLeaveTheServerAsIdleAsBefore) {
  config.idle_thread_end = 200ms;
  config.kept_threads = 2;
  config.max_sessions = 64;
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    if (password != "pw" || user.empty() || user[0] != 'u') return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  const std::size_t idle = threadCount();
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<Browser>> users;
    for (int i = 0; i < 50; ++i) users.push_back(signedIn('u' + std::to_string(i), "pw"));
    for (auto& b : users) {
      ASSERT_EQ(b->act({{"work", round}})->status, 202);
      EXPECT_FALSE(b->messages(2).empty());
    }
    for (auto& b : users) ASSERT_EQ(b->cli.Post("/api/logout", b->headers(), "{}", "application/json")->status, 200);
    for (auto& b : users) {
      b->messages(100);  // the page reads its session's end
      EXPECT_EQ(b->ended, "signed out");
    }
    ASSERT_TRUE(eventually([&] {
      const WebStats st = server->stats();
      return st.sessions == 0 && st.workers == 0;
    })) << "round " << round;
  }
  std::size_t now = threadCount();
  for (int i = 0; i < 500 && now > idle + 2; ++i) {
    std::this_thread::sleep_for(20ms);
    now = threadCount();
  }
  EXPECT_LE(now, idle + 2);
}

TEST_F(WebServerTest, SignInGivesAHardenedCookieAndAToken) {
  start();
  auto b = browser();
  auto r = b->login("alice", "wonderland");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_THAT(r->get_header_value("Set-Cookie"),
              ::testing::MatchesRegex("crv_session=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Strict"));
  EXPECT_EQ(json::parse(r->body)["user"], "alice");
  EXPECT_THAT(b->csrf, ::testing::MatchesRegex("[0-9a-f]{64}"));
  EXPECT_NE(b->csrf, b->cookie);

  auto again = browser();
  ASSERT_EQ(again->login("alice", "wonderland")->status, 200);
  EXPECT_NE(again->cookie, b->cookie);
  EXPECT_NE(again->csrf, b->csrf);

  // A reloaded page gets its token back from the cookie alone.
  auto s = b->cli.Get("/api/session", b->headers(false));
  ASSERT_EQ(s->status, 200);
  EXPECT_EQ(json::parse(s->body)["csrf"], b->csrf);

  json hello = b->next();
  EXPECT_EQ(hello["hello"], "alice");
  EXPECT_EQ(hello["cwd"], fs::canonical(root / "company").string());
}

TEST_F(WebServerTest, WrongPasswordsAreRefusedAndLoggedWithoutThePassword) {
  start();
  auto b = browser();
  for (auto [user, password] : {std::pair{"alice", "guess-one"}, std::pair{"nobody", "guess-two"}}) {
    auto r = b->login(user, password);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << user;
    EXPECT_EQ(json::parse(r->body)["error"], "Wrong user name or password.");
    EXPECT_EQ(r->get_header_value("Set-Cookie"), "");
  }
  auto lines = logged();
  std::string all;
  for (auto& l : lines) all += l + "\n";
  EXPECT_THAT(all, HasSubstr("'alice' from 127.0.0.1"));
  EXPECT_THAT(all, HasSubstr("'nobody' from 127.0.0.1"));
  EXPECT_THAT(all, Not(HasSubstr("guess-")));
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; })) << "the workers started meanwhile end";
  EXPECT_EQ(server->stats().sessions, 0u);
}

// A password typed into the user field is no user's name: the log says a name that is no user,
// never its text, in its own lines and in the sums of refusals alike.
TEST_F(WebServerTest, ANameThatIsNoUserIsLoggedWithoutItsText) {
  config.user_name_form = [](const std::string& name) { return name.size() <= 5; };
  config.sign_in.free_user_failures = 0;
  config.sign_in.first_delay = 60s;
  start();
  EXPECT_EQ(statusOf(rawLogin("127.9.2.1", "Pass-word-2026", "x")), 401);
  EXPECT_EQ(statusOf(rawLogin("127.9.2.1", "Pass-word-2026", "x")), 429);
  EXPECT_EQ(statusOf(rawLogin("127.9.2.2", "alice", "guess")), 401);
  for (int i = 0; i < 3; ++i) rawLogin("127.9.2.2", "Pass-word-2026", "x");
  offset += 11;
  ASSERT_TRUE(eventually([&] { return loggedText().find("sign-ins refused in") != std::string::npos; })) << loggedText();
  const std::string all = loggedText();
  EXPECT_THAT(all, HasSubstr("sign-in failed for a name that is no user from 127.9.2.1"));
  EXPECT_THAT(all, HasSubstr("sign-in failed for 'alice' from 127.9.2.2"));
  EXPECT_THAT(all, HasSubstr("for a name that is no user ("));
  EXPECT_THAT(all, Not(HasSubstr("Pass-word")));
}

// An authenticator that cannot read the users at all makes no claim about the password: the
// person is told the company cannot be opened, the log says why, and no session starts.
TEST_F(WebServerTest, AnUnreadableCompanyIsNoWrongPassword) {
  config.authenticate = [](const std::string&, const std::string&) -> std::optional<UserInfo> {
    throw CompanyUnavailable("the users (USERFILE) cannot be opened: file is not a database");
  };
  start();
  auto b = browser();
  auto r = b->login("alice", "wonderland");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(json::parse(r->body)["error"], kCompanyUnavailable);
  EXPECT_EQ(r->get_header_value("Set-Cookie"), "");
  std::string all;
  for (auto& l : logged()) all += l + "\n";
  EXPECT_THAT(all, HasSubstr("'alice' from 127.0.0.1 refused: the company cannot be opened: the users (USERFILE) "
                             "cannot be opened: file is not a database"));
  EXPECT_THAT(all, Not(HasSubstr("wonderland")));
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; }));
  EXPECT_EQ(server->stats().sessions, 0u);
}

// The files in `marks` whose names begin with `prefix` (what the workers of a test left).
int marksOf(const fs::path& marks, const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(marks)) n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

// A session's worker starts while its password is being checked, so the user does not wait
// for the two one after the other; it is handed the user only once the password was right,
// and a wrong password's worker ends at once, having served nobody.
TEST_F(WebServerTest, TheWorkerStartsDuringThePasswordCheckAndServesOnlyARightOne) {
  const fs::path marks = root / "marks";
  fs::create_directories(marks);
  const auto count = [marks](const std::string& prefix) { return marksOf(marks, prefix); };
  config.prepare_session = [marks]() -> SessionRunner {
    std::ofstream(marks / ("prepared-" + std::to_string(::getpid())));
    return [marks](SessionChannel& channel, const UserInfo& user) {
      std::ofstream(marks / ("ran-" + user.name));
      return echoSession(channel, user);
    };
  };
  auto checks = std::make_shared<std::atomic<int>>(0);
  auto overlapped = std::make_shared<std::atomic<int>>(0);
  config.authenticate = [plain = config.authenticate, checks, overlapped, count](const std::string& user,
                                                                                  const std::string& password) {
    // The check lasts until this sign-in's worker has prepared (or 20 s).
    const int mine = ++*checks;
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms))
      if (count("prepared-") >= mine) {
        ++*overlapped;
        break;
      }
    return plain(user, password);
  };
  start();
  auto b = browser();
  auto wrong = b->login("alice", "not-her-password");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; })) << "the wrong password's worker ends";
  EXPECT_EQ(count("ran-"), 0) << "nothing ran for anybody";

  auto alice = signedIn("alice", "wonderland");
  EXPECT_EQ(alice->next()["hello"], "alice");
  EXPECT_EQ(count("ran-alice"), 1);
  EXPECT_EQ(server->stats().sessions, 1u);
  EXPECT_EQ(overlapped->load(), 2) << "each check saw its worker start meanwhile";
  EXPECT_THAT(loggedText(), Not(HasSubstr("abnormally")));
  EXPECT_THAT(loggedText(), Not(HasSubstr("ended as asked")));
}

// A spare worker is prepared before anybody signs in, so a sign-in finds its preparation done:
// the session runs in that very worker. A wrong password leaves it waiting for the next
// sign-in (it has heard of nobody); once one has taken it, another is prepared.
TEST_F(WebServerTest, ASpareWorkerIsPreparedBeforeTheSignInAndServesIt) {
  const fs::path marks = root / "marks";
  fs::create_directories(marks);
  const auto count = [marks](const std::string& prefix) { return marksOf(marks, prefix); };
  config.spare_workers = 1;
  config.spare_pause = 0ms;
  config.prepare_session = [marks]() -> SessionRunner {
    std::ofstream(marks / ("prepared-" + std::to_string(::getpid())));
    return [marks](SessionChannel& channel, const UserInfo& user) {
      std::ofstream(marks / ("ran-" + user.name + "-" + std::to_string(::getpid())));
      return echoSession(channel, user);
    };
  };
  start();
  ASSERT_TRUE(eventually([&] { return count("prepared-") == 1; })) << "prepared with nobody signing in";
  const std::string spare = fs::directory_iterator(marks)->path().filename().string().substr(9);
  EXPECT_EQ(browser()->login("alice", "not-her-password")->status, 401);
  auto alice = signedIn("alice", "wonderland");
  EXPECT_EQ(alice->next()["hello"], "alice");
  EXPECT_EQ(count("ran-alice-" + spare), 1) << "the session ran in the spare, which the wrong password left";
  EXPECT_TRUE(eventually([&] { return count("prepared-") == 2 && server->stats().workers == 2; }))
      << "another spare waits";
  EXPECT_EQ(server->stats().sessions, 1u);
  EXPECT_THAT(loggedText(), Not(HasSubstr("abnormally")));
}

TEST_F(WebServerTest, RepeatedWrongPasswordsSlowThatUserButNotOthers) {
  config.sign_in.free_user_failures = 2;
  config.sign_in.free_address_failures = 5;
  config.sign_in.first_delay = 30s;
  start();
  auto b = browser();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->login("alice", "nope")->status, 401);
  auto slowed = b->login("alice", "wonderland");  // even the right password waits
  ASSERT_EQ(slowed->status, 429);
  EXPECT_EQ(slowed->get_header_value("Retry-After"), "30");
  EXPECT_EQ(json::parse(slowed->body)["retry_after"], 30);

  EXPECT_EQ(browser()->login("bob", "builder")->status, 200);

  offset += 31;
  EXPECT_EQ(b->login("alice", "wonderland")->status, 200);

  // Guessing from one address at many names slows the address, for every name but those whose
  // users signed in from it before.
  for (const char* user : {"x1", "x2", "x3", "x4", "x5"}) browser()->login(user, "nope");
  EXPECT_EQ(browser()->login("carol", "singer")->status, 429);
  EXPECT_EQ(browser()->login("bob", "builder")->status, 200);
}

// The wait a slowed sign-in is told, in words: "1 second", "2 seconds".
TEST_F(WebServerTest, ASlowedSignInIsToldItsWaitInWholeSeconds) {
  config.sign_in.free_user_failures = 0;
  config.sign_in.free_address_failures = 5;
  config.sign_in.first_delay = 1s;
  start();
  auto b = browser();
  EXPECT_EQ(b->login("alice", "nope")->status, 401);
  auto slowed = b->login("alice", "wonderland");
  ASSERT_EQ(slowed->status, 429);
  EXPECT_EQ(json::parse(slowed->body)["error"], "Too many sign-in attempts. Try again in 1 second.");
}

TEST_F(WebServerTest, StateChangingRequestsNeedTheSessionsOwnToken) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto bob = signedIn("bob", "builder");
  struct Case {
    const char* what;
    std::string token;
    std::string origin;
    std::string type;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", "", "", "application/json", 403},
      {"another session's token", bob->csrf, "", "application/json", 403},
      {"a made-up token", std::string(64, 'a'), "", "application/json", 403},
      {"another site", alice->csrf, "http://evil.example", "application/json", 403},
      {"not JSON", alice->csrf, "", "text/plain", 415},
      {"own token, own origin", alice->csrf, base_url(), "application/json", 202},
  };
  for (const Case& c : cases) {
    httplib::Headers h{{"Cookie", "crv_session=" + alice->cookie}};
    if (!c.token.empty()) h.emplace("X-CSRF-Token", c.token);
    if (!c.origin.empty()) h.emplace("Origin", c.origin);
    auto r = alice->cli.Post("/api/action", h, "{\"n\":1}", c.type);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
  // Reading events and signing out need the token too.
  EXPECT_EQ(alice->cli.Get("/api/events?after=0", alice->headers(false))->status, 403);
  EXPECT_EQ(alice->cli.Post("/api/logout", alice->headers(false), "{}", "application/json")->status, 403);
  // Only the one good action reached the worker.
  auto got = alice->messages(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["echo"], (json{{"n", 1}}));
}

TEST_F(WebServerTest, RequestsRefusedBeforeTheirBodyCloseTheirConnection) {
  start();
  auto alice = signedIn("alice", "wonderland");
  // Each body is itself a request: read as the next one, it would be answered too.
  const std::string hidden = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\nCookie: crv_session=" +
                             alice->cookie + "\r\n\r\n";
  const std::string length = std::to_string(hidden.size());
  struct Case {
    const char* what;
    std::string head;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"not JSON", "POST /api/action HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: " + length, "415"},
      {"another site", "POST /api/action HTTP/1.1\r\nOrigin: http://evil.example\r\nContent-Type: application/json\r\n"
                       "Content-Length: " + length, "403"},
      {"too large", "POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 99999999", "413"},
      {"a GET with a body", "GET /index.html HTTP/1.1\r\nContent-Length: " + length, "400"},
      {"an upload without a session", "POST /api/upload?name=a.txt HTTP/1.1\r\nContent-Type: application/octet-stream\r\n"
                                      "Content-Length: " + length, "401"},
      {"an upload without the token", "POST /api/upload?name=a.txt HTTP/1.1\r\nContent-Type: application/octet-stream\r\n"
                                      "Cookie: crv_session=" + alice->cookie + "\r\nContent-Length: " + length, "403"},
      {"another method", "PUT /api/action HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " + length, "405"},
  };
  for (const Case& c : cases) {
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.connected);
    ASSERT_TRUE(raw.send(c.head + "\r\nHost: " + host() + "\r\n\r\n")) << c.what;
    std::string got = raw.receive();
    EXPECT_EQ(got.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.what;
    raw.send(hidden);  // the body, after the answer: it may find the connection closed
    got += raw.receive();
    EXPECT_EQ(answers(got), 1) << c.what << ": " << got;
    EXPECT_TRUE(raw.closed) << c.what;
  }
  // An accepted request keeps its connection for the next.
  RawConnection raw(server->port());
  ASSERT_TRUE(raw.send(hidden));
  std::string got = raw.receive();
  ASSERT_TRUE(raw.send(hidden));
  got += raw.receive();
  EXPECT_EQ(answers(got), 2);
  EXPECT_FALSE(raw.closed);
}

// A client that asks before it sends a body ("Expect: 100-continue") is invited only once the
// request has passed every check that comes before the body.
TEST_F(WebServerTest, ABodyIsInvitedOnlyOnceItsRequestPassedItsChecks) {
  start();
  auto alice = signedIn("alice", "wonderland");
  const std::string head = "POST /api/upload?name=a.txt HTTP/1.1\r\nHost: " + host() +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n"
                           "Expect: 100-continue\r\nCookie: crv_session=" + alice->cookie + "\r\n";
  {
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.send(head + "X-CSRF-Token: " + alice->csrf + "\r\n\r\n"));
    EXPECT_EQ(raw.receive(500ms), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(raw.send("hello"));
    EXPECT_THAT(raw.receive(500ms), HasSubstr("HTTP/1.1 201"));
  }
  {
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.send(head + "\r\n"));  // no token
    const std::string got = raw.receive(500ms);
    EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 403");
    EXPECT_TRUE(raw.closed);
  }
}

TEST_F(WebServerTest, BodiesWithoutALengthAreRefusedBeforeTheyAreRead) {
  start();
  struct Case {
    const char* what;
    std::string head;
    std::string start;  // the first bytes of a body that would never end
  };
  const std::vector<Case> cases = {
      {"chunked sign-in", "POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked",
       "10000\r\n{\"user\":\"alice\",\"password\":\""},
      {"sign-in read to the end", "POST /api/login HTTP/1.1\r\nContent-Type: application/json",
       "{\"user\":\"alice\",\"password\":\""},
      {"both lengths", "POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 5\r\n"
                       "Transfer-Encoding: chunked", "10000\r\n"},
      {"chunked elsewhere", "POST /nothing HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked",
       "10000\r\n"},
  };
  for (const Case& c : cases) {
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.connected);
    ASSERT_TRUE(raw.send(c.head + "\r\nHost: " + host() + "\r\n\r\n" + c.start)) << c.what;
    const std::string got = raw.receive(3000ms);
    EXPECT_THAT(got.substr(0, 12), ::testing::AnyOf("HTTP/1.1 411", "HTTP/1.1 400")) << c.what;
    EXPECT_TRUE(raw.closed) << c.what;
  }
}

TEST_F(WebServerTest, OnlyTheServersOwnNamesAreAnswered) {
  config.host_names = {"ar.office.example"};
  start();
  const std::string port = std::to_string(server->port());
  struct Case {
    std::string host;
    int status;  // of a sign-in with a wrong password
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, 401},
      {"localhost:" + port, 401},
      {"AR.Office.Example:" + port, 401},
      {"ar.office.example", 401},
      {"rebound.attacker.example:" + port, 421},
      {"127.0.0.1.attacker.example:" + port, 421},
      {"", 421},
  };
  for (const Case& c : cases) {
    auto b = browser();
    httplib::Headers h{{"Host", c.host}, {"Origin", "http://" + c.host}};
    auto r = b->cli.Post("/api/login", h, json{{"user", "bob"}, {"password", "guess"}}.dump(), "application/json");
    ASSERT_TRUE(r) << c.host;
    EXPECT_EQ(r->status, c.status) << c.host;
    auto page = b->cli.Get("/api/session", httplib::Headers{{"Host", c.host}});
    ASSERT_TRUE(page) << c.host;
    EXPECT_EQ(page->status, c.status == 421 ? 421 : 401) << c.host;
  }
}

TEST_F(WebServerTest, OneUserCannotHoldEverySession) {
  config.max_sessions = 3;
  config.max_sessions_per_user = 2;
  start();
  std::vector<std::unique_ptr<Browser>> tabs;
  for (int i = 0; i < 4; ++i) {
    tabs.push_back(signedIn("alice", "wonderland"));
    ASSERT_TRUE(eventually([&] { return server->stats().workers <= 2; })) << i;
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(tabs[i]->cli.Get("/api/session", tabs[i]->headers(false))->status, i < 2 ? 401 : 200) << i;
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 2; }));
  auto bob = signedIn("bob", "builder");
  EXPECT_EQ(bob->cli.Get("/api/session", bob->headers(false))->status, 200);
  EXPECT_THAT(loggedText(), HasSubstr("all their sessions open"));
}

TEST_F(WebServerTest, ASignedOutSessionGivesItsPlaceUpAtOnce) {
  config.max_sessions = 2;
  start();
  auto alice = signedIn("alice", "wonderland");
  auto carol = signedIn("carol", "singer");  // her program takes its time to close
  ASSERT_EQ(carol->next()["hello"], "carol");
  ASSERT_EQ(carol->cli.Post("/api/logout", carol->headers(), "{}", "application/json")->status, 200);
  EXPECT_EQ(server->stats().workers, 2u) << "carol's worker is still closing";
  auto bob = signedIn("bob", "builder");
  EXPECT_EQ(bob->cli.Get("/api/session", bob->headers(false))->status, 200);
  EXPECT_EQ(bob->next()["hello"], "bob");
}

TEST_F(WebServerTest, ASignOutIsNotLoggedAsAFailure) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto carol = signedIn("carol", "singer");  // ended by SIGKILL after the grace
  ASSERT_EQ(alice->next()["hello"], "alice");
  ASSERT_EQ(carol->next()["hello"], "carol");
  for (auto* b : {alice.get(), carol.get()})
    ASSERT_EQ(b->cli.Post("/api/logout", b->headers(), "{}", "application/json")->status, 200);
  // Alice's program closes when asked; Carol's never does and is ended once closing is overdue.
  offset += 11 * 60;
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; }));
  EXPECT_TRUE(eventually([&] { return loggedText().find("'carol': worker ended as asked") != std::string::npos; }));
  EXPECT_THAT(loggedText(), Not(HasSubstr("abnormally")));
}

TEST_F(WebServerTest, TwoSignInsOfOneUserAtOnceAreToldWhatHappened) {
  std::atomic<int> running{0}, most{0};
  config.max_password_checks = 2;
  config.authenticate = [&](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    const int now = ++running;
    for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    std::this_thread::sleep_for(300ms);
    --running;
    if (password != "right") return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  // Two tabs of one user at once: one is checked, the other is told to wait for it.
  std::vector<std::pair<int, std::string>> same(2);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&, i] {
        auto r = browser()->login("alice", "right");
        if (r) same[i] = {r->status, r->body};
      });
    for (auto& t : threads) t.join();
  }
  std::vector<int> statuses;
  for (auto& [status, body] : same) {
    statuses.push_back(status);
    if (status == 429) {
      EXPECT_EQ(json::parse(body)["busy"], true);
      EXPECT_THAT(json::parse(body)["error"].get<std::string>(), HasSubstr("being checked"));
    }
  }
  EXPECT_THAT(statuses, ::testing::UnorderedElementsAre(200, 429));
  EXPECT_THAT(loggedText(), Not(HasSubstr("after wrong passwords")));
  // Six names at once: only two checks run side by side, the rest wait their turn.
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      auto r = browser()->login("user" + std::to_string(i), "wrong");
      if (!r || r->status != 401) ++refused;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(most, 2);
}

// Thirty clerks of one office (one address) signing in at once: more than the address may
// have checked side by side, so the rest wait their turn; every one of them gets in.
TEST_F(WebServerTest, AnOfficeSigningInAtOnceAllGetIn) {
  config.max_password_checks = 2;
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    std::this_thread::sleep_for(30ms);
    if (password != "right") return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  std::vector<std::thread> clerks;
  std::mutex m;
  std::vector<std::string> refused;
  for (int i = 0; i < 30; ++i)
    clerks.emplace_back([&, i] {
      auto r = browser()->login("clerk" + std::to_string(i), "right");
      if (!r || r->status != 200) {
        std::lock_guard lock(m);
        refused.push_back(r ? std::to_string(r->status) + " " + r->body : "no answer: " + httplib::to_string(r.error()));
      }
    });
  for (auto& c : clerks) c.join();
  EXPECT_THAT(refused, ::testing::IsEmpty());
  EXPECT_THAT(loggedText(), Not(HasSubstr("being checked")));
}

// A check takes a core for a good part of a second: fifty users signing in at once must not
// slow the sessions already at work, so while others are being checked a check runs at a
// lower priority than the server. A user signing in alone is checked at the server's own
// priority: on a busy machine a lowered check would wait for the processor for seconds.
TEST_F(WebServerTest, PasswordsOfACrowdAreCheckedAtALowerPriorityThanTheServer) {
  constexpr int kCrowd = 4;
  std::mutex m;
  std::condition_variable cv;
  std::map<std::string, int> checkedAt;
  bool gather = false;  // checks wait until the whole crowd is being checked
  int entered = 0;
  config.max_password_checks = kCrowd + 1;
  config.authenticate = [&](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    {
      std::unique_lock lock(m);
      checkedAt[user] = errno == 0 ? nice : -100;
      ++entered;
      cv.notify_all();
      if (gather) cv.wait_for(lock, 20s, [&] { return entered >= kCrowd; });
    }
    if (password != "right") return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  const int lowered = std::min(19, own + 4);
  auto r = browser()->login("alice", "right");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(checkedAt["alice"], own);
  // A wrong password alone is checked there too, and still refused.
  r = browser()->login("bob", "wrong");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(checkedAt["bob"], own);

  // A crowd: the first of them is checked at the server's priority, every other one lower.
  {
    std::lock_guard lock(m);
    checkedAt.clear();
    entered = 0;
    gather = true;
  }
  std::vector<std::thread> crowd;
  std::vector<int> statuses(kCrowd, 0);
  for (int i = 0; i < kCrowd; ++i)
    crowd.emplace_back([&, i] {
      auto a = browser()->login("clerk" + std::to_string(i), i == 0 ? "wrong" : "right");
      statuses[static_cast<std::size_t>(i)] = a ? a->status : -1;
    });
  for (auto& c : crowd) c.join();
  EXPECT_EQ(statuses, (std::vector<int>{401, 200, 200, 200}));
  ASSERT_EQ(checkedAt.size(), static_cast<std::size_t>(kCrowd));
  int atOwn = 0, atLowered = 0;
  for (const auto& [user, nice] : checkedAt) {
    atOwn += nice == own;
    atLowered += nice == lowered;
  }
  EXPECT_EQ(atOwn, 1);
  EXPECT_EQ(atLowered, kCrowd - 1);
}

// The turn on a core a thread of `tid` has (0 when it cannot be read, as for a thread that ended).
long long turnOf(pid_t tid) {
  turn_detail::SchedAttr a{};
  if (::syscall(SYS_sched_getattr, tid, &a, sizeof a, 0) != 0) return 0;
  return static_cast<long long>(a.sched_runtime);
}
std::set<pid_t> threadIds() {
  std::set<pid_t> ids;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) ids.insert(std::atoi(e.path().filename().c_str()));
  return ids;
}

// The threads that carry a request and the sessions' workers take short turns on a core, so
// one that is woken beside busy programs runs at once; a password check runs long and keeps
// the usual turn, checked here or apart; and nobody's priority changes with it.
TEST_F(WebServerTest, TheServerAndItsWorkersTakeShortTurnsAndPasswordChecksTheUsualOne) {
  // What this system grants: on one without short turns, everything keeps the usual turn.
  long long usual = 0, granted = 0;
  std::thread([&] {
    usualTurn();
    usual = currentTurn().count();
    granted = askShortTurn() ? currentTurn().count() : usual;
  }).join();
  // A system older than short turns reports no turn at all (0) for every thread: then only
  // the priorities are checked.
  const int nice = ::getpriority(PRIO_PROCESS, 0);
  config.authenticate = [](const std::string& user, const std::string&) -> std::optional<UserInfo> {
    return UserInfo{user, json{{"turn", currentTurn().count()}, {"tid", ::syscall(SYS_gettid)}}};
  };
  config.run_session = [](SessionChannel& channel, const UserInfo& user) {
    channel.send(json{{"check", user.details}, {"turn", currentTurn().count()}, {"nice", ::getpriority(PRIO_PROCESS, 0)}});
    while (channel.receive()) {
    }
    return 0;
  };
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "checked apart" : "checked here");
    config.check_passwords_apart = apart;
    const std::set<pid_t> before = threadIds();
    start();
    auto b = signedIn("alice", "anything");
    const json hello = b->next();
    ASSERT_TRUE(hello.is_object()) << hello;
    EXPECT_EQ(hello["turn"], granted);
    EXPECT_EQ(hello["nice"], nice);
    EXPECT_EQ(hello["check"]["turn"], usual);
    // Every thread the server started (the loop, the handlers, the relay) but the check's.
    int own = 0;
    for (pid_t tid : threadIds()) {
      if (before.count(tid) || tid == hello["check"]["tid"].get<pid_t>()) continue;
      if (const long long t = turnOf(tid); t > 0) {
        EXPECT_EQ(t, granted) << "thread " << tid;
        ++own;
      }
    }
    if (usual > 0) {
      EXPECT_GE(own, 2);
    }
    server.reset();
  }
}

// A check fills tens of MiB of fresh memory, holding its process's memory map meanwhile:
// checked apart, it runs in a process of its own, so the server's threads never wait on it.
// What the authenticator answers or throws comes back as it would on the server's own thread,
// and a checker that was killed leaves the sign-ins to the server rather than refused.
TEST_F(WebServerTest, PasswordsCheckedApartAreCheckedInAProcessOfTheirOwn) {
  const fs::path marks = root / "marks";
  fs::create_directories(marks);
  config.check_passwords_apart = true;
  config.max_password_checks = 3;
  config.authenticate = [marks](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    std::ofstream(marks / (user + "-" + std::to_string(::getpid()) + "-" + std::to_string(errno == 0 ? nice : -100)));
    if (user == "broken") throw CompanyUnavailable("the users (USERFILE) cannot be opened: disk I/O error");
    if (user == "odd") throw std::runtime_error("the check met something odd");
    if (user.rfind("clerk", 0) == 0) std::this_thread::sleep_for(300ms);  // a crowd's checks overlap
    if (user != "alice" || password != "wonderland") return std::nullopt;
    return UserInfo{user, json{{"full_name", "Alice Liddell"}, {"stubborn", false}}};
  };
  // Who checked each sign-in of `user`, by process, and at what priority.
  const auto checkedBy = [&](const std::string& user) {
    std::vector<std::pair<pid_t, int>> out;
    for (const auto& e : fs::directory_iterator(marks)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(user + "-", 0) != 0) continue;
      const std::size_t dash = name.find('-', user.size() + 1);
      out.emplace_back(std::stoi(name.substr(user.size() + 1, dash)), std::stoi(name.substr(dash + 1)));
      fs::remove(e.path());
    }
    return out;
  };
  start();
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));

  auto alice = signedIn("alice", "wonderland");
  EXPECT_EQ(alice->next()["hello"], "alice") << "the session is the user's";
  auto by = checkedBy("alice");
  ASSERT_EQ(by.size(), 1u);
  const pid_t checker = by[0].first;
  EXPECT_NE(checker, ::getpid());
  // A session of its own: where the processor is shared out by session, the checks take
  // their own share, not the server's threads'.
  EXPECT_NE(::getsid(checker), ::getsid(0)) << "the checker shares the server's session";
  EXPECT_EQ(by[0].second, own) << "a sign-in alone is checked at the server's priority";

  auto r = browser()->login("alice", "guess");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  r = browser()->login("broken", "anything");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(json::parse(r->body)["error"], kCompanyUnavailable);
  r = browser()->login("odd", "anything");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_THAT(loggedText(), HasSubstr("refused: the company cannot be opened: the users (USERFILE) cannot be opened: "
                                      "disk I/O error"));
  EXPECT_THAT(loggedText(), HasSubstr("could not be checked: the check met something odd"));
  EXPECT_THAT(loggedText(), Not(HasSubstr("guess")));
  for (const char* user : {"alice", "broken", "odd"}) {
    by = checkedBy(user);
    ASSERT_EQ(by.size(), 1u) << user;
    EXPECT_EQ(by[0].first, checker) << user;
  }
  // A crowd of three clerks signing in at once: who checked each.
  const auto crowdCheckedBy = [&] {
    std::vector<std::thread> crowd;
    for (int i = 0; i < 3; ++i) crowd.emplace_back([&, i] { browser()->login("clerk" + std::to_string(i), "wrong"); });
    for (auto& c : crowd) c.join();
    std::vector<std::pair<pid_t, int>> all;
    for (int i = 0; i < 3; ++i)
      for (const auto& b : checkedBy("clerk" + std::to_string(i))) all.push_back(b);
    return all;
  };
  // The first is checked at the server's priority, the others lower, there too.
  by = crowdCheckedBy();
  ASSERT_EQ(by.size(), 3u);
  EXPECT_EQ(std::count_if(by.begin(), by.end(), [&](const auto& b) { return b.first == checker && b.second == own; }), 1);
  EXPECT_EQ(std::count_if(by.begin(), by.end(),
                          [&](const auto& b) { return b.first == checker && b.second == std::min(19, own + 4); }),
            2);

  // Killed, the checker is started again: the next sign-in is checked in a new process, and a
  // check under way when it died is checked in the server instead.
  const auto parentOf = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos ? pid_t(0) : static_cast<pid_t>(std::atoi(text.c_str() + close + 4));
  };
  const pid_t keeper = parentOf(checker);
  ASSERT_NE(keeper, ::getpid());
  const auto gone = [](pid_t pid) {
    return eventually([&] {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text;
      std::getline(stat, text);
      return text.empty() || text.find(") Z") != std::string::npos;
    });
  };
  ASSERT_EQ(::kill(checker, SIGKILL), 0);
  EXPECT_TRUE(gone(checker));
  auto again = signedIn("alice", "wonderland");
  EXPECT_EQ(again->next()["hello"], "alice");
  by = checkedBy("alice");
  ASSERT_EQ(by.size(), 1u);
  const pid_t second = by[0].first;
  EXPECT_NE(second, checker);
  EXPECT_NE(second, ::getpid()) << "checked in a checker started again";
  EXPECT_EQ(by[0].second, own);
  {
    std::thread killer([&] {
      eventually([&] { return fs::exists(marks) && !fs::is_empty(marks); });
      ::kill(second, SIGKILL);
    });
    auto r = browser()->login("clerk9", "wrong");
    killer.join();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << "a check lost with the checker is checked in the server";
  }
  EXPECT_THAT(loggedText(), HasSubstr("the password checker ended during a check and is started again"));
  checkedBy("clerk9");
  EXPECT_EQ(browser()->login("alice", "guess")->status, 401);
  by = checkedBy("alice");
  ASSERT_EQ(by.size(), 1u);
  EXPECT_NE(by[0].first, second);
  EXPECT_NE(by[0].first, ::getpid());

  // Its keeper killed too, the server checks by itself, a crowd's checks still lowered.
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  EXPECT_TRUE(gone(keeper));
  EXPECT_TRUE(gone(by[0].first));
  auto last = signedIn("alice", "wonderland");
  EXPECT_EQ(last->next()["hello"], "alice");
  by = checkedBy("alice");
  ASSERT_EQ(by.size(), 1u);
  EXPECT_EQ(by[0].first, ::getpid()) << "checked in the server once the checker had gone";
  EXPECT_THAT(loggedText(), HasSubstr("the password checker has gone"));
  by = crowdCheckedBy();
  ASSERT_EQ(by.size(), 3u);
  EXPECT_EQ(std::count_if(by.begin(), by.end(), [&](const auto& b) { return b.second == std::min(19, own + 4); }), 2)
      << "a crowd's checks in the server are lowered as the checker lowered them";
}

TEST_F(WebServerTest, UploadsHaveAQuotaPerSessionAndLeaveDiskSpace) {
  config.max_session_upload_bytes = 1000;
  start();
  auto alice = signedIn("alice", "wonderland");
  auto upload = [&](const std::string& name, std::size_t size) {
    return alice->cli.Post("/api/upload?name=" + name, alice->headers(), std::string(size, 'x'),
                           "application/octet-stream");
  };
  auto first = upload("a.txt", 600);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 201);
  auto second = upload("b.txt", 600);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 413);
  auto third = upload("c.txt", 400);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 201);
  // Another session has its own quota.
  auto bob = signedIn("bob", "builder");
  EXPECT_EQ(bob->cli.Post("/api/upload?name=a.txt", bob->headers(), std::string(600, 'y'), "application/octet-stream")->status,
            201);
}

TEST_F(WebServerTest, UploadsNeverFillTheDisk) {
  config.min_free_disk_bytes = std::uint64_t{1} << 60;  // more than any disk has free
  start();
  auto alice = signedIn("alice", "wonderland");
  auto r = alice->cli.Post("/api/upload?name=a.txt", alice->headers(), std::string(10, 'x'), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 507);
}

// Two servers on one port would split one address between two companies: the second is
// refused at start, on the same address and on every address, and the first goes on serving.
TEST_F(WebServerTest, APortAnotherServerListensOnIsRefused) {
  start();
  for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
    WebConfig second = config;
    second.address = address;
    second.port = server->port();
    second.session_files = root / "second";
    WebServer other(second);
    try {
      other.start();
      ADD_FAILURE() << "a second server listens on " << address << ":" << second.port;
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr("is in use")) << address;
    }
  }
  auto b = signedIn("alice", "wonderland");
  EXPECT_TRUE(b);
}

TEST_F(WebServerTest, AKilledServersSessionFilesAreRemovedAtTheNextStart) {
  config.session_files = root / "sessions";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A server with one signed-in session, killed below without a chance to tidy up.
    ::close(ready[0]);
    WebServer doomed(config);
    doomed.start();
    httplib::Client c(doomed.url().substr(0, doomed.url().size() - 1));
    auto r = c.Post("/api/login", json{{"user", "alice"}, {"password", "wonderland"}}.dump(), "application/json");
    const char ok = r && r->status == 200 ? '1' : '0';
    [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(ok, '1');
  auto count = [&] {
    std::size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(config.session_files)) files += e.is_directory() ? 1 : 0;
    return files;
  };
  const std::size_t left = count();
  ASSERT_GE(left, 2u);  // the server's folder and the session's, at least

  start();  // a new server in the same place
  EXPECT_LT(count(), left);
  std::size_t folders = 0;
  for (auto& e : fs::directory_iterator(config.session_files)) folders += e.is_directory() ? 1 : 0;
  EXPECT_EQ(folders, 1u);  // the new server's own
  EXPECT_THAT(loggedText(), HasSubstr("a server that did not stop"));
}

TEST_F(WebServerTest, EachSessionTalksOnlyToItsOwnWorker) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto bob = signedIn("bob", "builder");
  json alice_hello = alice->next(), bob_hello = bob->next();
  ASSERT_EQ(alice_hello["hello"], "alice");
  ASSERT_EQ(bob_hello["hello"], "bob");
  EXPECT_NE(alice_hello["pid"], bob_hello["pid"]);
  EXPECT_NE(alice_hello["pid"], ::getpid());

  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(alice->act(json{{"from", "alice"}, {"round", round}})->status, 202);
    ASSERT_EQ(bob->act(json{{"from", "bob"}, {"round", round}})->status, 202);
  }
  for (auto* b : {alice.get(), bob.get()}) {
    json hello = b == alice.get() ? alice_hello : bob_hello;
    auto got = b->messages(3);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i]["user"], hello["hello"]);
      EXPECT_EQ(got[i]["pid"], hello["pid"]);
      EXPECT_EQ(got[i]["echo"]["from"], hello["hello"]);
      EXPECT_EQ(got[i]["echo"]["round"], i + 1);
    }
  }
  EXPECT_EQ(server->stats().workers, 2u);
}

// A numbered action sent with the events the page has is answered with what the worker did
// for it, and the page's poll does not bring those messages again; an action the worker
// never reports done is answered after action_wait with what there is.
TEST_F(WebServerTest, AnActionIsAnsweredWithItsOutcome) {
  config.action_wait = 500ms;
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  auto answered = [&](const json& action) {
    auto r = alice->cli.Post("/api/action?after=" + std::to_string(alice->seq), alice->headers(), action.dump(),
                             "application/json");
    EXPECT_TRUE(r && r->status == 200);
    json body = r ? json::parse(r->body, nullptr, false) : json();
    if (body.is_object() && body.contains("seq")) alice->seq = body["seq"];
    return body;
  };

  // A poll is waiting meanwhile, as the page's always is: it is not ended by the answer's
  // messages, only by its time out (bringing them again then, for a page that lost the
  // answer).
  std::uint64_t polled_from = alice->seq;
  auto poll = std::async(std::launch::async, [&] {
    Browser other(base_url());
    other.cookie = alice->cookie;
    other.csrf = alice->csrf;
    other.seq = polled_from;
    const auto t0 = std::chrono::steady_clock::now();
    auto r = other.poll();
    return std::make_pair(std::move(r), std::chrono::steady_clock::now() - t0);
  });
  json body = answered(json{{"window", 1}, {"seq", 7}, {"slow", 150}});
  ASSERT_TRUE(body.is_object());
  ASSERT_EQ(body["messages"].size(), 2u) << body.dump();
  EXPECT_EQ(body["messages"][0]["echo"]["seq"], 7);
  EXPECT_EQ(body["messages"][1]["late"]["seq"], 7);
  EXPECT_THAT(body.dump(), Not(HasSubstr("idle")));
  auto [polled, waited] = poll.get();
  ASSERT_TRUE(polled && polled->status == 200);
  EXPECT_GE(waited, config.poll_timeout - 100ms) << "the answer's messages ended the poll";

  body = answered(json{{"window", 1}, {"seq", 8}, {"silent", true}});
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["echo"]["seq"], 8);

  // Without the events it has, the action is only taken, as before.
  auto taken = alice->act(json{{"window", 1}, {"seq", 9}});
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 202);
  EXPECT_EQ(alice->next()["echo"]["seq"], 9);
}

// Two answered actions of one session at once, on two connections: the second comes while
// the first waits on the worker's channel, and waits its turn to read it. Each is answered
// with what the worker did for it, every message in the order the worker sent it.
TEST_F(WebServerTest, TwoAnsweredActionsOfOneSessionAtOnceAreEachAnsweredInOrder) {
  config.action_wait = 10s;
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  const std::string path = "/api/action?after=" + std::to_string(alice->seq);
  auto send = [&](const json& action) {
    Browser other(base_url());
    other.cookie = alice->cookie;
    other.csrf = alice->csrf;
    return other.cli.Post(path, other.headers(), action.dump(), "application/json");
  };
  auto first = std::async(std::launch::async, [&] { return send(json{{"window", 1}, {"seq", 1}, {"slow", 300}}); });
  std::this_thread::sleep_for(100ms);  // the first waits on the channel
  auto second = std::async(std::launch::async, [&] { return send(json{{"window", 1}, {"seq", 2}}); });
  auto r1 = first.get();
  auto r2 = second.get();
  ASSERT_TRUE(r1 && r2);
  ASSERT_EQ(r1->status, 200);
  ASSERT_EQ(r2->status, 200);
  const json one = json::parse(r1->body)["messages"], two = json::parse(r2->body)["messages"];
  ASSERT_GE(one.size(), 2u) << one.dump();
  EXPECT_EQ(one[0]["echo"]["seq"], 1);
  EXPECT_EQ(one[1]["late"]["seq"], 1);
  // The second's answer holds every message since the events both were sent with.
  ASSERT_EQ(two.size(), 3u) << two.dump();
  EXPECT_EQ(two[0]["echo"]["seq"], 1);
  EXPECT_EQ(two[1]["late"]["seq"], 1);
  EXPECT_EQ(two[2]["echo"]["seq"], 2);
}

// A HEAD request is answered with the head a GET would get, its length included, and no
// body: the kept connection's next answer starts where the head ends.
TEST_F(WebServerTest, AHeadRequestIsAnsweredWithTheHeadAlone) {
  start();
  RawConnection c(server->port());
  ASSERT_TRUE(c.connected);
  struct Case {
    std::string path;
    int status;
  };
  for (const Case& k : {Case{"/app.js", 200}, Case{"/api/session", 401}, Case{"/nowhere.txt", 404}}) {
    SCOPED_TRACE(k.path);
    ASSERT_TRUE(c.send("GET " + k.path + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
    const std::string got = c.answer();
    ASSERT_EQ(statusOf(got), k.status) << got;
    const std::size_t body_at = got.find("\r\n\r\n") + 4;
    const std::string length = "Content-Length: " + std::to_string(got.size() - body_at) + "\r\n";
    ASSERT_THAT(got.substr(0, body_at), HasSubstr(length));

    ASSERT_TRUE(c.send("HEAD " + k.path + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos && c.readSome(head, 2000ms)) {
    }
    c.readSome(head, 200ms);  // anything more would be a body
    EXPECT_EQ(statusOf(head), k.status) << head;
    EXPECT_THAT(head, HasSubstr(length));
    EXPECT_EQ(head.find("\r\n\r\n") + 4, head.size()) << "a body came after the head";
    EXPECT_FALSE(c.closed);
  }
}

// The session's cookie is found among the others a browser sends, in one Cookie header or
// several; only its exact name and a whole id count.
TEST_F(WebServerTest, TheSessionCookieIsFoundAmongOthers) {
  start();
  auto alice = signedIn("alice", "wonderland");
  const std::string id = alice->cookie;
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {{{"Cookie", "theme=dark; crv_session=" + id + " ; lang=en"}}, 200},
      {{{"Cookie", "theme=dark"}, {"Cookie", "crv_session=" + id}}, 200},
      {{{"Cookie", "xcrv_session=" + id}}, 401},
      {{{"Cookie", "crv_session2=" + id}}, 401},
      {{{"Cookie", "crv_session=" + id.substr(1)}}, 401},
      {{{"Cookie", "crv_session"}}, 401},
  };
  for (const Case& c : cases) {
    auto r = alice->cli.Get("/api/session", c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.headers.begin()->second;
  }
}

// Only an action's own top-level "seq" makes it answered; a body that is not one JSON value
// is refused, numbered or not.
TEST_F(WebServerTest, AnActionIsNumberedByItsOwnSeqAlone) {
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  struct Case {
    std::string body;
    bool with_after;
    int status;
  };
  const std::vector<Case> cases = {
      {R"({"window":1,"seq":3})", true, 200},
      {R"({"window":1,"inner":{"seq":4}})", true, 202},
      {R"([{"seq":5}])", true, 202},
      {R"({"seq":6})", false, 202},
      {R"({"seq":7)", true, 400},
      {R"({"seq":8} {})", true, 400},
      {R"({"seq":9)", false, 400},
      {"", true, 400},
  };
  for (const Case& c : cases) {
    const std::string path = c.with_after ? "/api/action?after=" + std::to_string(alice->seq) : "/api/action";
    auto r = alice->cli.Post(path, alice->headers(), c.body, "application/json");
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, c.status) << c.body;
    if (r->status == 200) {
      EXPECT_EQ(json::parse(r->body)["messages"][0]["echo"]["seq"], 3);
    }
  }
}

// An answered action waiting for its worker ends with what there is as soon as the wait
// has no point: the session was taken away (here: it expired) while its worker runs on, or
// the worker died. Neither waits for action_wait.
TEST_F(WebServerTest, AnAnsweredActionEndsWhenItsSessionOrWorkerEnds) {
  config.action_wait = 10min;
  config.kill_grace = 10min;
  config.idle_timeout = 1h;
  start();
  auto carol = signedIn("carol", "singer");  // her worker outlives her session here
  auto alice = signedIn("alice", "wonderland");
  const json hello = carol->next();
  ASSERT_EQ(hello["hello"], "carol");
  ASSERT_EQ(alice->next()["hello"], "alice");

  struct Case {
    Browser* who;
    json action;
  };
  // Alice's first: the time moved on for Carol's expires every session.
  for (const Case& c : {Case{alice.get(), json{{"window", 1}, {"seq", 3}, {"silent", true}}},
                        Case{carol.get(), json{{"window", 1}, {"seq", 4}, {"silent", true}}}}) {
    const std::string path = "/api/action?after=" + std::to_string(c.who->seq);
    auto answer = std::async(std::launch::async, [&] {
      return c.who->cli.Post(path, c.who->headers(), c.action.dump(), "application/json");
    });
    // The worker has the action once its echo is out (a poll brings it at its time-out).
    Browser watcher(base_url());
    watcher.cookie = c.who->cookie;
    watcher.csrf = c.who->csrf;
    watcher.seq = c.who->seq;
    ASSERT_EQ(watcher.next()["echo"]["seq"], c.action["seq"]);
    if (c.who == carol.get()) {
      offset += 2 * 3600;
      EXPECT_EQ(watcher.poll()->status, 401);
    } else {
      ASSERT_EQ(watcher.act(json{{"crash", true}})->status, 202);
    }
    auto r = answer.get();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const json body = json::parse(r->body);
    ASSERT_FALSE(body["messages"].empty());
    EXPECT_EQ(body["messages"][0]["echo"]["seq"], c.action["seq"]);
    if (c.who == alice.get()) {
      watcher.messages(10);
      EXPECT_EQ(watcher.ended, "failed");
    }
  }
  ::kill(hello["pid"].get<pid_t>(), SIGKILL);  // rather than wait out the grace
}

// An answered action's thread reads the worker's channel while it waits and hands it back to
// the relay once the action is done: what the worker sends just after, while the channel is
// handed over, reaches the page once and in order, by the next answer or by the poll; and a
// worker that ends while an answered action waits on its channel is heard.
TEST_F(WebServerTest, WhatAWorkerSendsAroundAnAnsweredActionReachesThePage) {
  config.action_wait = 10min;
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  auto answered = [&](const json& action) {
    return alice->cli.Post("/api/action?after=" + std::to_string(alice->seq), alice->headers(), action.dump(),
                           "application/json");
  };
  constexpr int kActions = 30, kThen = 40;
  std::vector<json> got;
  for (int seq = 1; seq <= kActions; ++seq) {
    auto r = answered(json{{"seq", seq}, {"then", kThen}});
    ASSERT_TRUE(r && r->status == 200) << seq;
    const json body = json::parse(r->body);
    alice->seq = body["seq"];
    for (const json& m : body["messages"]) got.push_back(m);
  }
  for (const json& m : alice->messages(kActions * (1 + kThen) - got.size())) got.push_back(m);
  ASSERT_EQ(got.size(), std::size_t{kActions * (1 + kThen)});
  for (int seq = 1; seq <= kActions; ++seq) {
    const std::size_t at = static_cast<std::size_t>((seq - 1) * (1 + kThen));
    EXPECT_EQ(got[at]["echo"]["seq"], seq);
    for (int i = 0; i < kThen; ++i) {
      EXPECT_EQ(got[at + 1 + static_cast<std::size_t>(i)]["then"], i) << seq;
      EXPECT_EQ(got[at + 1 + static_cast<std::size_t>(i)]["of"], seq) << seq;
    }
  }

  // What comes after the answer, with nothing acknowledged since, is the relay's to read as
  // soon as the channel is handed back: the page's poll, held while the action was answered,
  // ends with it.
  Browser watcher(base_url());
  watcher.cookie = alice->cookie;
  watcher.csrf = alice->csrf;
  watcher.seq = alice->seq;
  auto thenOf50 = [](const std::vector<json>& got, int i) {
    return std::any_of(got.begin(), got.end(), [&](const json& m) { return m.value("then", -1) == i && m.value("of", 0) == 50; });
  };
  // The three come one write each: a poll may end with the first alone.
  auto held = std::async(std::launch::async, [&] {
    std::vector<json> got;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         !thenOf50(got, 2) && std::chrono::steady_clock::now() < until;)
      for (json& m : watcher.messages(1)) got.push_back(std::move(m));
    return got;
  });
  auto r = answered(json{{"seq", 50}, {"then", 3}, {"pause", 100}});
  ASSERT_TRUE(r && r->status == 200);
  std::vector<json> after_answer = json::parse(r->body)["messages"];
  for (const json& m : held.get()) after_answer.push_back(m);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(thenOf50(after_answer, i)) << i;
  alice->seq = watcher.seq;

  // The worker closes by itself while an answered action waits on its channel.
  auto waiting = std::async(std::launch::async, [&] { return answered(json{{"seq", 99}, {"silent", true}}); });
  watcher.seq = alice->seq;
  ASSERT_EQ(watcher.next()["echo"]["seq"], 99);
  ASSERT_EQ(watcher.act(json{{"quit", true}})->status, 202);
  r = waiting.get();
  ASSERT_TRUE(r && r->status == 200);
  const json body = json::parse(r->body);
  ASSERT_FALSE(body["messages"].empty());
  EXPECT_EQ(body["messages"][0]["echo"]["seq"], 99);
  alice->seq = body["seq"];
  auto last = alice->messages(10);
  EXPECT_EQ(alice->ended, "closed");
  EXPECT_TRUE(std::any_of(body["messages"].begin(), body["messages"].end(), [](const json& m) { return m.contains("bye"); }) ||
              std::any_of(last.begin(), last.end(), [](const json& m) { return m.contains("bye"); }));
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; }));
}

// A page's actions and polls go over the connection the browser keeps: the server never
// closes it after so many requests, which would cost every few actions a new connection.
TEST_F(WebServerTest, AKeptConnectionServesEveryRequest) {
  start();
  auto alice = signedIn("alice", "wonderland");
  alice->cli.set_keep_alive(true);
  ASSERT_EQ(alice->next()["hello"], "alice");
  for (int round = 1; round <= 12; ++round) {
    auto sent = alice->act(json{{"round", round}});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 202);
    EXPECT_NE(sent->get_header_value("Connection"), "close") << "round " << round;
    EXPECT_EQ(sent->get_header_value("Keep-Alive"), "timeout=5") << "round " << round;
    auto got = alice->poll();
    ASSERT_TRUE(got);
    EXPECT_NE(got->get_header_value("Connection"), "close") << "round " << round;
  }
}

TEST_F(WebServerTest, SigningOutClosesTheProgramThenItsWorkerEnds) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto carol = signedIn("carol", "singer");  // her program never closes
  auto bob = signedIn("bob", "builder");
  ASSERT_EQ(carol->next()["hello"], "carol");
  ASSERT_EQ(alice->next()["hello"], "alice");
  ASSERT_EQ(bob->next()["hello"], "bob");

  // The program is asked to close and ends by itself: no signal, and the page hears why.
  ASSERT_EQ(alice->cli.Post("/api/logout", alice->headers(), "{}", "application/json")->status, 200);
  EXPECT_EQ(alice->next()["bye"], "alice");
  alice->messages(1);
  EXPECT_EQ(alice->ended, "signed out");
  EXPECT_EQ(alice->poll()->status, 401);
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 2; }));

  // One that does not close keeps its page (it may be asking the user something) until
  // the time for closing is up; then its worker is ended.
  ASSERT_EQ(carol->cli.Post("/api/logout", carol->headers(), "{}", "application/json")->status, 200);
  EXPECT_EQ(carol->next()["echo"]["close"], true);
  ASSERT_EQ(carol->act(json{{"answer", 1}})->status, 202);
  EXPECT_EQ(carol->next()["echo"]["answer"], 1);
  offset += 11 * 60;
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 1; }));
  EXPECT_EQ(carol->poll()->status, 401);

  ASSERT_EQ(bob->act(json{{"still", "here"}})->status, 202);
  EXPECT_EQ(bob->next()["echo"]["still"], "here");
  std::lock_guard lock(log_mutex);
  for (const auto& line : log) {
    if (line.find("of alice") != std::string::npos) {
      EXPECT_THAT(line, Not(HasSubstr("abnormally")));
    }
  }
}

TEST_F(WebServerTest, ASessionWhosePageHasGoneClosesInOrder) {
  config.page_gone = 3min;
  start();
  auto alice = signedIn("alice", "wonderland");
  auto bob = signedIn("bob", "builder");
  ASSERT_EQ(alice->next()["hello"], "alice");
  ASSERT_EQ(bob->next()["hello"], "bob");
  // Alice's page keeps asking for events; Bob's browser was closed.
  offset += 2 * 60;
  std::thread polling([&] { alice->poll(); });
  std::this_thread::sleep_for(200ms);
  offset += 2 * 60;
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 1; }));
  polling.join();
  ASSERT_EQ(alice->act(json{{"still", "here"}})->status, 202);
  EXPECT_EQ(alice->next()["echo"]["still"], "here");
  std::lock_guard lock(log_mutex);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("bob") != std::string::npos && l.find("closing: its page has gone") != std::string::npos;
  }));
}

TEST_F(WebServerTest, IdleSessionsExpireButActivityKeepsThemAlive) {
  config.idle_timeout = 1h;
  start();
  auto alice = signedIn("alice", "wonderland");
  for (int i = 0; i < 3; ++i) {
    offset += 59 * 60;
    EXPECT_EQ(alice->act(json{{"n", i}})->status, 202) << i;
  }
  offset += 60 * 60 + 1;
  EXPECT_EQ(alice->act(json{{"n", 9}})->status, 401);
  EXPECT_EQ(alice->cli.Get("/api/session", alice->headers(false))->status, 401);
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; }));
  EXPECT_EQ(server->stats().sessions, 0u);
}

TEST_F(WebServerTest, AWorkerEndingEndsOnlyItsOwnSession) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto bob = signedIn("bob", "builder");
  auto carol = signedIn("carol", "singer");
  for (auto* b : {alice.get(), bob.get(), carol.get()}) ASSERT_TRUE(b->next().contains("hello"));

  struct Case {
    Browser* who;
    json action;
    std::string ended;
    std::size_t messages_left;
  };
  const std::vector<Case> cases = {
      {alice.get(), json{{"crash", true}}, "failed", 0},
      {bob.get(), json{{"quit", true}}, "closed", 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.who->act(c.action)->status, 202);
    auto got = c.who->messages(100);
    EXPECT_EQ(c.who->ended, c.ended);
    EXPECT_EQ(got.size(), c.messages_left);
    EXPECT_EQ(c.who->poll()->status, 401);
    EXPECT_EQ(c.who->act(json{{"n", 1}})->status, 401);
  }
  ASSERT_EQ(carol->act(json{{"n", 2}})->status, 202);
  EXPECT_EQ(carol->next()["echo"]["n"], 2);
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 1; }));
  EXPECT_EQ(server->stats().sessions, 1u);
}

// A session that began is reported ended once, when its worker is gone, however it ended:
// its program closed, its worker crashed, it expired. Two sessions of one user are two
// beginnings and two ends; a wrong password begins nothing.
TEST_F(WebServerTest, EverySessionThatBeganIsReportedEndedOnce) {
  std::mutex m;
  std::map<std::string, int> live;  // began less ended, by user
  int began = 0;
  config.idle_timeout = 1h;
  config.session_began = [&](const UserInfo& u) {
    std::lock_guard lock(m);
    ++live[u.name];
    ++began;
  };
  config.session_ended = [&](const UserInfo& u) {
    std::lock_guard lock(m);
    --live[u.name];
  };
  const auto now = [&](const std::string& user) {
    std::lock_guard lock(m);
    return live[user];
  };
  start();
  auto wrong = browser();
  ASSERT_EQ(wrong->login("alice", "guess")->status, 401);
  auto alice = signedIn("alice", "wonderland");
  auto alice2 = signedIn("alice", "wonderland");
  auto bob = signedIn("bob", "builder");
  auto carol = signedIn("carol", "singer");
  EXPECT_EQ(now("alice"), 2);
  EXPECT_EQ(began, 4);
  for (auto* b : {alice.get(), alice2.get(), bob.get(), carol.get()}) ASSERT_TRUE(b->next().contains("hello"));

  ASSERT_EQ(alice->act(json{{"quit", true}})->status, 202);
  alice->messages(100);
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 3; }));
  EXPECT_TRUE(eventually([&] { return now("alice") == 1; }));
  ASSERT_EQ(bob->act(json{{"crash", true}})->status, 202);
  EXPECT_TRUE(eventually([&] { return now("bob") == 0; }));
  // Both expire; Carol's worker ignores the request to end, so the launcher's kill ends it.
  ASSERT_EQ(alice2->act(json{{"still", "here"}})->status, 202);
  offset += 60 * 60 + 1;
  ASSERT_EQ(alice2->act(json{{"still", "here"}})->status, 401);
  EXPECT_TRUE(eventually([&] { return now("alice") == 0 && now("carol") == 0; }));
  EXPECT_TRUE(eventually([&] { return server->stats().workers == 0; }));
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(m);
  for (const auto& [user, n] : live) EXPECT_EQ(n, 0) << user;
  EXPECT_EQ(began, 4);
}

TEST_F(WebServerTest, StoppingTheServerEndsEveryWorker) {
  start();
  auto alice = signedIn("alice", "wonderland");
  auto carol = signedIn("carol", "singer");
  std::vector<pid_t> pids = {alice->next()["pid"].get<pid_t>(), carol->next()["pid"].get<pid_t>()};
  server->stop();
  for (pid_t pid : pids) {
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << pid;
    EXPECT_EQ(errno, ESRCH) << pid;
  }
}

TEST_F(WebServerTest, StaticFilesNeverComeFromOutsideTheirFolder) {
  start();
  auto b = browser();
  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  const std::vector<Case> cases = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/app.js", 200, "text/javascript; charset=utf-8"},
      {"/sub/page.css", 200, "text/css; charset=utf-8"},
      {"/../secret.txt", 404, nullptr},
      {"/%2e%2e/secret.txt", 404, nullptr},
      {"/sub/..%2f..%2fsecret.txt", 404, nullptr},
      {"/sub/%2e%2e/%2e%2e/secret.txt", 404, nullptr},
      {"/..%5csecret.txt", 404, nullptr},
      {"/link.txt", 404, nullptr},  // a link leading out of the folder
      {"/.hidden", 404, nullptr},
      {"/sub", 404, nullptr},
      {"/missing.html", 404, nullptr},
      {"/api/nothing", 404, nullptr},
  };
  for (const Case& c : cases) {
    auto r = b->cli.Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_THAT(r->body, Not(HasSubstr("TOP-SECRET"))) << c.path;
    if (c.type) {
      EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    }
  }
}

TEST_F(WebServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  start();
  auto b = browser();
  for (const char* path : {"/", "/missing", "/api/session", "/api/events"}) {
    auto r = b->cli.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_THAT(r->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'self'")) << path;
    EXPECT_THAT(r->get_header_value("Content-Security-Policy"), HasSubstr("frame-ancestors 'none'")) << path;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY") << path;
    if (std::string(path).rfind("/api/", 0) == 0) {
      EXPECT_EQ(r->status, 401) << path;
      EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << path;
    }
  }
}

TEST_F(WebServerTest, ServesTheFrontEnd) {
  const char* source = std::getenv("CRV_SOURCE_DIR");
  config.static_folder = fs::path(source ? source : CRV_TEST_SOURCE_DIR) / "platform/web/static";
  start();
  auto b = browser();
  auto page = b->cli.Get("/");
  ASSERT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("type=\"module\""));
  EXPECT_THAT(page->body, HasSubstr("<label"));
  for (const char* file : {"/app.js", "/app.css"}) EXPECT_EQ(b->cli.Get(file)->status, 200) << file;
}

// A throw-away self-signed certificate for 127.0.0.1.
void makeCertificate(const fs::path& cert, const fs::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  ASSERT_NE(pkey, nullptr);
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, pkey, EVP_sha256());
  FILE* f = std::fopen(cert.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(key.c_str(), "w");
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(pkey);
}

TEST_F(WebServerTest, OverHttpsTheCookieIsSecure) {
  makeCertificate(root / "cert.pem", root / "key.pem");
  config.tls_certificate = root / "cert.pem";
  config.tls_private_key = root / "key.pem";
  start();
  ASSERT_EQ(base_url().rfind("https://", 0), 0u);
  auto b = browser();
  auto r = b->login("alice", "wonderland");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_THAT(r->get_header_value("Set-Cookie"), ::testing::EndsWith("; Secure"));
  EXPECT_EQ(b->next()["hello"], "alice");
}

// Wrong sign-ins from four addresses, forty connections each, looping as fast as they are
// answered: no sign-in holds a request thread while it waits its turn, so the sign-in page,
// a signed-in clerk's calls and a right password from another address are all answered
// (within generous bounds, on a machine the crowd keeps busy), and the right one is let in.
TEST_F(WebServerTest, WrongSignInsFromFourAddressesStallNobody) {
  constexpr int kPerAddress = 48;
  config.max_password_checks = 2;
  // Pure load: no address or name is ever slowed, so every sign-in wants its check.
  config.sign_in.free_address_failures = 1000000;
  config.sign_in.free_user_failures = 1000000;
  config.sign_in.user_budget = 1000000;
  config.sign_in.queue_wait = 3s;  // the crowd's own waits end sooner, so the test does
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    std::this_thread::sleep_for(400ms);  // a check keeps its place this long
    if (!((user == "alice" && password == "wonderland") || (user == "bob" && password == "builder")))
      return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  auto clerk = signedIn("bob", "builder");
  ASSERT_EQ(clerk->next()["hello"], "bob");
  clerk->cli.set_read_timeout(3, 0);

  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> crowd;
  const char* guessers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  for (const char* from : guessers)
    for (int i = 0; i < kPerAddress; ++i)
      crowd.emplace_back([&, from, i] {
        for (int round = 0; round < 200 && !done; ++round) {
          const std::string a = rawLogin(from, "nobody" + std::to_string(i) + "-" + std::to_string(round), "guess",
                                         "", 20000ms);
          if (statusOf(a) != 0) ++answered;
          if (statusOf(a) == 429) std::this_thread::sleep_for(20ms);
        }
      });
  // The crowd has filled the checks and their lines.
  ASSERT_TRUE(eventually([&] { return answered >= 8; }));
  std::this_thread::sleep_for(500ms);

  using Ms = std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::now();
  RawConnection page(server->port(), "127.0.0.6");
  ASSERT_TRUE(page.connected);
  ASSERT_TRUE(page.send("GET / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
  const int page_status = statusOf(page.answer(3000ms));
  const auto t1 = std::chrono::steady_clock::now();
  auto session = clerk->cli.Get("/api/session", clerk->headers());
  const auto t2 = std::chrono::steady_clock::now();
  const std::string alice = rawLogin("127.0.0.6", "alice", "wonderland", "", 10000ms);
  const auto t3 = std::chrono::steady_clock::now();
  std::printf("beside %d wrong sign-ins at once: page %lld ms, clerk's call %lld ms, right sign-in %lld ms\n",
              4 * kPerAddress, static_cast<long long>(std::chrono::duration_cast<Ms>(t1 - t0).count()),
              static_cast<long long>(std::chrono::duration_cast<Ms>(t2 - t1).count()),
              static_cast<long long>(std::chrono::duration_cast<Ms>(t3 - t2).count()));
  done = true;
  for (auto& t : crowd) t.join();

  EXPECT_EQ(page_status, 200) << "the sign-in page waited behind the sign-ins";
  ASSERT_TRUE(session) << "the clerk's call waited behind the sign-ins";
  EXPECT_EQ(session->status, 200);
  EXPECT_EQ(statusOf(alice), 200) << alice;
}

// Five addresses guess a user's password until each is slowed: her right password from a
// sixth address is checked and let in at once. Her browser keeps a signed device cookie from
// then on, which lets her in at once even from an address slowed for guessing at other names,
// while a copied or altered cookie counts for nothing.
TEST_F(WebServerTest, OthersWrongPasswordsNeverKeepAUserOut) {
  config.sign_in.free_user_failures = 2;
  config.sign_in.free_address_failures = 5;
  config.sign_in.first_delay = 30s;
  start();
  const char* guessers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  for (const char* from : guessers) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(statusOf(rawLogin(from, "alice", "guess")), 401) << from;
    EXPECT_EQ(statusOf(rawLogin(from, "alice", "wonderland")), 429) << from << " guessed, and waits";
  }
  const std::string in = rawLogin("127.0.0.7", "alice", "wonderland");
  ASSERT_EQ(statusOf(in), 200) << in;
  std::string header;
  const std::string device = setCookie(in, "crv_device_", &header);
  ASSERT_FALSE(device.empty()) << in;
  EXPECT_THAT(header, HasSubstr("; Path=/api/login"));
  EXPECT_THAT(header, HasSubstr("; HttpOnly"));
  EXPECT_THAT(header, HasSubstr("; SameSite=Strict"));
  EXPECT_THAT(header, Not(HasSubstr("Secure")));  // served without TLS

  // Her address guesses at other names until it is slowed (she signed in from there: not for
  // her)...
  for (const char* user : {"x1", "x2", "x3", "x4", "x5", "x6"}) rawLogin("127.0.0.7", user, "guess");
  EXPECT_EQ(statusOf(rawLogin("127.0.0.7", "bob", "builder")), 429);
  EXPECT_EQ(statusOf(rawLogin("127.0.0.7", "alice", "wonderland")), 200);
  // ...and her browser, known to be hers, is let in at once even where her name was guessed
  // at, and keeps its cookie. A cookie altered, or hers offered for another name, counts for
  // nothing.
  std::string altered = device;
  altered.back() = altered.back() == '0' ? '1' : '0';
  EXPECT_EQ(statusOf(rawLogin("127.0.0.2", "alice", "wonderland", altered)), 429);
  const std::string again = rawLogin("127.0.0.2", "alice", "wonderland", device);
  EXPECT_EQ(statusOf(again), 200) << again;
  EXPECT_EQ(setCookie(again, "crv_device_"), device) << again;
  const std::string value = device.substr(device.find('='));
  const std::string bobs = setCookie(rawLogin("127.0.0.8", "bob", "builder"), "crv_device_");
  ASSERT_FALSE(bobs.empty());
  EXPECT_EQ(statusOf(rawLogin("127.0.0.7", "bob", "builder", bobs.substr(0, bobs.find('=')) + value)), 429);
  EXPECT_EQ(statusOf(rawLogin("127.0.0.7", "bob", "builder", bobs)), 200);
}

// Fifty addresses guess a user's password, each until it is slowed. A new browser of hers
// (an address with nothing against it) is let in at once; where she mistyped once before, she
// is told to wait one refill of the name's budget at most; a guesser with her password waits
// its own debt. The administrator's unlock, a file left in the company's folder, lets her in
// at once; a link left there counts for nothing.
TEST_F(WebServerTest, FiftyGuessingAddressesKeepNoNewBrowserOut) {
  config.unlock_folder = root / "company" / "unlock";
  fs::create_directories(config.unlock_folder);
  start();
  EXPECT_EQ(statusOf(rawLogin("127.0.0.101", "alice", "mistyped")), 401);
  std::vector<std::thread> guessers;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 50; ++i)
    guessers.emplace_back([&, i] {
      const std::string from = "127.0.1." + std::to_string(i + 1);
      for (int k = 0; k < 6; ++k) wrong += statusOf(rawLogin(from.c_str(), "alice", "guess" + std::to_string(k))) == 401;
    });
  for (auto& t : guessers) t.join();
  EXPECT_LE(wrong.load(), 50 * 3) << "each address is slowed past its own free guesses";
  EXPECT_EQ(statusOf(rawLogin("127.0.0.100", "alice", "wonderland")), 200) << "a new browser of hers";
  const std::string mistyped = rawLogin("127.0.0.101", "alice", "wonderland");
  if (statusOf(mistyped) != 200) {
    ASSERT_EQ(statusOf(mistyped), 429) << mistyped;
    const std::size_t at = mistyped.find("Retry-After: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::stoi(mistyped.substr(at + 13)), std::chrono::seconds(config.sign_in.user_budget_refill).count());
  }
  const std::string guesser = rawLogin("127.0.1.1", "alice", "wonderland");
  ASSERT_EQ(statusOf(guesser), 429) << guesser;

  fs::create_symlink(root / "secret.txt", config.unlock_folder / "link");
  std::ofstream(config.unlock_folder / "ALICE-1") << "ALICE\n";
  EXPECT_EQ(statusOf(rawLogin("127.0.0.101", "alice", "wonderland")), 200) << "unlocked";
  EXPECT_FALSE(fs::exists(config.unlock_folder / "ALICE-1")) << "an unlock is taken once";
  EXPECT_TRUE(fs::is_symlink(config.unlock_folder / "link"));
  EXPECT_THAT(loggedText(), HasSubstr("the sign-in wait of 'ALICE' was cleared from the server's shell"));
  EXPECT_THAT(loggedText(), Not(HasSubstr("TOP-SECRET")));
}

// A crowd of addresses, each guessing a user's password once a second, as the server runs its
// limits: her right password from a new address, from an address she signed in from before
// and from a browser with her device cookie, and another user's from a new address, are each
// let in (not told the server is busy), and the crowd's guesses checked stay within the
// name's budgets. The figures printed are for reading, not asserted.
TEST_F(WebServerTest, ACrowdOfGuessingAddressesKeepsNoRightSignInOut) {
  constexpr int kCrowd = 150;
  constexpr int kRounds = 8;
  config.max_password_checks = 2;
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    std::this_thread::sleep_for(150ms);  // a check keeps its place this long
    if (!((user == "alice" && password == "wonderland") || (user == "bob" && password == "builder")))
      return std::nullopt;
    return UserInfo{user, json::object()};
  };
  // Held by the log as well: guesses still being checked as the server stops log after the
  // test's own variables are gone.
  auto checked = std::make_shared<std::atomic<int>>(0);
  config.log = [checked](const std::string& line) {
    if (line.find("sign-in failed for 'alice'") != std::string::npos) ++*checked;
  };
  start();
  const std::string device = setCookie(rawLogin("127.11.0.1", "alice", "wonderland"), "crv_device_");
  ASSERT_FALSE(device.empty());
  ASSERT_EQ(statusOf(rawLogin("127.11.0.2", "alice", "wonderland")), 200);  // her fixed address
  std::atomic<bool> done{false};
  std::vector<std::thread> crowd;
  for (int i = 0; i < kCrowd; ++i)
    crowd.emplace_back([&, i] {
      const std::string from = "127.10." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
      for (int round = 0; round < kRounds && !done; ++round) {
        const auto next = std::chrono::steady_clock::now() + 1s;
        rawLogin(from.c_str(), "alice", "guess" + std::to_string(round), "", 10000ms);
        std::this_thread::sleep_until(next);
      }
    });
  std::this_thread::sleep_for(1500ms);  // the crowd has asked once or twice
  struct Try {
    const char* what;
    const char* from;
    const char* user;
    const char* password;
    std::string cookie;
  };
  const std::vector<Try> tries = {{"her new address", "127.12.0.1", "alice", "wonderland", ""},
                                  {"another user's new address", "127.12.0.2", "bob", "builder", ""},
                                  {"her device", "127.12.0.3", "alice", "wonderland", device},
                                  {"her fixed address", "127.11.0.2", "alice", "wonderland", ""},
                                  {"her next new address", "127.12.0.4", "alice", "wonderland", ""}};
  std::vector<std::string> answers;
  for (const Try& t : tries) {
    const auto t0 = std::chrono::steady_clock::now();
    answers.push_back(rawLogin(t.from, t.user, t.password, t.cookie, 20000ms));
    std::printf("beside %d guessing addresses, %s: %d in %lld ms\n", kCrowd, t.what, statusOf(answers.back()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
    std::this_thread::sleep_for(500ms);
  }
  done = true;
  for (auto& t : crowd) t.join();
  std::printf("%d of the crowd's guesses were checked\n", checked->load());
  for (std::size_t i = 0; i < tries.size(); ++i) EXPECT_EQ(statusOf(answers[i]), 200) << tries[i].what << "\n" << answers[i];
  EXPECT_LE(checked->load(), config.sign_in.user_budget + config.sign_in.fresh_budget + 2);
}

// Beside a crowd of addresses sending made-up names and guessing alice's password, the checks
// all taken and the line full of the crowd's tries: a clerk new to an office's address (three
// users were let in from it, one after mistyping her password) and a user who mistyped her name
// and then typed it right are let in, not told the server is busy. From the office's address a
// made-up name is answered as a real one's wrong password is.
TEST_F(WebServerTest, ACrowdMakingNamesUpKeepsNoOfficeClerkOrUserAfterATypoOut) {
  constexpr int kCrowd = 80;
  config.max_password_checks = 2;
  config.sign_in.queue_wait = 4s;
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    static const std::map<std::string, std::string> users = {
        {"alice", "wonderland"}, {"bob", "builder"}, {"carol", "singer"}, {"dave", "diver"}, {"erin", "runner"}};
    std::this_thread::sleep_for(150ms);  // a check keeps its place this long
    auto it = users.find(user);
    if (it == users.end() || it->second != password) return std::nullopt;
    return UserInfo{user, json::object()};
  };
  start();
  const char* office = "127.14.0.1";
  ASSERT_EQ(statusOf(rawLogin(office, "alice", "wonderland")), 200);
  ASSERT_EQ(statusOf(rawLogin(office, "bob", "builder")), 200);
  ASSERT_EQ(statusOf(rawLogin(office, "carol", "singr")), 401);
  ASSERT_EQ(statusOf(rawLogin(office, "carol", "singer")), 200);
  std::atomic<bool> done{false};
  std::vector<std::thread> crowd;
  for (int i = 0; i < kCrowd; ++i)
    crowd.emplace_back([&, i] {
      const std::string from = "127.15.0." + std::to_string(i + 1);
      for (int round = 0; !done; ++round) {
        const std::string name = round % 3 == 2 ? std::string("alice") : 'q' + std::to_string(i) + 'x' + std::to_string(round);
        rawLogin(from.c_str(), name, "guess" + std::to_string(round), "", 400ms);
        std::this_thread::sleep_for(100ms);
      }
    });
  std::this_thread::sleep_for(2s);  // each of the crowd has sent several names
  const auto timed = [&](const char* what, const char* from, const std::string& user, const std::string& password) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string answer = rawLogin(from, user, password, "", 20000ms);
    std::printf("beside %d addresses making names up, %s: %d in %lld ms\n", kCrowd, what, statusOf(answer),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
    return answer;
  };
  const std::string clerk = timed("a clerk new to the office's address", office, "dave", "diver");
  const std::string typo = timed("a user's mistyped name", "127.14.1.1", "eirn", "runner");
  const std::string retry = timed("her name typed right", "127.14.1.1", "erin", "runner");
  const std::string real = timed("a wrong password from the office", office, "bob", "bulder");
  const std::string madeUp = timed("a made-up name from the office", office, "zed", "bulder");
  done = true;
  for (auto& t : crowd) t.join();
  EXPECT_EQ(statusOf(clerk), 200) << clerk;
  EXPECT_EQ(statusOf(typo), 401) << typo;
  EXPECT_EQ(statusOf(retry), 200) << retry;
  EXPECT_EQ(statusOf(real), 401) << real;
  EXPECT_EQ(statusOf(madeUp), 401) << madeUp;
  const auto body = [](const std::string& a) { return a.substr(a.find("\r\n\r\n")); };
  EXPECT_EQ(body(madeUp), body(real));
}

// Once the crowd has spent both of the name's budgets, a new browser of hers is told to wait
// (and that a code helps); the administrator's code lets one new browser in at once, its wrong
// password counted for the code alone, and then it is used up. The unlock file carries only
// the code's hash.
TEST_F(WebServerTest, TheAdministratorsCodeLetsANewBrowserInPastTheGuessers) {
  config.unlock_folder = root / "company" / "unlock";
  config.sign_in.user_budget = 2;
  config.sign_in.fresh_budget = 3;
  config.sign_in.user_budget_refill = 600s;
  config.sign_in.fresh_budget_refill = 600s;
  start();
  for (int i = 1; i <= 8; ++i) rawLogin(("127.13.0." + std::to_string(i)).c_str(), "alice", "guess");
  const std::string held = rawLogin("127.13.1.1", "alice", "wonderland");
  ASSERT_EQ(statusOf(held), 429) << held;
  EXPECT_THAT(held, HasSubstr("\"code\":true"));

  const std::string code = newSignInCode();
  ASSERT_EQ(code.size(), 19u);
  const std::string text = unlockText("ALICE", code, std::chrono::duration_cast<std::chrono::seconds>(
                                                         (wall_base + 1h).time_since_epoch()).count());
  EXPECT_THAT(text, Not(HasSubstr(code)));
  std::ofstream(config.unlock_folder / "ALICE-1") << text;
  // The unlock clears the name's wait, and the crowd spends the budgets again at once.
  for (int i = 1; i <= 8; ++i) rawLogin(("127.13.2." + std::to_string(i)).c_str(), "alice", "guess");
  ASSERT_TRUE(loggedText().find("with a sign-in code for one new browser") != std::string::npos) << loggedText();
  ASSERT_EQ(statusOf(rawLogin("127.13.1.5", "alice", "wonderland")), 429);
  const auto withCode = [&](const char* from, const std::string& password, const std::string& typed) {
    RawConnection c(server->port(), from);
    const std::string body = json{{"user", "alice"}, {"password", password}, {"code", typed}}.dump();
    c.send("POST /api/login HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.answer();
  };
  EXPECT_EQ(statusOf(withCode("127.13.1.2", "wonderland", "AAAA-BBBB-CCCC-DDDD")), 429) << "a wrong code";
  std::string typed = code;
  for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(statusOf(withCode("127.13.1.3", "guess", typed)), 401) << "her mistake, counted for the code";
  const std::string in = withCode("127.13.1.3", "wonderland", typed);
  ASSERT_EQ(statusOf(in), 200) << in;
  EXPECT_FALSE(setCookie(in, "crv_device_").empty()) << "the browser is known from now on";
  EXPECT_EQ(statusOf(withCode("127.13.1.4", "wonderland", code)), 429) << "used up";
  EXPECT_THAT(loggedText(), Not(HasSubstr(code)));
}

// A device cookie ends after 180 days at the server too: an older one, or one without an end
// (as cookies were made before), counts for nothing. A sign-in with it renews it.
TEST_F(WebServerTest, ADeviceCookieEndsAfterItsDays) {
  config.sign_in.free_address_failures = 2;
  config.sign_in.first_delay = 30s;
  config.device_key = std::string(32, 'k');
  start();
  // Her cookie is tried from addresses slowed by others' guesses, where she never signed in
  // (where she did, she would pass without it).
  const std::string first = setCookie(rawLogin("127.0.0.6", "alice", "wonderland"), "crv_device_");
  ASSERT_FALSE(first.empty());
  for (const char* from : {"127.0.0.7", "127.0.0.5"}) {
    for (const char* user : {"x1", "x2", "x3"}) rawLogin(from, user, "guess");
    ASSERT_EQ(statusOf(rawLogin(from, "bob", "builder")), 429) << from << " is slowed";
  }

  // The cookie as it was made before it carried its end: the id and the signature of the two.
  const std::string name = first.substr(0, first.find('=') + 1);
  const std::string id = first.substr(name.size(), 32);
  const std::string text = "crv-device\nalice\n" + id;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         reinterpret_cast<const unsigned char*>(config.device_key.data()));
  char hex[sizeof mac * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  EXPECT_EQ(statusOf(rawLogin("127.0.0.7", "alice", "wonderland", name + id + "." + hex)), 429) << "no end";

  wall_offset = 179LL * 24 * 3600;
  const std::string renewed = setCookie(rawLogin("127.0.0.7", "alice", "wonderland", first), "crv_device_");
  ASSERT_FALSE(renewed.empty()) << "179 days on, the cookie still holds";
  EXPECT_NE(renewed, first);
  EXPECT_EQ(renewed.substr(0, name.size() + 32), first.substr(0, name.size() + 32)) << "the same device";
  wall_offset = 181LL * 24 * 3600;
  EXPECT_EQ(statusOf(rawLogin("127.0.0.5", "alice", "wonderland", first)), 429) << "181 days on, it has ended";
  EXPECT_EQ(statusOf(rawLogin("127.0.0.5", "alice", "wonderland", renewed)), 200) << "the renewed one holds";
}

// Refused sign-ins are summed in the log, not written one by one: the first as it comes, the
// rest once an interval, with the addresses and names refused most.
TEST_F(WebServerTest, RefusedSignInsAreSummedInTheLog) {
  config.sign_in.free_user_failures = 1;
  config.sign_in.first_delay = 60s;
  start();
  const char* guessers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  for (const char* from : guessers)
    for (int i = 0; i < 2; ++i) ASSERT_EQ(statusOf(rawLogin(from, "alice", "guess")), 401);
  for (const char* from : guessers)
    for (int i = 0; i < 50; ++i) ASSERT_EQ(statusOf(rawLogin(from, "alice", "guess")), 429);
  const auto refusals = [&] {
    int n = 0;
    for (const std::string& line : logged()) n += line.find("held back") != std::string::npos;
    return n;
  };
  EXPECT_EQ(refusals(), 1) << loggedText();
  offset += 11;
  ASSERT_TRUE(eventually([&] { return refusals() == 2; })) << loggedText();
  const std::string all = loggedText();
  EXPECT_THAT(all, HasSubstr("199 sign-ins refused in 11 s: 199 held back after wrong passwords, 0 asked to wait; "
                             "from 127.0.0.3 (50), 127.0.0.4 (50), 127.0.0.5 (50), 127.0.0.2 (49); for 'alice' (199)"));
}

// The limits count an IPv6 address by its /64, which one subscriber holds whole.
TEST(WebAddresses, AnIpv6AddressCountsByItsSlash64) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::ffff:10.1.2.3", "10.1.2.3"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::9", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::9", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const auto& [address, net] : cases) EXPECT_EQ(http::networkOf(address), net) << address;
}

// Four addresses open as many connections as they can: each keeps only its own share (the
// newest, its oldest idle ones closed to make room), so a fifth and a sixth address are
// served. With the limits as they were (256 from one address, 1,024 in all) the four took
// every place.
TEST_F(WebServerTest, FourAddressesCannotTakeEveryConnection) {
  constexpr int kEach = 256;
  start();
  const std::string request = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
    for (int i = 0; i < kEach; ++i) {
      crowd.push_back(std::make_unique<RawConnection>(server->port(), from));
      ASSERT_TRUE(crowd.back()->connected);
    }
  ASSERT_TRUE(eventually([&] { return server->stats().connections <= 4 * config.max_connections_per_address; }));
  for (const char* from : {"127.0.0.6", "127.0.0.7"}) {
    RawConnection probe(server->port(), from);
    ASSERT_TRUE(probe.send(request));
    EXPECT_EQ(statusOf(probe.answer(5000ms)), 401) << from;
  }
}

// A body trickled a byte now and then no longer holds its connection for ever: once its grace
// has passed it must keep up a least rate, or its connection is closed.
TEST_F(WebServerTest, ATrickledBodyIsCutOff) {
  config.request_body_grace = 1s;
  start();
  RawConnection slow(server->port(), "127.0.0.2");
  ASSERT_TRUE(slow.send("POST /api/login HTTP/1.1\r\nHost: " + host() +
                        "\r\nContent-Type: application/json\r\nContent-Length: 10000\r\n\r\n"));
  bool cut = false;
  for (int i = 0; i < 60 && !cut; ++i) {  // at most 12 s, one byte every 200 ms
    if (!slow.send("x")) {
      cut = true;
      break;
    }
    pollfd p{slow.fd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) {
      char c;
      cut = ::recv(slow.fd, &c, 1, 0) <= 0;
    }
  }
  EXPECT_TRUE(cut) << "the trickled body kept its connection";
  EXPECT_TRUE(eventually([&] { return server->stats().connections == 0; }));
}

// With every place taken, a new connection is served in place of an idle one, or else of the
// request arriving slowest; only when every connection is busy or young is it refused.
TEST_F(WebServerTest, WhenFullTheIdleAndTheSlowestMakeRoom) {
  config.max_connections = 6;
  start();
  const std::string request = "GET /api/session HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(eventually([&] { return server->stats().connections == 6; }));
    RawConnection fresh(server->port(), "127.0.0.3");
    ASSERT_TRUE(fresh.send(request));
    EXPECT_EQ(statusOf(fresh.answer(5000ms)), 401);
    idle[0]->receive(500ms);
    EXPECT_TRUE(idle[0]->closed) << "the oldest idle one made room";
  }
  ASSERT_TRUE(eventually([&] { return server->stats().connections == 0; }));
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 6; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(slow.back()->send("GET /api/session HTTP/1.1\r\n"));
  }
  ASSERT_TRUE(eventually([&] { return server->stats().connections == 6; }));
  {
    RawConnection young(server->port(), "127.0.0.3");
    young.send(request);
    EXPECT_EQ(statusOf(young.answer(5000ms)), 503) << "nothing is idle, and nothing has been slow for long";
  }
  std::this_thread::sleep_for(2500ms);
  RawConnection late(server->port(), "127.0.0.3");
  ASSERT_TRUE(late.send(request));
  EXPECT_EQ(statusOf(late.answer(5000ms)), 401);
  slow[0]->receive(500ms);
  EXPECT_TRUE(slow[0]->closed) << "the slowest (the oldest of requests as far along) made room";
}

// An office's address where its users sign in every day, with a typo a day, for a month:
// its wrong passwords of the day before are forgotten as any address's are, so a clerk new to
// the office is let in at once even right after the day's typo. Then a guesser at the office:
// past the address's free wrong passwords it is held back, and logged; a user who signed in
// from there before still gets in.
TEST_F(WebServerTest, AnOfficesDailyTypoKeepsLettingItsNewClerksIn) {
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    const bool clerk = user.size() > 1 && user[0] == 'c' && password == "pw-" + user;
    if (!clerk && !(user == "bob" && password == "builder")) return std::nullopt;
    return UserInfo{user, json::object()};
  };
  config.idle_timeout = 1h;  // a day's sessions are gone by the next day
  config.max_sessions = 200;  // and their workers (the month takes well under a second)
  start();
  const char* office = "127.16.0.1";
  ASSERT_EQ(statusOf(rawLogin(office, "bob", "builder")), 200);
  for (int day = 1; day <= 31; ++day) {
    offset += 24 * 3600;
    ASSERT_EQ(statusOf(rawLogin(office, "bob", "bulder")), 401) << "day " << day;
    const std::string clerk = 'c' + std::to_string(day);
    const std::string answer = rawLogin(office, clerk, "pw-" + clerk);
    ASSERT_EQ(statusOf(answer), 200) << "a new clerk on day " << day << ": " << answer;
    ASSERT_EQ(statusOf(rawLogin(office, "bob", "builder")), 200) << "day " << day;
  }
  int guesses = 0;
  std::string held;
  for (int i = 0; i < 20 && held.empty(); ++i) {
    const std::string answer = rawLogin(office, "x" + std::to_string(i), "guess");
    if (statusOf(answer) == 401) ++guesses;
    else held = answer;
  }
  EXPECT_EQ(statusOf(held), 429) << held;
  EXPECT_EQ(guesses, config.sign_in.free_address_failures) << "the day's typo and the guesser's";
  EXPECT_THAT(loggedText(), HasSubstr("from 127.16.0.1 held back"));
  const std::string bob = rawLogin(office, "bob", "builder");
  EXPECT_EQ(statusOf(bob), 200) << "bob signed in from the office before: " << bob;
}

// Until the server has read every connection's head (and what came of its body), and the
// bodies it holds have stayed the same for a moment.
void settle(WebServer& server) {
  std::size_t last = SIZE_MAX;
  for (int still = 0, round = 0; still < 3 && round < 200; ++round) {
    std::this_thread::sleep_for(100ms);
    const std::size_t now = server.stats().body_bytes;
    still = now == last ? still + 1 : 0;
    last = now;
  }
}

// A crowd of strangers' bodies holds only what has come of them, each address within its
// share, and room is kept for a small sign-in: whatever the crowd (heads announcing the largest
// sign-in's body from every connection of 17 addresses; 2,000 bodies sent all but their last
// byte from 40 addresses), a right sign-in from another address is let in and a signed-in
// user's action answered, while the bodies held stay within their budget and are given back
// as their connections end. A body larger than a sign-in needs is refused before it is read.
TEST_F(WebServerTest, NoCrowdOfStrangersBodiesKeepsARightSignInOut) {
  config.max_stranger_body_bytes_held = 64 * config.max_sign_in_bytes;
  start();
  {
    RawConnection large(server->port(), "127.0.0.2");
    ASSERT_TRUE(large.send("POST /api/login HTTP/1.1\r\nHost: " + host() +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(config.max_sign_in_bytes + 1) + "\r\n\r\n"));
    EXPECT_EQ(statusOf(large.answer(5000ms)), 413) << "a sign-in larger than a sign-in needs";
  }
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  const std::string head = "POST /api/login HTTP/1.1\r\nHost: " + host() +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(config.max_sign_in_bytes) + "\r\n\r\n";
  struct Crowd {
    const char* what;
    int addresses, each;
    std::size_t body;  // bytes of it sent
  };
  int round = 0;
  for (const Crowd& crowd : {Crowd{"heads alone", 17, 64, 0},
                             Crowd{"bodies but their last byte", 40, 50, config.max_sign_in_bytes - 1}}) {
    ++round;
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int a = 1; a <= crowd.addresses; ++a) {
      const std::string from = "127.0." + std::to_string(10 + round) + "." + std::to_string(a);
      for (int i = 0; i < crowd.each; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port(), from.c_str()));
        ASSERT_TRUE(held.back()->connected && held.back()->send(head + std::string(crowd.body, ' '))) << crowd.what;
      }
    }
    settle(*server);
    EXPECT_LE(server->stats().stranger_body_bytes, config.max_stranger_body_bytes_held) << crowd.what;
    const std::string answer = rawLogin(("127.0.9." + std::to_string(round)).c_str(), "bob", "builder");
    EXPECT_EQ(statusOf(answer), 200) << crowd.what << ": " << answer;
    auto r = alice->act(json{{"pad", std::string(100000, 'p')}});
    ASSERT_TRUE(r) << crowd.what;
    EXPECT_EQ(r->status, 202) << crowd.what;
    EXPECT_LE(server->stats().stranger_body_bytes, config.max_stranger_body_bytes_held) << crowd.what;
    EXPECT_LE(server->stats().body_bytes, config.max_body_bytes_held) << crowd.what;
  }
  EXPECT_TRUE(eventually([&] { return server->stats().body_bytes == 0; })) << server->stats().body_bytes;
}

// A signed-in session's bodies draw on a share of the budget of its own, and of its user's: a
// session sending 1 MiB actions slowly from every connection of two addresses holds its share
// and is told to wait (503) past it, and another session of the same user holds only what is
// left of the user's share, while another user's action and a sign-in are answered.
TEST_F(WebServerTest, OneSessionsSlowBodiesSlowOnlyItself) {
  config.max_body_bytes_held = std::size_t{16} << 20;
  config.max_stranger_body_bytes_held = std::size_t{4} << 20;
  config.max_user_body_bytes_held = std::size_t{6} << 20;
  start();
  auto alice = signedIn("alice", "wonderland");
  ASSERT_EQ(alice->next()["hello"], "alice");
  auto bob = signedIn("bob", "builder");
  ASSERT_EQ(bob->next()["hello"], "bob");
  auto bobs_other = signedIn("bob", "builder");
  ASSERT_EQ(bobs_other->next()["hello"], "bob");
  const auto head = [&](const Browser& b) {
    return "POST /api/action HTTP/1.1\r\nHost: " + host() + "\r\nCookie: crv_session=" + b.cookie +
           "\r\nX-CSRF-Token: " + b.csrf + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(config.max_request_bytes) + "\r\n\r\n{\"pad\":\"" + std::string(1000, 'p');
  };
  std::vector<std::unique_ptr<RawConnection>> trickling;
  for (const auto& [from, b, count] : {std::tuple{"127.0.3.1", bob.get(), 40}, std::tuple{"127.0.3.2", bob.get(), 40},
                                       std::tuple{"127.0.3.3", bobs_other.get(), 20}})
    for (int i = 0; i < count; ++i) {
      trickling.push_back(std::make_unique<RawConnection>(server->port(), from));
      ASSERT_TRUE(trickling.back()->connected && trickling.back()->send(head(*b)));
    }
  settle(*server);
  EXPECT_EQ(server->stats().body_bytes, config.max_user_body_bytes_held) << "the user's share, of it the session's";
  auto r = alice->act(json{{"n", 1}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 202) << "another user's action";
  const std::string answer = rawLogin("127.0.3.9", "carol", "singer");
  EXPECT_EQ(statusOf(answer), 200) << answer;
  r = bob->act(json{{"n", 2}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503) << "the session's own share is taken";
  EXPECT_EQ(r->get_header_value("Retry-After"), "1");
  EXPECT_LE(server->stats().body_bytes, config.max_body_bytes_held);
  trickling.clear();
  EXPECT_TRUE(eventually([&] { return server->stats().body_bytes == 0; })) << server->stats().body_bytes;
  r = bob->act(json{{"n", 3}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 202) << "room again";
}

// A call larger than a sign-in whose session has ended is told so, as a small one is (the
// page then returns to sign-in), not that it is too large; one with a live session's cookie
// but not its token is refused for that.
TEST_F(WebServerTest, ALargeCallOfAnEndedSessionIsToldTheSessionEnded) {
  start();
  auto bob = signedIn("bob", "builder");
  ASSERT_EQ(bob->next()["hello"], "bob");
  const json large{{"pad", std::string(2 * config.max_sign_in_bytes, 'p')}};
  const std::string csrf = bob->csrf;
  bob->csrf = "not-the-token";
  auto r = bob->act(large);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403) << r->body;
  bob->csrf = csrf;
  ASSERT_EQ(bob->cli.Post("/api/logout", bob->headers(), "{}", "application/json")->status, 200);
  bob->messages(10);
  ASSERT_FALSE(bob->ended.empty());
  r = bob->act(large);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401) << r->body;
}

}  // namespace
}  // namespace crv::web
