#include "platform/web/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace crv::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// What every worker in these tests runs: it greets, echoes each action back as an
// event, ends cleanly on {"quit":true} (and on the server's {"close":true}, as a program
// closes its windows) and dies on {"crash":true}. Carol's worker ignores SIGTERM and the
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

  fs::path root;
  WebConfig config;
  std::unique_ptr<WebServer> server;
  std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  std::atomic<long long> offset{0};
  std::mutex log_mutex;
  std::vector<std::string> log;
};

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
  EXPECT_EQ(server->stats().workers, 0u);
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

  // Guessing from one address at many names slows the address.
  for (const char* user : {"x1", "x2", "x3", "x4", "x5"}) browser()->login(user, "nope");
  EXPECT_EQ(browser()->login("bob", "builder")->status, 429);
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
  config.static_folder = source ? fs::path(source) / "platform/web/static" : fs::path(__FILE__).parent_path().parent_path() / "static";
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

}  // namespace
}  // namespace crv::web
