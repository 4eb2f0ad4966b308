// The customer list as a browser user meets it: a signed-in session of the real `corvane
// serve` over one kept-alive connection -- open the list from the menu, page down, jump
// with the locator -- timed from the request to the reply that shows the new page, next to
// the raw SQL of the same page on the same database.
//
//   web_roundtrip_bench [--benchmark_filter=...]
//   CRV_BENCH_COMPANY         a company folder (corvane init, then make_company) to use as it
//                             is; default: one made here, in a temporary folder, on SQLite
//   CRV_BENCH_PG_COMPANY      a company folder on PostgreSQL (corvane init --db URL, then
//                             make_company); without it PostgreSQL is left out
//   CRV_BENCH_ENGINES         the engines measured ("sqlite", "postgresql" or both; default
//                             both, PostgreSQL where its company is named): without "sqlite"
//                             no SQLite company is made
//   CRV_BENCH_PASSWORD        the password of user ADM in those companies
//   CRV_BENCH_CUSTOMERS       customers of the company made here (default 1000000)
//   CRV_BENCH_CORVANE         the program (default: the one this build made)
//   CRV_BENCH_CORVANE_BEFORE  another build of it (an earlier commit), measured alongside
//   CRV_BENCH_SESSIONS        sessions signing in together in the many-users case (default 50)
//   CRV_BENCH_SESSION_PAGES   page downs each of them makes (default 20)
//   CRV_BENCH_THINK_MS        a user's mean pause between two page downs (default 300)
//   CRV_BENCH_SEARCH_TEXTS    the customer search's texts, by commas (default "oak,steel,maple
//                             roofing")
//   CRV_BENCH_RESTART         in the customer search, a command restarting the database's
//                             server before each sign-in (the program's server restarted too)
//   CRV_BENCH_SHOW_FIRSTS     1: each session's first search's start and time on stderr
//   CRV_BENCH_MENU_MS         in the customer search, the user's pause on the menu after the
//                             sign-in, before the list is opened (default 0: at once)
//   CRV_BENCH_CPU_LOAD        busy threads kept running beside the many-users case, from the
//                             crowd's start to its end ("cores": one a core; default none), as
//                             an office server's other work keeps its cores busy
//   CRV_BENCH_LOAD_BESIDE     1: the busy loops are threads of this process and the server runs
//                             in its session, as in earlier rounds' figures; default: the server
//                             runs in a session of its own (as a service, or a terminal, starts
//                             it) and each busy loop is a program of its own, so neither they nor
//                             this process's fifty browsers take the server's share of the
//                             processor (Linux shares it out between sessions first)
//
// Counters: ours_ms (through the server: each request from sent to its reply read, the
// server's JSON included; this client's own decoding of the replies, which a browser does its
// own way, is client_ms apart), raw_ms (the page's own SQL on a connection of this process
// -- for a locator's jump, what the list must show of it -- plus, for the list's open, page
// down and locator, one bare answer from the session's worker through the same server and
// session (the hop every action pays: request, hand-over to the worker, its answer, reply;
// for a page down, page_ms and trip_ms apart), elsewhere one bare kept-alive HTTP round trip
// on loopback) and ratio: the list's own work beside what any answer of it pays. A page down
// also says the CPU it took in the server process and in the session's worker
// (server_cpu_ms, worker_cpu_ms), and the list's steps give ours_ and raw_median_ms, _p99_ms
// and _max_ms.
// A sign-in (SignIn/...) is timed from the page's load to the menu shown, next to the
// password check alone and a bare round trip (see BM_SignIn); its menu_ms holds what the
// session waits for its worker's search warm-up to stop. SignInBesideGuessers/A/C: a
// browser new to the user signs in while A addresses, C connections each, send her wrong
// passwords as fast as they are answered; next to the same sign-in alone.
// The customer search (Search/.../Go, Tab, Enter) is driven as the browser drives it, from a
// fresh sign-in's first search on (see BM_Search); per text, first_TEXT_ms and ours_TEXT_ms
// (the later searches) beside raw's, and how many searches took over 50 ms (first_over_50ms,
// later_over_50ms of later_searches; later_max_ms). Its raw side on PostgreSQL walks the
// search's blocks by hand as ours does, without the upkeep (the changed rows kept beside the
// blocks) and without the bounds of where the text's rows can stand: where those bounds pay
// (a text whose rows stand together late in the order: "maple roofing") raw is the slower.
// Last measured on PostgreSQL (Search/postgresql/after/Enter, and /Go cold; 1,000,000 customers,
// CRV_BENCH_SEARCH_TEXTS="52437,oak,steel,maple roofing", --benchmark_repetitions=5 or 7: each
// repetition's three sessions take "52437", "oak" and "steel" first, then eight later searches
// each; a shared 8-core machine whose load average stood as given). Warm (the cluster and the
// server kept, each session a fresh sign-in searching at once), 42 first searches in two runs at
// load 31-40 and 9-3: median 8.8 ms, p99 35.5, max 38.4, none over 50 ms ("52437" median 26.0,
// max 38.4; "oak" 7.0, 11.0; "steel" 8.1, 10.9); raw's first on a new connection median 23.4,
// max 56.0, 2 over. Later searches: 336, none over 50 ms, the longest 32.8; per text (means of
// each repetition's, median and range) "52437" 22.0 [17.4-26.8] against raw's 18.5 [15.9-23.1],
// "oak" 4.8 against 3.7, "steel" 5.6 against 3.4, "maple roofing" 9.1 against 402.
// Cold (CRV_BENCH_COLD=1 and CRV_BENCH_RESTART a script that stops the cluster, drops each of its
// data files' pages from the system's file cache with posix_fadvise(POSIX_FADV_DONTNEED), and
// starts it; the sign-in at once after the server's start), 45 first searches in three runs:
// Enter at load 26-14, 3 of 15 over 50 ms ("52437" 424 and 165, "steel" 590); Enter at load
// 13-11, 1 of 15 (69.5); Go at load 3, 1 of 15 (112); together median 17.7 ms, p99 517, max
// 590, 5 of 45 over ("52437" median 38.3, 4 of 15 over; "oak" 6.3, max 24.0, none; "steel"
// 10.4, 1 over). Raw's first after each restart: median 20.8, max 37.9, none over, but it
// runs after ours and reads what ours has just read. The later searches after a cold start: 360,
// none over 50 ms, the longest 31.1. Where a cold first search goes: it runs while the server's
// start still has the cluster reading the customer table, its key and name indexes and the walk
// table (pg_prewarm, 40-680 ms a relation); the page statement's own first execution there
// took 64.8 ms (of the 69.5) and 106.8 (of the 112), all its other statements under 25 ms. The
// page statement for "52437" by hand on a new backend of a cluster just restarted with its
// files dropped from the cache (no server running): 10.5 ms planning, 104.9 execution, 1,739 of
// its 4,664 blocks read from the disk in 76.5 ms, 864 of them (39.7 ms) fetching the 483
// customers the walk's blocks name to show 17; again on that backend 4.4 + 16.6 ms. On a new
// backend with the cache warm 8.5 + 19.9 ms, again 4.1 + 16.1.
// Cold, "52437" every session's first (CRV_BENCH_SEARCH_TEXTS="52437", 15 first searches): at
// once after the sign-in, median 47.0 ms, max 1,145, 6 of 15 over 50 ms (all 7 before the load
// rose from 4 to 8-16 at or under 49.3; the 1,145 ms one's page statement took 1,109 ms and ended
// as the server's pg_prewarm of the customer table did); with CRV_BENCH_MENU_MS=2000 (the
// prewarm over before the list opens) at load 13-20, median 35.6, max 61.4, 3 of 15 over (the
// 61.4 ms one's page statement 56.3 ms, no prewarm running). Raw's first on a new connection
// after each restart, each repetition's mean 30.4-45.7 ms. The cluster of these figures has
// 64 MB of shared buffers (the test cluster's), less than the walk table's 611 MB and the
// customer table's 320 MB.
// The first searches take turns with raw's: every other session's raw first (a new connection)
// runs before the sign-in, the others' after ours; first_p99_ms, first_raw_median_ms,
// first_raw_p99_ms, first_raw_max_ms and first_raw_over_50ms beside ours, and the machine's
// load as the run began and ended (load_before, load_after).
// Last measured on PostgreSQL (Search/postgresql/after/Enter, 1,000,000 customers made afresh
// and analysed, CRV_BENCH_SEARCH_TEXTS="52437,oak,steel,maple roofing"; 64 MB of shared
// buffers against a 611 MB walk table; the machine shared with seven builds, load 14-21) with
// a worker kept ready ahead of the next sign-in, its connection's first search run (planned by
// its backend) while nobody waited, started again a pause after a sign-in takes it. Warm (the
// cluster and the server kept, each session a fresh sign-in searching at once), two runs of 10
// repetitions, 60 first searches: median 36.2 ms, p99 368, max 372, 26 over 50 ms -- every
// "52437" (median 102) and 5 "steel" (median 33.2, max 91.6); "oak" median 22.9, max 61.6.
// Those are the page statement's run, not its planning: the sessions' backends planned nothing,
// and a later "52437" of the same session runs as long (each repetition's mean 55-128 ms,
// against raw's 19-52; "maple roofing" 33-80 against raw's 482-784), 161 of the 480 later
// searches over 50 ms, the longest 243. Raw's first on a new connection, which plans its own
// statements: every one of the 60 over 50 ms, each repetition's median 88-284, max 476.
// Cold (CRV_BENCH_RESTART a script that stops the cluster, drops the system's whole page cache
// and starts it; the server started again, the sign-in at once), 5 repetitions, 15 first
// searches at load 16-17: median 126 ms, p99 and max 1,382, 10 over 50 ms ("52437" 620-1,382,
// "steel" 82-211, "oak" 23-32); raw's first after each restart 122-293, every one over 50 ms;
// the later searches 49 of 120 over 50 ms, the longest 189. The server's read-ahead of the
// search's pages reads 2 MB at a time and waits, before each slice, until no connection of the
// company's servers has run a statement for 50 ms: the cold first search no longer queues
// behind it, and what it costs is its own reads from the disk -- the session signed in at once
// after the start has no ready worker yet (the first is started a second after the start), so
// its backend also plans the page statement from a cold catalog (107-115 ms in the database's
// log), then reads from the disk the blocks and rows "52437" names (raw's hand walk of "maple
// roofing" after the cold start, each repetition's mean 1.29-1.55 s, shows what such reads cost).
// The many-users case (Sessions/...) signs one user in alone, then the others together; each
// opens the customer list and pages through it with pauses. It reports the page downs' p50_ms
// and p99_ms (from the key to the page decoded here, as a user waits for it), apart the page downs
// begun once every sign-in had ended (settled_pages, settled_p99_ms; signins_ms is how long the
// sign-ins took), the first list open of the sessions that started together (open_p50_ms,
// open_max_ms), and the proportional memory (PSS) of the server and its workers: total_mb
// with every session open, and mb_per_session beyond the first. Each user's page down is
// taken in turns, just before or just after, with the raw side's: the same page's SQL on a
// connection of this process and a bare round trip answering as many bytes as a page down's
// answer, on a kept-alive connection of the user's own -- what the machine, busy as it is at
// that moment, makes of a request of that size (raw_p50_ms, raw_p99_ms, raw_settled_p99_ms;
// p99_ratio and settled_ratio set ours against them). ours_ms is the page downs' mean, raw_ms
// the raw side's, ratio the two's. server_cpu_s: the time the server, its helpers and workers
// ran while the crowd worked (threads that ended meanwhile included); server_runq_s: the time
// their threads waited in the kernel's run queue for a core (threads that ended not counted).
// Last measured (Sessions/sqlite, 1,000,000 customers, 50 users, CRV_BENCH_CPU_LOAD=cores, on a
// shared 8-core machine whose load average stood at 4-55 from other programs' work; nine runs
// each, ours before and after taking turns): with the server's threads and workers asking for a
// short turn on a core and an answered action handed to its worker from the connections' loop,
// p99_ratio 0.45-1.06 (median 0.55; 18-96 ms against raw's 30-177 ms), settled_ratio
// 0.56-3.07 (median 0.82, above 1.2 in two runs at load 30-50), p50 2.2-4.4 ms, 7.9-9.2
// switches of the server's threads a page down; before them p99_ratio 0.43-5.6 (median 0.84;
// 15-497 ms), settled_ratio 0.81-10.3 (median 1.19), p50 2.2-5.5 ms, 6.2-6.8 switches (the
// short turns add preemptions; the loop's hand-over takes one wake-up off each page down).
// On PostgreSQL the crowd runs twice: on one server (Sessions/postgresql/...) and split by
// turns between two servers of the one database (Sessions/postgresql_2servers/...), both
// here; the cluster's side is counted too, per page down and the crowd's sign-ins and list
// opens and the raw side's pages (one statement each) in them: db_cpu_ms_per_page (the
// cluster's processor time, ended backends included; db_cpu_s in all), db_xacts_per_page,
// db_hit_per_page and db_read_per_page (blocks found in shared buffers and read), and
// db_rows_per_page (rows returned and fetched); db_sessions_per_user, the connections to the
// database opened while the crowd worked, per user of it.
// Last measured on PostgreSQL (1,000,000 customers, 50 users, CRV_BENCH_CPU_LOAD=cores, a
// machine otherwise idle: load 0.3 before, 4.5 after; three runs each, before and after the two
// changes above taking turns): one server p99_ratio 1.36-1.47 (p99 10.6-12.4 ms against raw's
// 7.7-8.5) after, 1.62-1.92 (12.1-14.5 ms) before; two servers 1.35-1.68 after, 1.32-1.39
// before. A page down costs 3.85 transactions of the cluster (db_xacts_per_page) against
// raw's one statement, each a wake-up of a backend, which the cluster starts with the usual
// turn beside the busy programs: the server's own threads wait 1.0-1.2 ms a page for a core
// (server_runq_ms_per_page), the rest of the tail is the backends' waits, four a page.
// The list through the server with the worker's bare answer as raw's hop (SQLite, a million
// customers, eight repetitions in two runs at the 1-minute load 15-22 from other builds):
// ListPageDown ratio (the means of twenty page downs) 0.54, 0.91, 1.11, 1.18, 1.24, 1.38,
// 1.46, 1.55 (median 1.21); by the median page, ours 0.62-1.21 ms against raw's 0.44-0.87,
// 1.37-1.53x; p99 and max (of twenty pages) ours 2.3-11.7 ms, raw 2.0-16.0. A page down's
// raw side is mostly the hop: trip_ms 0.59-0.75 (1.2-2.0 in the first repetition of a run)
// against page_ms 0.10-0.15; the worker's processor time a page down is 0.55-0.70 ms
// (worker_cpu_ms), the list's page and its answer built there. ListLocator ratio (fifteen
// letters) 0.76, 0.78, 0.90, 0.98, 1.06, 1.20, 1.24, 1.44 (median 1.02); by the median
// letter 0.97-1.29x, ours 0.50-1.72 ms against 0.43-1.37, max ours 0.97-8.2 ms, raw 0.67-5.0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// httplib brings in <arpa/nameser_compat.h>, whose ADD macro would rename the table layer's.
#undef ADD

#include "bench/customer_pages.h"
#include "bench/timing.h"
#include "host/company.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/userfile.h"

extern char** environ;

using namespace crv;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kPgDn = 0x22;
constexpr int kBackspace = 0x08;
constexpr int kNoWindow = 999999;  // no session's window has this id
constexpr int kPages = 20;
constexpr const char* kDefaultPassword = "Bench-Ledger-2026";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string gPassword = kDefaultPassword;

// A program run to its end; its exit status, or -1.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// CRV_BENCH_LOAD_BESIDE=1: the server and the busy threads share this process's session.
bool loadBeside() {
  const char* v = std::getenv("CRV_BENCH_LOAD_BESIDE");
  return v && std::string_view(v) == "1";
}

// `corvane serve DIR --port 0` until destroyed; in a session of its own unless loadBeside().
class Server {
 public:
  Server(const std::string& program, const fs::path& company) {
    int out[2];
    if (::pipe(out)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (!loadBeside()) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> args{program, "serve", company.string(), "--port", "0"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
    std::string text;
    for (auto until = Clock::now() + std::chrono::seconds(60); pid_ > 0 && Clock::now() < until;) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[1024];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      const std::size_t at = text.find("Open http");
      const std::size_t end = at == std::string::npos ? at : text.find(' ', at + 5);
      if (end != std::string::npos) {
        url_ = text.substr(at + 5, end - at - 5);
        break;
      }
    }
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  const std::string& url() const { return url_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

const json* findControl(const json& controls, const std::string& id) {
  if (!controls.is_array()) return nullptr;
  for (const json& c : controls)
    if (c.value("id", "") == id) return &c;
  return nullptr;
}

// What the text names after each of `openers`, up to `close`.
std::vector<std::string> linksOf(const std::string& text, std::initializer_list<std::string_view> openers, char close) {
  std::vector<std::string> out;
  for (std::string_view opener : openers)
    for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at)) {
      at += opener.size();
      const std::size_t end = text.find(close, at);
      if (end == std::string::npos) break;
      out.push_back(text.substr(at, end - at));
    }
  return out;
}

// A signed-in browser: one kept-alive connection, actions and long polls taking turns on it
// (the browser uses two; one keeps what is measured to the requests that make the page).
class Browser {
 public:
  explicit Browser(const std::string& url) : cli_(url.substr(0, url.find('/', url.find("//") + 2))) {
    cli_.set_keep_alive(true);
    cli_.set_tcp_nodelay(true);  // as browsers do
    cli_.set_read_timeout(60, 0);
  }

  bool signIn(const std::string& user) {
    // Sign-ins checked at once are few; the others are asked to come back, and do so when the
    // answer says (Retry-After), as a user told "try again in a moment" would: not at once
    // and over again, which would load the server with sign-ins no user makes.
    auto signIn = [&] {
      return cli_.Post("/api/login", headers(false), json{{"user", user}, {"password", gPassword}}.dump(),
                       "application/json");
    };
    auto r = signIn();
    // A refused sign-in closes its connection; the next one opens another.
    for (auto end = Clock::now() + std::chrono::seconds(120); (!r || r->status == 429) && Clock::now() < end; r = signIn()) {
      const int after = r ? std::atoi(r->get_header_value("Retry-After").c_str()) : 0;
      ++told_to_wait_;
      std::this_thread::sleep_for(after > 0 ? std::chrono::milliseconds(1000 * after) : std::chrono::milliseconds(20));
    }
    status_ = r ? r->status : -1;
    if (!r || r->status != 200) return false;
    const std::string set = r->get_header_value("Set-Cookie");
    const std::string name = "crv_session=";
    if (set.rfind(name, 0) != 0) return false;
    cookie_ = set.substr(name.size(), set.find(';') - name.size());
    csrf_ = json::parse(r->body)["csrf"];
    return true;
  }
  bool login(const std::string& user = "ADM") { return signIn(user) && awaitMenu(); }
  // After the sign-in's answer: the events until the menu's window comes.
  bool awaitMenu() {
    auto menu = until([](const json& m) { return m.value("type", "") == "open"; });
    if (!menu) return false;
    menu_ = (*menu)["window"].get<int>();
    return true;
  }
  // The front end as a browser loads it before anyone signs in: the page, what it links
  // (styles, scripts, icon) and every module the scripts import, then the question whether
  // a session is already open. False when any of them is missing.
  bool loadPage() {
    std::vector<std::string> todo{"/"}, seen{"/"};
    while (!todo.empty()) {
      const std::string path = todo.front();
      todo.erase(todo.begin());
      auto r = cli_.Get(path);
      if (!r || r->status != 200) return false;
      const bool html = path == "/";
      if (!html && !path.ends_with(".js")) continue;
      for (const std::string& ref : html ? linksOf(r->body, {"href=\"", "src=\""}, '"')
                                         : linksOf(r->body, {"from './", "import './", "import('./"}, '\'')) {
        const std::string next = "/" + ref;
        if (ref.empty() || ref.find(':') != std::string::npos) continue;  // another site's, or a data address
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
        seen.push_back(next);
        todo.push_back(next);
      }
    }
    auto r = cli_.Get("/api/session");
    return r && (r->status == 401 || r->status == 200);
  }
  void logout() { cli_.Post("/api/logout", headers(), "{}", "application/json"); }

  // Sends an action as the page does: numbered, with the events it has. A server that
  // answers with the action's outcome hands its messages back here (taken as a poll's);
  // one that answers 202 leaves them to the poll.
  bool act(const json& a) {
    json numbered = a;
    numbered["seq"] = ++actionSeq_;
    ++requests_;
    const std::string body = numbered.dump();
    const auto sent = Clock::now();
    auto r = cli_.Post("/api/action?after=" + std::to_string(seq_), headers(), body, "application/json");
    httpMs_ += ms(Clock::now() - sent);
    if (!r) return false;
    answerBytes_ = r->body.size();
    answered_ = r->status == 200;
    if (answered_) {
      json body = json::parse(r->body);
      take(body, [](const json&) { return false; });
    }
    return r->status == 200 || r->status == 202;
  }

  // Polls until a message satisfies `done`; nullopt when the session ended or time ran out.
  // A message the last action's answer brought counts first.
  template <class F>
  std::optional<json> until(F&& done) {
    for (json& m : answer_)
      if (done(m)) {
        json hit = std::move(m);
        answer_.clear();
        return hit;
      }
    answer_.clear();
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
      ++requests_;
      const auto sent = Clock::now();
      auto r = cli_.Get("/api/events?after=" + std::to_string(seq_), headers());
      httpMs_ += ms(Clock::now() - sent);
      if (!r || r->status != 200) return std::nullopt;
      json body = json::parse(r->body);
      if (auto hit = take(body, done)) return hit;
      if (body.contains("ended")) return std::nullopt;
    }
    return std::nullopt;
  }


  // A bare answer from the session's worker, the hop every action pays behind the server: a
  // numbered key for a window the session has not got goes through the server to the worker,
  // which answers that it is done with it, and nothing else. What it brings is taken as a
  // poll's, so no message of the list's is lost to the next step.
  bool bare() {
    const json a = {{"window", kNoWindow}, {"action", "key"}, {"control", browseFeq_}, {"key", kPgDn},
                    {"seq", ++actionSeq_}};
    auto r = cli_.Post("/api/action?after=" + std::to_string(seq_), headers(), a.dump(), "application/json");
    if (!r || r->status != 200) return false;
    json body = json::parse(r->body);
    answered_ = false;
    take(body, [](const json&) { return false; });
    return true;
  }

  // Opens the customer list; false when it did not show a page.
  bool openList() {
    list_ = -1;
    if (!act({{"window", menu_}, {"action", "press"}, {"control", "?Open:BrowseARCust"}})) return false;
    return waitReady();
  }
  bool closeList() {
    if (list_ < 0) return true;
    const int w = list_;
    if (!act({{"window", w}, {"action", "press"}, {"control", "?Close"}})) return false;
    list_ = -1;
    return until([w](const json& m) { return m.value("type", "") == "close" && m.value("window", -1) == w; })
        .has_value();
  }
  bool key(int code) {
    return act({{"window", list_}, {"action", "key"}, {"control", browseFeq_}, {"key", code}}) && waitReady();
  }

  // Opens the customer search from the open list (its "..." button); false when the search
  // window did not come ready.
  bool openSearch() {
    search_ = -1;
    if (!act({{"window", list_}, {"action", "press"}, {"control", "?Search"}})) return false;
    return until([this](const json& m) {
             const std::string type = m.value("type", "");
             return (type == "update" || type == "open") && search_ >= 0 && m.value("window", -1) == search_ &&
                    m.value("ready", false);
           })
        .has_value();
  }
  bool closeSearch() {
    if (search_ < 0) return true;
    const int w = search_;
    search_ = -1;
    if (!act({{"window", w}, {"action", "press"}, {"control", "?Cancel"}})) return false;
    return until([w](const json& m) { return m.value("type", "") == "close" && m.value("window", -1) == w; })
        .has_value();
  }
  // How the user ends typing the search text: a click on Go (the text goes first, then the
  // press, as the browser sends them), Tab or Enter (the text goes with the key).
  enum class Way { Go, Tab, Enter };
  // A search as the browser sends it, until the window shows its outcome and waits again.
  bool search(Way way, const std::string& text) {
    const int key = way == Way::Tab ? 0x09 : way == Way::Enter ? 0x0D : 0;
    if (!act({{"window", search_}, {"action", "type"}, {"control", searchText_}, {"text", text}, {"key", key}}))
      return false;
    if (way == Way::Go && !act({{"window", search_}, {"action", "press"}, {"control", searchGo_}})) return false;
    const long long last = actionSeq_;
    return until([this, last](const json& m) {
             return m.value("type", "") == "update" && m.value("window", -1) == search_ && m.value("ready", false) &&
                    m.value("done", 0LL) >= last;
           })
        .has_value();
  }
  const json& searchRows() const { return searchRows_; }

  // Runs a step of the user's (an action and the polls until the window shows it) and times
  // the server apart -- each request from sent to its reply read -- from this client's own
  // decoding of the replies, which a browser does its own way.
  template <class F>
  bool timed(F&& step, double& server, double& client) {
    const double before = httpMs_;
    const auto t0 = Clock::now();
    const bool ok = step();
    const double all = ms(Clock::now() - t0);
    server = httpMs_ - before;
    client = all - server;
    return ok;
  }

  // The list's rows as last shown.
  const json& rows() const { return rows_; }
  int pageRows() const { return pageRows_; }
  int status() const { return status_; }  // of the last sign-in
  int toldToWait() const { return told_to_wait_; }  // answers "come back later" its sign-ins got
  long long requests() const { return requests_; }  // actions sent and polls made
  std::size_t answerBytes() const { return answerBytes_; }  // of the last action's answer

 private:
  httplib::Headers headers(bool token = true) const {
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", "crv_session=" + cookie_);
    if (token && !csrf_.empty()) h.emplace("X-CSRF-Token", csrf_);
    return h;
  }
  // The messages of a poll's or an action's answer that are new here, in order; the first
  // that satisfies `done` is answered (an action's are all kept for until()).
  template <class F>
  std::optional<json> take(json& body, F&& done) {
    json& messages = body["messages"];
    const std::uint64_t last = body["seq"];
    const std::uint64_t first = last + 1 - messages.size();
    std::optional<json> hit;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (first + i <= seq_) continue;
      json& m = messages[i];
      notice(m);
      if (answered_) answer_.push_back(m);
      if (!hit && done(m)) hit = std::move(m);
    }
    answered_ = false;
    seq_ = std::max(seq_, last);
    return hit;
  }

  void notice(const json& m) {
    const std::string type = m.value("type", "");
    const json* controls = nullptr;
    if (type == "open" && m.contains("form")) {
      controls = &m["form"]["controls"];
      if (const json* b = findControl(*controls, "?Browse:1")) {
        list_ = m["window"].get<int>();
        browseFeq_ = (*b)["feq"].get<int>();
      }
      const json* text = findControl(*controls, "?SearchText");
      const json* go = findControl(*controls, "?Go");
      if (text && go) {
        search_ = m["window"].get<int>();
        searchText_ = (*text)["feq"].get<int>();
        searchGo_ = (*go)["feq"].get<int>();
      }
    } else if (type == "update" && search_ >= 0 && m.value("window", -1) == search_ && m.contains("changes") &&
               m["changes"].contains("controls")) {
      if (const json* l = findControl(m["changes"]["controls"], "?List"); l && l->contains("list"))
        searchRows_ = (*l)["list"]["rows"];
      return;
    } else if (type == "update" && m.value("window", -1) == list_ && m.contains("changes")) {
      controls = m["changes"].contains("controls") ? &m["changes"]["controls"] : nullptr;
    }
    if (!controls || list_ != m.value("window", -1)) return;
    if (const json* b = findControl(*controls, "?Browse:1"); b && b->contains("list")) {
      rows_ = (*b)["list"]["rows"];
      pageRows_ = (*b)["list"].value("visibleRows", 0);
    }
  }
  bool waitReady() {
    return until([this](const json& m) {
             const std::string type = m.value("type", "");
             return (type == "update" || type == "open") && list_ >= 0 && m.value("window", -1) == list_ &&
                    m.value("ready", false);
           })
        .has_value();
  }

  httplib::Client cli_;
  std::string cookie_, csrf_;
  std::uint64_t seq_ = 0;
  long long actionSeq_ = 0;
  bool answered_ = false;
  std::vector<json> answer_;  // what the last action's answer brought, not yet looked at
  int menu_ = -1, list_ = -1, browseFeq_ = 0, pageRows_ = 0, status_ = 0, told_to_wait_ = 0;
  int search_ = -1, searchText_ = 0, searchGo_ = 0;
  json searchRows_ = json::array();
  long long requests_ = 0;
  double httpMs_ = 0;  // spent in requests, from each sent to its reply read
  std::size_t answerBytes_ = 0;
  json rows_ = json::array();
};

// A bare HTTP round trip on loopback: a server of this process that answers a small POST
// with a small JSON body (or one of `replyBytes`, a page's answer), over one kept-alive
// connection, set up as the program's is (no Nagle delay). What any page down through a server
// must pay besides its query. Other clients may keep connections of their own to it (client()),
// each served by a thread of its own, as the program serves each browser's request.
class BareRoundTrip {
 public:
  static constexpr const char* kAction = R"({"window":2,"action":"key","control":3,"key":34,"seq":1})";
  explicit BareRoundTrip(std::size_t replyBytes = 0) {
    if (replyBytes > 40) reply_ = "{\"seq\":1,\"messages\":[\"" + std::string(replyBytes - 30, 'x') + "\"]}";
    server_.new_task_queue = [] { return new httplib::ThreadPool(80); };
    server_.set_tcp_nodelay(true);
    server_.Post("/ping", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(reply_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    once();  // the connection is made before anything is timed
  }
  ~BareRoundTrip() {
    client_.reset();
    server_.stop();
    thread_.join();
  }
  BareRoundTrip(const BareRoundTrip&) = delete;
  BareRoundTrip& operator=(const BareRoundTrip&) = delete;
  bool once() {
    auto r = client_->Post("/ping", kAction, "application/json");
    return r && r->status == 200;
  }
  // A kept-alive connection of the caller's own, its first round trip made.
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    c->Post("/ping", kAction, "application/json");
    return c;
  }

 private:
  std::string reply_ = "{\"seq\":1,\"messages\":[]}";
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// The raw SQL of the same pages, on a connection of this process.
class RawList {
 public:
  explicit RawList(const std::string& url) {
    db::Error e;
    conn_ = db::Connection::open(url, &e);
    if (!conn_) {
      std::fprintf(stderr, "raw: %s\n", e.text.c_str());
      std::exit(1);
    }
    pages_ = std::make_unique<bench::CustomerPages>(*conn_);
  }
  db::Connection& conn() { return *conn_; }
  bench::CustomerPages& pages() { return *pages_; }

 private:
  std::unique_ptr<db::Connection> conn_;
  std::unique_ptr<bench::CustomerPages> pages_;
};

// ---- targets: a program on a company --------------------------------------------------------

struct Target {
  std::string program;
  fs::path company;
  std::string database;
  // Servers of the company's database: 2 for a firm that has outgrown one machine (two
  // `corvane serve` on one PostgreSQL database, the crowd's users shared out between them).
  int servers = 1;
  std::unique_ptr<Server> server;
  std::unique_ptr<Server> other;  // the second server, where there are two
  std::unique_ptr<Browser> browser;
  std::unique_ptr<RawList> raw;
  bool failed = false;

  // The signed-in session, started on first use.
  Browser* session() {
    if (failed) return nullptr;
    if (!browser) {
      server = std::make_unique<Server>(program, company);
      if (servers > 1) other = std::make_unique<Server>(program, company);
      if (server->url().empty() || (other && other->url().empty())) {
        failed = true;
        return nullptr;
      }
      browser = std::make_unique<Browser>(server->url());
      raw = std::make_unique<RawList>(database);
      if (!browser->login()) {
        failed = true;
        return nullptr;
      }
    }
    return browser.get();
  }
  void stop() {
    if (browser) browser->logout();
    browser.reset();
    server.reset();
    other.reset();
    raw.reset();
  }
  // The servers' processes, the first first.
  std::vector<pid_t> pids() const {
    std::vector<pid_t> out{server->pid()};
    if (other) out.push_back(other->pid());
    return out;
  }
  // The server user `i` (1, 2, ...) of the crowd signs in to: by turns where there are two.
  const std::string& urlOf(int i) const { return other && i % 2 == 0 ? other->url() : server->url(); }
};

std::vector<std::unique_ptr<Target>> gTargets;

// One server at a time: the others' sessions end, so they neither hold connections nor
// take the machine's time.
Browser* only(Target* t) {
  for (auto& other : gTargets)
    if (other.get() != t) other->stop();
  return t->session();
}

// A process and every process under it, the process first.
std::vector<pid_t> processTree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string stat;
    std::getline(f, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2)
      children[parent].push_back(std::stoi(name));
  }
  std::vector<pid_t> out, todo{root};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    out.push_back(p);
    for (pid_t c : children[p]) todo.push_back(c);
  }
  return out;
}

// The CPU time, in ms, the threads of a process have had so far (threads that ended are not
// counted, so take both readings while the threads measured live).
double processCpuMs(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(t.path() / "schedstat");
    double onCpu = 0;
    if (f >> onCpu) ns += onCpu;
  }
  return ns / 1e6;
}

// The time the processes under `root` (and it) have spent on a core, in ms, so far, threads
// that ended included (a password check's, say); and the time their threads waited for one
// (the kernel's run queue), threads that ended not counted.
struct CoreTime {
  double onCpu = 0, waiting = 0;
};
CoreTime treeCoreTime(pid_t root) {
  CoreTime out;
  const double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::error_code ec;
  for (pid_t p : processTree(root)) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string text;
    std::getline(stat, text);
    if (const std::size_t close = text.rfind(')'); close != std::string::npos) {
      // After the name: state, then fields 4 to 13, then the user and system time in ticks.
      std::istringstream rest(text.substr(close + 2));
      std::string field;
      for (int i = 3; i <= 13 && rest >> field; ++i) {
      }
      double user = 0, system = 0;
      if (rest >> user >> system) out.onCpu += (user + system) * tick;
    }
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
      std::ifstream f(t.path() / "schedstat");
      double onCpu = 0, waiting = 0;
      if (f >> onCpu >> waiting) out.waiting += waiting / 1e6;
    }
  }
  return out;
}

// Where the server's side spends CPU: the server process itself, and the processes under it
// (the launcher, idle, and the session's worker).
struct ServerCpu {
  double server = 0, workers = 0;
};
ServerCpu serverCpu(pid_t server) {
  ServerCpu out;
  for (pid_t p : processTree(server)) (p == server ? out.server : out.workers) += processCpuMs(p);
  return out;
}

void report(benchmark::State& state, double ours, double raw, int n, double client = -1) {
  if (client >= 0) state.counters["client_ms"] = client / n;
  state.counters["ours_ms"] = ours / n;
  state.counters["raw_ms"] = raw / n;
  state.counters["ratio"] = raw > 0 ? ours / raw : 0;
}

// The server's connections to the company's database, seen from the raw connection.
void reportConnections(benchmark::State& state, Target& t) {
  if (t.raw->conn().engine() != db::Engine::PostgreSQL) return;
  auto n = t.raw->conn().queryInt(
      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
  if (n) state.counters["db_connections"] = static_cast<double>(*n);
}

void BM_ListOpen(benchmark::State& state, Target* t) {
  Browser* b = only(t);
  if (!b || !b->openList() || !b->closeList()) {  // the first open warms both sides
    state.SkipWithError("the list did not open");
    return;
  }
  double ours = 0, raw = 0, client = 0;
  int n = 0;
  for (auto _ : state) {
    const bool rawFirst = n % 2 == 1;
    auto timeRaw = [&] {
      const auto t0 = Clock::now();
      if (t->raw->pages().first(b->pageRows() > 0 ? b->pageRows() : 20) <= 0) state.SkipWithError("raw: no rows");
      if (!b->bare()) state.SkipWithError("the worker's bare answer failed");
      raw += ms(Clock::now() - t0);
    };
    if (rawFirst) timeRaw();
    double mine = 0, decoding = 0;
    const bool opened = b->timed([&] { return b->openList(); }, mine, decoding);
    client += decoding;
    if (!rawFirst) timeRaw();
    if (!opened || b->rows().empty()) {
      state.SkipWithError("the list did not open with rows");
      break;
    }
    ours += mine;
    state.SetIterationTime(mine / 1000);
    ++n;
    if (n == 1) reportConnections(state, *t);
    if (!b->closeList()) {
      state.SkipWithError("the list did not close");
      break;
    }
  }
  if (n) report(state, ours, raw, n, client);
}

// A page down through the server (one request: the action's answer brings the page) next to
// what it cannot do without: the page's raw SQL and one bare answer from the session's worker
// through the server (Browser::bare: the request, the server's hand-over to the worker and
// back, nothing of the list's). raw_ms is their sum (page_ms and trip_ms apart); ratio is
// ours over it, the list's own work.
// server_cpu_ms and worker_cpu_ms: the CPU a page down takes in the server process and in
// the session's worker (its window thread, reading the channel, building and sending the page).
void BM_ListPageDown(benchmark::State& state, Target* t) {
  Browser* b = only(t);
  double ours = 0, raw = 0, page = 0, trips = 0, serverMs = 0, workerMs = 0, client = 0;
  std::vector<double> oursSteps, rawSteps;
  int n = 0;
  for (auto _ : state) {
    if (!b || !b->openList()) {
      state.SkipWithError("the list did not open");
      break;
    }
    const int rows = b->pageRows() > 0 ? b->pageRows() : 20;
    t->raw->pages().first(rows);
    const ServerCpu cpu0 = serverCpu(t->server->pid());
    double mine = 0;
    for (int p = 0; p < kPages; ++p) {
      const bool rawFirst = (n + p) % 2 == 1;
      auto timeRaw = [&] {
        auto t0 = Clock::now();
        t->raw->pages().next(rows);
        const double q = ms(Clock::now() - t0);
        t0 = Clock::now();
        if (!b->bare()) state.SkipWithError("the worker's bare answer failed");
        const double r = ms(Clock::now() - t0);
        page += q;
        trips += r;
        raw += q + r;
        rawSteps.push_back(q + r);
      };
      if (rawFirst) timeRaw();
      const json before = b->rows().empty() ? json() : b->rows()[0];
      double one = 0, decoding = 0;
      const bool moved = b->timed([&] { return b->key(kPgDn); }, one, decoding);
      client += decoding;
      if (!rawFirst) timeRaw();
      if (!moved || b->rows().empty() || b->rows()[0] == before) {
        state.SkipWithError("paging did not move the list");
        break;
      }
      mine += one;
      oursSteps.push_back(one);
    }
    const ServerCpu cpu1 = serverCpu(t->server->pid());
    serverMs += cpu1.server - cpu0.server;
    workerMs += cpu1.workers - cpu0.workers;
    ours += mine;
    n += kPages;
    state.SetIterationTime(mine / 1000);
    b->closeList();
  }
  if (n) {
    report(state, ours, raw, n, client);
    state.counters["page_ms"] = page / n;
    state.counters["trip_ms"] = trips / n;
    state.counters["server_cpu_ms"] = serverMs / n;
    state.counters["worker_cpu_ms"] = workerMs / n;
    bench::reportTails(state, "ours", oursSteps);
    bench::reportTails(state, "raw", rawSteps);
  }
}

// Typing a name into the list's locator, a letter at a time; every fifth letter the
// locator is emptied again (not timed).
void BM_ListLocator(benchmark::State& state, Target* t) {
  Browser* b = only(t);
  if (!b || !b->openList()) {
    state.SkipWithError("the list did not open");
    return;
  }
  const int rows = b->pageRows() > 0 ? b->pageRows() : 20;
  const std::string name = "MAPLE";
  double ours = 0, raw = 0, client = 0;
  std::vector<double> oursSteps, rawSteps;
  int n = 0;
  for (auto _ : state) {
    const std::size_t at = static_cast<std::size_t>(n) % name.size();
    if (at == 0 && n > 0) {
      for (std::size_t i = 0; i < name.size(); ++i) b->key(kBackspace);
    }
    const bool rawFirst = n % 2 == 1;
    auto timeRaw = [&] {
      const auto t0 = Clock::now();
      t->raw->pages().locate(name.substr(0, at + 1), rows);
      if (!b->bare()) state.SkipWithError("the worker's bare answer failed");
      rawSteps.push_back(ms(Clock::now() - t0));
      raw += rawSteps.back();
    };
    if (rawFirst) timeRaw();
    double mine = 0, decoding = 0;
    const bool moved = b->timed([&] { return b->key(name[at]); }, mine, decoding);
    client += decoding;
    if (!rawFirst) timeRaw();
    if (!moved) {
      state.SkipWithError("the locator did not answer");
      break;
    }
    ours += mine;
    oursSteps.push_back(mine);
    state.SetIterationTime(mine / 1000);
    ++n;
  }
  b->closeList();
  if (n) report(state, ours, raw, n, client);
  bench::reportTails(state, "ours", oursSteps);
  bench::reportTails(state, "raw", rawSteps);
}

std::string envText(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::string sessionUser(int i) { return (i < 10 ? "S0" : "S") + std::to_string(i % 100); }

// ---- signing in -----------------------------------------------------------------------------

// A user signing in, from the page's load to the menu shown: a fresh browser loads the front
// end (page_ms), signs in (login_ms: the password check and the session's start) and waits
// for the menu (menu_ms: the worker's start and the menu's first paint), then signs out
// (not timed). raw_ms: what a sign-in cannot do without, the password check alone in this
// process (check_ms) and one bare round trip (trip_ms); the check is deliberately slow, the
// rest should not wait on it.
void BM_SignIn(benchmark::State& state, Target* t) {
  if (!only(t)) {
    state.SkipWithError("the server did not start");
    return;
  }
  const std::string hash = crypto::hashPassword(gPassword);
  BareRoundTrip trip;
  double ours = 0, raw = 0, page = 0, login = 0, menu = 0, checks = 0, trips = 0;
  int n = 0;
  for (auto _ : state) {
    const bool rawFirst = n % 2 == 1;
    auto timeRaw = [&] {
      auto t0 = Clock::now();
      if (!crypto::verifyPassword(hash, gPassword)) state.SkipWithError("raw: the password was not taken");
      const double c = ms(Clock::now() - t0);
      t0 = Clock::now();
      if (!trip.once()) state.SkipWithError("the bare round trip failed");
      const double r = ms(Clock::now() - t0);
      checks += c;
      trips += r;
      raw += c + r;
    };
    if (rawFirst) timeRaw();
    Browser b(t->server->url());
    const auto t0 = Clock::now();
    const bool loaded = b.loadPage();
    const auto t1 = Clock::now();
    const bool signedIn = loaded && b.signIn(sessionUser(1));
    const auto t2 = Clock::now();
    const bool shown = signedIn && b.awaitMenu();
    const auto t3 = Clock::now();
    if (!rawFirst) timeRaw();
    if (!shown) {
      state.SkipWithError(!loaded ? "the page did not load" : !signedIn ? "the sign-in was refused" : "no menu came");
      break;
    }
    const double mine = ms(t3 - t0);
    page += ms(t1 - t0);
    login += ms(t2 - t1);
    menu += ms(t3 - t2);
    ours += mine;
    state.SetIterationTime(mine / 1000);
    ++n;
    b.logout();
    b.until([](const json&) { return false; });  // until the session has ended
  }
  if (n) {
    report(state, ours, raw, n);
    state.counters["page_ms"] = page / n;
    state.counters["login_ms"] = login / n;
    state.counters["menu_ms"] = menu / n;
    state.counters["check_ms"] = checks / n;
    state.counters["trip_ms"] = trips / n;
  }
}

// ---- the customer search window ------------------------------------------------------------

// The customer search as the user meets it through the server: a fresh sign-in, the list
// opened, the search window opened from it, then texts searched as the browser sends them --
// the text, then a click on Go; the text with Tab; with Enter -- each timed from the first
// request to the window shown waiting again with the outcome. The session's first search is
// apart (first_ms, first_ratio: the first search after the sign-in, its connection as the
// session's worker left it), the later ones are ours_ms. raw_ms: the page by hand over the
// text index on a connection of this process, plus one bare round trip (two for Go, which
// the browser sends as two requests). The first search's raw side (first_raw_ms) runs on a
// connection in the state the session's own should be in at its first search: opened before
// the sign-in, as the session's worker opens its own, and on SQLite its pages of the name
// order and of the customers read ahead (untimed), as the session's warm-up reads them; so a
// first search that pays for pages the warm-up left unread shows in first_ratio.
// Each sign-in's first search is of another text in turn (first_<text>_ms beside first_ms, and
// its raw side first_raw_<text>_ms). CRV_BENCH_COLD=1: a cold start, the database file's pages
// dropped from the system's file cache before each sign-in (those the server's processes
// hold mapped stay), so the first search and its raw side read them from the disk.
// CRV_BENCH_RESTART: a command that restarts the database's server (PostgreSQL's cluster), run
// before each sign-in with the program's server stopped, which then starts again: each
// first search is the first after both restarted, its raw side on a connection opened after.
// CRV_BENCH_MENU_MS: the user's pause on the menu before opening the list (a person's pace
// leaves the warm-up quiet spells to read on in; the default, none, leaves it none).
// SQLite: every page of the customer table and of its name order's index read once on `c`,
// as the session's warm-up reads them on its connection; PostgreSQL: nothing (its warm-up
// reads no pages). False where a read failed.
bool readAhead(db::Connection& c) {
  if (c.engine() != db::Engine::SQLite) return true;
  std::string index;
  {
    db::Statement st = c.prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'ARCUST' AND sql LIKE "
        "'%(\"crv_ci_CustomerName\"%'");
    if (!st) return false;
    if (st.step() == db::Step::Row) index = std::string(st.text(0));
  }
  if (!index.empty() && !c.queryInt("SELECT count(*) FROM \"ARCUST\" INDEXED BY " + c.dialect().quote(index)))
    return false;
  return c.queryInt("SELECT count(*) FROM \"ARCUST\" WHERE \"crv_rowid\" >= 0").has_value();
}

// The database file's pages (and its log's) dropped from the system's file cache.
void dropFileCache(const std::string& database) {
  if (database.rfind("sqlite:", 0) != 0) return;
  std::string file = database.substr(7);
  file = file.substr(0, file.find('?'));
  for (const std::string& f : {file, file + "-wal"}) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

double percentile(std::vector<double> v, double p);

void BM_Search(benchmark::State& state, Target* t, Browser::Way way) {
  if (!only(t)) {
    state.SkipWithError("the server did not start");
    return;
  }
  std::vector<std::string> texts;
  {
    std::istringstream list(envText("CRV_BENCH_SEARCH_TEXTS", "oak,steel,maple roofing"));
    for (std::string text; std::getline(list, text, ',');)
      if (!text.empty()) texts.push_back(text);
  }
  BareRoundTrip trip;
  constexpr int kRows = 20;
  const int trips = way == Browser::Way::Go ? 2 : 1;
  double ours = 0, raw = 0, first = 0, firstRaw = 0;
  int n = 0, firsts = 0;
  const int menuMs = envInt("CRV_BENCH_MENU_MS", 0);
  const bool cold = envInt("CRV_BENCH_COLD", 0) != 0;
  std::map<std::string, std::pair<double, double>> firstOf;  // text: ours, raw
  std::map<std::string, int> firstsOf;
  std::map<std::string, std::pair<double, double>> laterOf;  // the same for the later searches
  std::map<std::string, int> latersOf;
  int firstOver50 = 0, over50 = 0;
  double slowest = 0;
  std::vector<double> firstTimes;  // each session's first search
  std::vector<double> rawFirstTimes;  // raw's first on a new connection
  int iteration = 0;
  const std::string restart = envText("CRV_BENCH_RESTART", "");
  double loadBefore = 0, loadAfter = 0;
  ::getloadavg(&loadBefore, 1);
  for (auto _ : state) {
    if (cold) dropFileCache(t->database);
    if (!restart.empty()) {
      // The database restarted, then the server started on it: the search's first page after
      // both, its statements planned and its pages read from a cold cluster.
      t->stop();
      if (std::system(restart.c_str()) != 0) {
        state.SkipWithError("the database did not restart");
        break;
      }
      if (!only(t)) {
        state.SkipWithError("the server did not start again");
        break;
      }
    }
    RawList fresh(t->database);
    if (!readAhead(fresh.conn())) state.SkipWithError("raw: the pages could not be read ahead");
    // The first searches take turns: every other session's raw first goes before the sign-in
    // (so it reads what is cold first), the others' after ours.
    const bool rawFirstOfAll = iteration % 2 == 1;
    double rawFirstMs = 0;
    const std::string& firstText = texts[static_cast<std::size_t>(iteration) % texts.size()];
    if (rawFirstOfAll) {
      const auto t0 = Clock::now();
      if (fresh.pages().search(firstText, kRows) <= 0) state.SkipWithError(("raw: nothing holds " + firstText).c_str());
      for (int k = 0; k < trips; ++k)
        if (!trip.once()) state.SkipWithError("the bare round trip failed");
      rawFirstMs = ms(Clock::now() - t0);
    }
    Browser b(t->server->url());
    if (!b.login(sessionUser(1))) {
      state.SkipWithError("the sign-in failed");
      break;
    }
    if (menuMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(menuMs));
    if (!b.openList() || !b.openSearch()) {
      state.SkipWithError("the search window did not open");
      break;
    }
    for (std::size_t i = 0; i <= texts.size() * 2; ++i) {
      const std::string& text = texts[(i + static_cast<std::size_t>(iteration)) % texts.size()];
      const bool rawFirst = (n + i) % 2 == 1;
      double r = 0;
      auto timeRaw = [&] {
        if (i == 0 && rawFirstOfAll) {
          r = rawFirstMs;
          return;
        }
        const auto t0 = Clock::now();
        RawList& on = i == 0 ? fresh : *t->raw;
        if (on.pages().search(text, kRows) <= 0) state.SkipWithError(("raw: nothing holds " + text).c_str());
        for (int k = 0; k < trips; ++k)
          if (!trip.once()) state.SkipWithError("the bare round trip failed");
        r = ms(Clock::now() - t0);
      };
      if (rawFirst && i > 0) timeRaw();
      const auto t0 = Clock::now();
      const bool shown = b.search(way, text);
      const double mine = ms(Clock::now() - t0);
      if (!rawFirst || i == 0) timeRaw();
      if (!shown || b.searchRows().empty()) {
        state.SkipWithError(("the search for \"" + text + "\" showed nothing").c_str());
        return;
      }
      if (i == 0) {
        first += mine;
        firstRaw += r;
        ++firsts;
        firstOf[text].first += mine;
        firstOf[text].second += r;
        ++firstsOf[text];
        state.SetIterationTime(mine / 1000);
        if (mine > 50) ++firstOver50;
        firstTimes.push_back(mine);
        rawFirstTimes.push_back(r);
        // CRV_BENCH_SHOW_FIRSTS: each first search's start on the wall clock and its time, to
        // lay beside the database's log.
        if (std::getenv("CRV_BENCH_SHOW_FIRSTS")) {
          const auto at = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                                    std::chrono::duration<double, std::milli>(mine));
          const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
          std::fprintf(stderr, "first search \"%s\" from %lld.%06lld s: %.1f ms\n", text.c_str(),
                       static_cast<long long>(us / 1000000), static_cast<long long>(us % 1000000), mine);
        }
      } else {
        ours += mine;
        raw += r;
        ++n;
        laterOf[text].first += mine;
        laterOf[text].second += r;
        ++latersOf[text];
        slowest = std::max(slowest, mine);
        if (mine > 50) ++over50;
      }
    }
    b.closeSearch();
    b.closeList();
    b.logout();
    b.until([](const json&) { return false; });  // until the session has ended
    ++iteration;
  }
  if (n) report(state, ours, raw, n);
  for (const auto& [text, times] : firstOf) {
    std::string name = text;
    std::replace(name.begin(), name.end(), ' ', '_');
    state.counters["first_" + name + "_ms"] = times.first / firstsOf[text];
    state.counters["first_raw_" + name + "_ms"] = times.second / firstsOf[text];
  }
  for (const auto& [text, times] : laterOf) {
    std::string name = text;
    std::replace(name.begin(), name.end(), ' ', '_');
    state.counters["ours_" + name + "_ms"] = times.first / latersOf[text];
    state.counters["raw_" + name + "_ms"] = times.second / latersOf[text];
  }
  // How many searches the user waited over 50 ms for: of the sessions' first, and of the later.
  state.counters["first_over_50ms"] = firstOver50;
  if (!firstTimes.empty()) {
    state.counters["first_median_ms"] = percentile(firstTimes, 0.5);
    state.counters["first_p99_ms"] = percentile(firstTimes, 0.99);
    state.counters["first_max_ms"] = percentile(firstTimes, 1.0);
    state.counters["first_raw_median_ms"] = percentile(rawFirstTimes, 0.5);
    state.counters["first_raw_p99_ms"] = percentile(rawFirstTimes, 0.99);
    state.counters["first_raw_max_ms"] = percentile(rawFirstTimes, 1.0);
    state.counters["first_raw_over_50ms"] =
        static_cast<double>(std::count_if(rawFirstTimes.begin(), rawFirstTimes.end(), [](double v) { return v > 50; }));
  }
  // The machine's load (one minute's average) as the run began and as it ended.
  ::getloadavg(&loadAfter, 1);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = loadAfter;
  state.counters["later_over_50ms"] = over50;
  state.counters["later_searches"] = n;
  state.counters["later_max_ms"] = slowest;
  if (firsts) {
    state.counters["first_ms"] = first / firsts;
    state.counters["first_raw_ms"] = firstRaw / firsts;
    state.counters["first_ratio"] = firstRaw > 0 ? first / firstRaw : 0;
  }
}

// ---- many users at once ---------------------------------------------------------------------

// ---- signing in beside guessers -------------------------------------------------------------

// One sign-in on a connection of its own from the loopback address `from` (127.0.0.x): the
// answer's status, 0 when none came.
int rawSignIn(const std::string& url, const std::string& from, const std::string& user, const std::string& password) {
  const std::size_t colon = url.rfind(':');
  const int port = std::atoi(url.c_str() + colon + 1);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in own{}, to{};
  own.sin_family = to.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &own.sin_addr);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  int status = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string body = json{{"user", user}, {"password", password}}.dump();
    const std::string req = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[512];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n >= 12 && std::string_view(buf, 9) == "HTTP/1.1 ") status = std::atoi(std::string(buf + 9, 3).c_str());
    }
  }
  ::close(fd);
  return status;
}

// A right sign-in (a browser that has not signed in before, told to come back when the
// answer says, as in BM_SignIn) next to `addresses` guessing addresses with `each` connections
// apiece, each sending wrong passwords for the same user as fast as it is answered. ours_ms:
// from the sign-in's first request to its session's cookie, beside the guessers; raw_ms: the
// same alone, the two taking turns; guesses_per_s: the wrong sign-ins answered meanwhile;
// told_to_wait: the answers "come back later" the right sign-in got (each costs a second or more).
void BM_SignInBesideGuessers(benchmark::State& state, Target* t) {
  if (!only(t)) {
    state.SkipWithError("the server did not start");
    return;
  }
  const int addresses = static_cast<int>(state.range(0));
  const int each = static_cast<int>(state.range(1));
  const std::string url = t->server->url();
  const std::string user = sessionUser(2);
  int waits = 0;
  const auto signIn = [&](bool counted) {
    Browser b(url);
    const auto t0 = Clock::now();
    const bool in = b.signIn(user);
    const double took = ms(Clock::now() - t0);
    if (counted) waits += b.toldToWait();
    if (in) b.logout();
    return in ? took : -1.0;
  };
  // Each run guesses from addresses of its own, so one run's debts are not the next's.
  static int firstAddress = 10;
  double ours = 0, raw = 0, rate = 0;
  int n = 0;
  for (auto _ : state) {
    const double alone = signIn(false);
    std::atomic<bool> stop{false};
    std::atomic<long long> answered{0};
    std::vector<std::thread> guessers;
    for (int a = 0; a < addresses; ++a) {
      const int host = firstAddress + a;
      const std::string from = "127.0." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 2);
      for (int c = 0; c < each; ++c)
        guessers.emplace_back([&, from] {
          while (!stop)
            if (rawSignIn(url, from, user, "wrong-guess") != 0) ++answered;
        });
    }
    firstAddress += addresses;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the guessers have filled the checks
    const long long before = answered;
    const auto t0 = Clock::now();
    const double beside = signIn(true);
    if (std::getenv("CRV_BENCH_VERBOSE")) std::fprintf(stderr, "beside: %.0f ms, alone %.0f ms\n", beside, alone);
    const double window = ms(Clock::now() - t0);
    rate += window > 0 ? static_cast<double>(answered - before) * 1000 / window : 0;
    stop = true;
    for (auto& g : guessers) g.join();
    if (alone < 0 || beside < 0) {
      state.SkipWithError("a right sign-in was refused");
      break;
    }
    ours += beside;
    raw += alone;
    state.SetIterationTime(beside / 1000);
    ++n;
  }
  if (n) {
    report(state, ours, raw, n);
    state.counters["guesses_per_s"] = rate / n;
    state.counters["told_to_wait"] = static_cast<double>(waits) / n;
  }
}

// Users S01, S02, ... with ADM's rights and password, added to the company where missing.
bool ensureUsers(const fs::path& dir, int count) {
  try {
    host::Company company = host::loadCompany(dir);
    host::connectCompany(company);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", dir.c_str(), e.what());
    return false;
  }
  bool ok = db::OPEN(USERFILE);
  if (ok) {
    db::CLEAR(USR);
    USR.UserID = "ADM";
    ok = db::GET(USERFILE, USR.KEYUSERID);
    const USERFILE_Rec admin = USR;
    for (int i = 1; ok && i <= count; ++i) {
      USR = admin;
      USR.UserID = sessionUser(i);
      if (db::GET(USERFILE, USR.KEYUSERID)) continue;
      USR = admin;
      USR.RecordID = 0;
      USR.UserID = sessionUser(i);
      USR.FullName = "Bench User " + std::to_string(i);
      ok = db::ADD(USERFILE);
    }
    db::CLOSE(USERFILE);
  }
  if (!ok) std::fprintf(stderr, "the benchmark's users cannot be added: %s\n", ERROR().c_str());
  db::closeConnection();
  return ok;
}

// The proportional set size, in MB, of a process and every process under it.
double treePssMb(pid_t root) {
  double kb = 0;
  for (pid_t p : processTree(root)) {
    std::ifstream f("/proc/" + std::to_string(p) + "/smaps_rollup");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("Pss:", 0) == 0) kb += std::atof(line.c_str() + 4);
  }
  return kb / 1024;
}

// One step of a user's run on the crowd's clock (ms since they were let go), for the trace.
struct Step {
  char kind;      // 's' sign-in, 'o' list open, 'p' page down
  double at;      // began
  double took;
  long long requests;  // HTTP requests it took
};

struct UserRun {
  bool ok = false;
  std::string why;
  double open = 0;
  std::vector<double> pages;
  std::vector<Step> steps;
};

// A user's raw side: the same page's SQL on a connection of this process and a bare round
// trip of a page's size on a kept-alive connection of its own ('r' steps in the trace).
struct RawSide {
  std::unique_ptr<RawList> list;
  std::unique_ptr<httplib::Client> trip;
};

// One user of the crowd: signs in when told, opens the customer list and pages down with
// pauses, then stays signed in until the memory has been measured. With each page down, just
// before or just after it in turn, the raw side does the same: what the machine makes of a
// request of that size beside everything else the crowd meets.
void crowdUser(const std::string& url, const std::string& user, int pages, int thinkMs, unsigned seed,
               std::atomic<bool>& go, const Clock::time_point& start, std::atomic<int>& done,
               std::atomic<bool>& measured, RawSide& raw, UserRun& out) {
  Browser b(url);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pause(thinkMs / 2, thinkMs * 3 / 2);
  while (!go) std::this_thread::yield();
  // Times one step of the user's and notes it; its duration.
  auto step = [&](char kind, auto&& what, bool& ok) {
    const long long before = b.requests();
    const auto t0 = Clock::now();
    ok = what();
    const auto t1 = Clock::now();
    out.steps.push_back(Step{kind, ms(t0 - start), ms(t1 - t0), b.requests() - before});
    return ms(t1 - t0);
  };
  [&] {
    bool ok = false;
    step('s', [&] { return b.login(user); }, ok);
    if (!ok) {
      out.why = "sign-in (" + std::to_string(b.status()) + ")";
      return;
    }
    out.open = step('o', [&] { return b.openList() && !b.rows().empty(); }, ok);
    if (!ok) {
      out.why = "list open";
      return;
    }
    const int rows = b.pageRows() > 0 ? b.pageRows() : 20;
    raw.list->pages().first(rows);
    auto rawPage = [&] {
      bool fine = false;
      step('r', [&] {
        auto r = raw.trip->Post("/ping", BareRoundTrip::kAction, "application/json");
        return raw.list->pages().next(rows) > 0 && r && r->status == 200;
      }, fine);
      if (!fine) out.why = "the raw side";
      return fine;
    };
    for (int p = 0; p < pages; ++p) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
      const bool rawFirst = (p + static_cast<int>(seed)) % 2 == 1;
      if (rawFirst && !rawPage()) return;
      const json before = b.rows()[0];
      out.pages.push_back(step('p', [&] { return b.key(kPgDn); }, ok));
      if (!ok || b.rows().empty() || b.rows()[0] == before) {
        out.why = "page down";
        return;
      }
      if (!rawFirst && !rawPage()) return;
    }
    out.ok = true;
  }();
  ++done;
  while (!measured) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  b.closeList();
  b.logout();
}

// CRV_BENCH_SESSION_TRACE names a file that gets every step of the crowd, one a line
// ("at_ms user kind took_ms requests"), in the order they began: what a slow page down
// met on its way can be read beside it.
void writeTrace(const std::vector<UserRun>& runs, Clock::time_point start) {
  const char* path = std::getenv("CRV_BENCH_SESSION_TRACE");
  if (!path || !*path) return;
  std::vector<std::pair<Step, std::size_t>> all;
  for (std::size_t u = 0; u < runs.size(); ++u)
    for (const Step& st : runs[u].steps) all.emplace_back(st, u + 1);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.at < b.first.at; });
  std::ofstream f(path, std::ios::app);
  // The crowd's start on the system's monotonic clock, so what other tools saw can be laid beside it.
  char line[128];
  std::snprintf(line, sizeof line, "# start %.4f s\n", std::chrono::duration<double>(start.time_since_epoch()).count());
  f << line;
  f << "# at_ms user kind took_ms requests\n";
  for (const auto& [st, u] : all) {
    std::snprintf(line, sizeof line, "%.3f %zu %c %.3f %lld\n", st.at, u, st.kind, st.took, st.requests);
    f << line;
  }
}

// Busy threads until `stop` turns true.
void busyLoops(int threads, const std::atomic<bool>& stop) {
  std::vector<std::thread> all;
  for (int i = 0; i < threads; ++i)
    all.emplace_back([&stop, i] {
      volatile std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1);
      while (!stop.load(std::memory_order_relaxed))
        for (int k = 0; k < 10000; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
    });
  for (std::thread& t : all) t.join();
}

// Loops that keep the processor busy, as other programs on the server would, until
// destroyed. They run at the benchmark's own priority and share no memory with anything:
// each a program of its own, in a session of its own (this program again, told so on its
// command line), or with loadBeside() as threads of this process.
class CpuLoad {
 public:
  explicit CpuLoad(int loops) {
    if (loadBeside()) {
      beside_ = std::thread([this, loops] { busyLoops(loops, stop_); });
      return;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(kBusyArg), const_cast<char*>("1"),
                            nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    for (int i = 0; i < loops; ++i)
      if (pid_t pid = -1; posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ) == 0) programs_.push_back(pid);
    posix_spawnattr_destroy(&attr);
  }
  ~CpuLoad() {
    stop_ = true;
    if (beside_.joinable()) beside_.join();
    for (pid_t pid : programs_) ::kill(pid, SIGKILL);
    for (pid_t pid : programs_) ::waitpid(pid, nullptr, 0);
  }
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;
  static constexpr const char* kBusyArg = "--busy-loops";

 private:
  std::atomic<bool> stop_{false};
  std::thread beside_;
  std::vector<pid_t> programs_;
};

// CRV_BENCH_CPU_LOAD: a number of busy threads, or "cores" for one a core; 0 when unset.
int cpuLoadThreads() {
  const char* v = std::getenv("CRV_BENCH_CPU_LOAD");
  if (!v || !*v) return 0;
  if (std::string_view(v) == "cores") return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(0, std::atoi(v));
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

// The server process's own threads (not its workers'): how often they were switched off a core
// (each hand-off between two of them is one at least) and how long they waited in the run
// queue, summed over the threads alive at the time.
struct OwnThreads {
  double switches = 0, waitingMs = 0;
};
OwnThreads ownThreads(pid_t server) {
  OwnThreads out;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(server) + "/task", ec)) {
    std::ifstream status(t.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        out.switches += std::atof(line.substr(line.find(':') + 1).c_str());
    std::ifstream f(t.path() / "schedstat");
    double onCpu = 0, waiting = 0;
    if (f >> onCpu >> waiting) out.waitingMs += waiting / 1e6;
  }
  return out;
}

// The same summed over every server of a target (and the processes under each).
template <class Of>
auto summed(const std::vector<pid_t>& roots, Of of) {
  auto out = of(roots.front());
  for (std::size_t i = 1; i < roots.size(); ++i) out += of(roots[i]);
  return out;
}
CoreTime& operator+=(CoreTime& a, const CoreTime& b) {
  a.onCpu += b.onCpu;
  a.waiting += b.waiting;
  return a;
}
OwnThreads& operator+=(OwnThreads& a, const OwnThreads& b) {
  a.switches += b.switches;
  a.waitingMs += b.waitingMs;
  return a;
}
double treePssMb(const std::vector<pid_t>& roots) { return summed(roots, [](pid_t p) { return treePssMb(p); }); }
CoreTime treeCoreTime(const std::vector<pid_t>& roots) { return summed(roots, [](pid_t p) { return treeCoreTime(p); }); }
OwnThreads ownThreads(const std::vector<pid_t>& roots) { return summed(roots, [](pid_t p) { return ownThreads(p); }); }

// PostgreSQL's side of the crowd, read on the raw connection: the database's own counts
// (transactions, blocks found in shared buffers and read, rows returned and fetched) and the
// processor time of the whole cluster on this machine, ended backends included (their
// postmaster has waited for them).
struct DbSide {
  bool there = false;
  double xacts = 0, hit = 0, read = 0, returned = 0, fetched = 0, sessions = 0, cpuMs = 0;
};
DbSide dbSide(db::Connection& c) {
  DbSide out;
  if (c.engine() != db::Engine::PostgreSQL) return out;
  const std::string of = " FROM pg_stat_database WHERE datname = current_database()";
  auto n = [&](const std::string& what) {
    return static_cast<double>(c.queryInt("SELECT " + what + of).value_or(0));
  };
  c.exec("SELECT pg_stat_clear_snapshot()");
  out.xacts = n("xact_commit + xact_rollback");
  out.hit = n("blks_hit");
  out.read = n("blks_read");
  out.returned = n("tup_returned");
  out.fetched = n("tup_fetched");
  out.sessions = n("sessions");
  const std::optional<std::int64_t> checkpointer =
      c.queryInt("SELECT pid FROM pg_stat_activity WHERE backend_type = 'checkpointer'");
  pid_t postmaster = 0;
  if (checkpointer) {
    std::ifstream stat("/proc/" + std::to_string(*checkpointer) + "/stat");
    std::string text;
    std::getline(stat, text);
    if (const std::size_t close = text.rfind(')'); close != std::string::npos)
      std::sscanf(text.c_str() + close + 1, " %*c %d", &postmaster);
  }
  if (postmaster <= 0) return out;
  const double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (pid_t p : processTree(postmaster)) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    // After the name: state, then fields 4 to 13, then user and system time, then those of
    // the children waited for.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    double user = 0, system = 0, cuser = 0, csystem = 0;
    if (rest >> user >> system >> cuser >> csystem)
      out.cpuMs += (user + system + (p == postmaster ? cuser + csystem : 0)) * tick;
  }
  out.there = true;
  return out;
}

void BM_Sessions(benchmark::State& state, Target* t) {
  const int users = envInt("CRV_BENCH_SESSIONS", 50);
  const int pages = envInt("CRV_BENCH_SESSION_PAGES", 20);
  const int thinkMs = envInt("CRV_BENCH_THINK_MS", 300);
  Browser* first = only(t);
  if (!first) {
    state.SkipWithError("the server did not start");
    return;
  }
  for (auto _ : state) {
    // The first session alone: the list open and paged, the server's memory with one user.
    if (!first->openList()) {
      state.SkipWithError("the list did not open");
      break;
    }
    for (int p = 0; p < 3; ++p) first->key(kPgDn);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double alone = treePssMb(t->pids());
    // The raw side's round trips answer as much as a page down's answer through the server.
    const BareRoundTrip trip(first->answerBytes());
    std::vector<RawSide> raws(static_cast<std::size_t>(users));
    for (RawSide& r : raws) {
      r.list = std::make_unique<RawList>(t->database);
      r.trip = trip.client();
    }
    // An idle backend hands its counts to the database's within ten seconds.
    const bool pg = t->raw->conn().engine() == db::Engine::PostgreSQL;
    if (pg) std::this_thread::sleep_for(std::chrono::seconds(11));
    const DbSide dbBefore = dbSide(t->raw->conn());

    std::atomic<bool> go{false}, measured{false};
    std::atomic<int> done{0};
    Clock::time_point start;
    std::vector<UserRun> runs(static_cast<std::size_t>(users));
    std::vector<std::thread> threads;
    for (int i = 0; i < users; ++i)
      threads.emplace_back(crowdUser, t->urlOf(i + 1), sessionUser(i + 1), pages, thinkMs, 17u * i + 1, std::ref(go),
                           std::cref(start), std::ref(done), std::ref(measured), std::ref(raws[static_cast<std::size_t>(i)]),
                           std::ref(runs[static_cast<std::size_t>(i)]));
    std::optional<CpuLoad> load;
    if (const int busy = cpuLoadThreads(); busy > 0) load.emplace(busy);
    const CoreTime before = treeCoreTime(t->pids());
    const OwnThreads ownBefore = ownThreads(t->pids());
    start = Clock::now();
    go = true;
    // The server's own threads sampled as the crowd works, so the settled page downs' share
    // can be told from the sign-ins'.
    std::vector<std::pair<double, OwnThreads>> samples;
    for (auto next = Clock::now(); done < users; next += std::chrono::milliseconds(100)) {
      samples.emplace_back(ms(Clock::now() - start), ownThreads(t->pids()));
      std::this_thread::sleep_until(next + std::chrono::milliseconds(100));
    }
    const CoreTime after = treeCoreTime(t->pids());
    const OwnThreads ownAfter = ownThreads(t->pids());
    samples.emplace_back(ms(Clock::now() - start), ownAfter);
    load.reset();
    const double all = treePssMb(t->pids());
    if (pg) std::this_thread::sleep_for(std::chrono::seconds(11));
    const DbSide dbAfter = dbSide(t->raw->conn());
    measured = true;
    for (std::thread& th : threads) th.join();
    first->closeList();
    writeTrace(runs, start);

    std::vector<double> opens, downs, settled, raw, rawSettled;
    std::string failed;
    // The page downs made once every sign-in was over, apart: the others compete with the
    // sign-ins' password checks and sessions starting.
    double signedIn = 0;
    for (const UserRun& r : runs)
      for (const Step& st : r.steps)
        if (st.kind == 's') signedIn = std::max(signedIn, st.at + st.took);
    for (const UserRun& r : runs) {
      if (!r.ok && failed.empty()) failed = r.why;
      if (r.open > 0) opens.push_back(r.open);
      downs.insert(downs.end(), r.pages.begin(), r.pages.end());
      for (const Step& st : r.steps) {
        if (st.kind == 'p' && st.at >= signedIn) settled.push_back(st.took);
        if (st.kind == 'r') (st.at >= signedIn ? rawSettled : raw).push_back(st.took);
      }
    }
    raw.insert(raw.end(), rawSettled.begin(), rawSettled.end());
    if (!failed.empty()) {
      state.SkipWithError(("a session failed: " + failed).c_str());
      break;
    }
    const auto mean = [](const std::vector<double>& v) {
      double sum = 0;
      for (double d : v) sum += d;
      return v.empty() ? 0 : sum / static_cast<double>(v.size());
    };
    const double p99 = percentile(downs, 0.99), rawP99 = percentile(raw, 0.99);
    const double settledP99 = percentile(settled, 0.99), rawSettledP99 = percentile(rawSettled, 0.99);
    state.SetIterationTime(p99 / 1000);
    state.counters["p50_ms"] = percentile(downs, 0.5);
    state.counters["p99_ms"] = p99;
    state.counters["raw_p50_ms"] = percentile(raw, 0.5);
    state.counters["raw_p99_ms"] = rawP99;
    state.counters["p99_ratio"] = rawP99 > 0 ? p99 / rawP99 : 0;
    state.counters["signins_ms"] = signedIn;
    state.counters["settled_pages"] = static_cast<double>(settled.size());
    state.counters["settled_p99_ms"] = settledP99;
    state.counters["raw_settled_p99_ms"] = rawSettledP99;
    state.counters["settled_ratio"] = rawSettledP99 > 0 ? settledP99 / rawSettledP99 : 0;
    state.counters["open_p50_ms"] = percentile(opens, 0.5);
    state.counters["open_max_ms"] = percentile(opens, 1.0);
    state.counters["cpu_load"] = cpuLoadThreads();
    state.counters["load_beside"] = loadBeside() ? 1 : 0;
    // The server's and workers' threads: how long they ran and how long they waited for a
    // core while the crowd worked (a busy machine shows as waiting, not as our own work).
    state.counters["server_cpu_s"] = (after.onCpu - before.onCpu) / 1000;
    state.counters["server_runq_s"] = (after.waiting - before.waiting) / 1000;
    // Per page down (the crowd's sign-ins, list opens and polls counted in them too).
    const double requests = std::max<double>(1, static_cast<double>(downs.size()));
    state.counters["server_switches_per_page"] = (ownAfter.switches - ownBefore.switches) / requests;
    state.counters["server_runq_ms_per_page"] = (ownAfter.waitingMs - ownBefore.waitingMs) / requests;
    // The same once every sign-in had ended, per settled page down and per request of them.
    long long settledRequests = 0;
    for (const UserRun& r : runs)
      for (const Step& st : r.steps)
        if (st.kind == 'p' && st.at >= signedIn) settledRequests += st.requests;
    const auto from = std::find_if(samples.begin(), samples.end(), [&](const auto& x) { return x.first >= signedIn; });
    if (from != samples.end() && !settled.empty() && from->first < samples.back().first) {
      const double n = static_cast<double>(settled.size());
      state.counters["settled_switches_per_page"] = (samples.back().second.switches - from->second.switches) / n;
      state.counters["settled_runq_ms_per_page"] = (samples.back().second.waitingMs - from->second.waitingMs) / n;
      state.counters["settled_requests_per_page"] = static_cast<double>(settledRequests) / n;
    }
    state.counters["servers"] = t->servers;
    if (dbBefore.there && dbAfter.there) {
      // The database's work while the crowd worked, per page down (the sign-ins' and list
      // opens' counted in it too): where the servers' statements spend the cluster's time.
      const double pages = std::max<double>(1, static_cast<double>(downs.size()));
      state.counters["db_cpu_s"] = (dbAfter.cpuMs - dbBefore.cpuMs) / 1000;
      state.counters["db_cpu_ms_per_page"] = (dbAfter.cpuMs - dbBefore.cpuMs) / pages;
      state.counters["db_xacts_per_page"] = (dbAfter.xacts - dbBefore.xacts) / pages;
      state.counters["db_hit_per_page"] = (dbAfter.hit - dbBefore.hit) / pages;
      state.counters["db_read_per_page"] = (dbAfter.read - dbBefore.read) / pages;
      state.counters["db_rows_per_page"] = (dbAfter.returned + dbAfter.fetched - dbBefore.returned - dbBefore.fetched) / pages;
      // Connections the servers opened to the database while the crowd worked, per user.
      state.counters["db_sessions_per_user"] = (dbAfter.sessions - dbBefore.sessions) / users;
    }
    state.counters["total_mb"] = all;
    state.counters["mb_per_session"] = (all - alone) / users;
    state.counters["ours_ms"] = mean(downs);
    state.counters["raw_ms"] = mean(raw);
    state.counters["ratio"] = mean(raw) > 0 ? mean(downs) / mean(raw) : 0;
  }
}

// A company made here: `corvane init`, then make_company.
fs::path makeCompany(const std::string& program, const fs::path& folder, long long customers) {
  const fs::path dir = folder / "company";
  const fs::path pw = folder / "password";
  {
    std::ofstream f(pw);
    f << gPassword << "\n";
  }
  fs::permissions(pw, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  if (run({program, "init", dir.string(), "--name", "Benchmark Builders", "--password-file", pw.string(), "--key-folder",
           (folder / "keys").string()}) != 0)
    return {};
  if (run({CRV_BENCH_MAKE_COMPANY, dir.string(), "--customers", std::to_string(customers)}) != 0) return {};
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == CpuLoad::kBusyArg) {
    const std::atomic<bool> never{false};
    busyLoops(std::max(1, std::atoi(argv[2])), never);
    return 0;
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (const char* p = std::getenv("CRV_BENCH_PASSWORD")) gPassword = p;
  const char* program = std::getenv("CRV_BENCH_CORVANE");
  const std::string after = program ? program : CRV_BENCH_CORVANE_DEFAULT;
  std::vector<std::pair<std::string, std::string>> programs{{"after", after}};
  if (const char* before = std::getenv("CRV_BENCH_CORVANE_BEFORE")) programs.insert(programs.begin(), {"before", before});

  fs::path temp;
  std::vector<std::pair<std::string, fs::path>> companies;
  const char* engines = std::getenv("CRV_BENCH_ENGINES");
  const auto wanted = [&](std::string_view engine) {
    return !engines || std::string_view(engines).find(engine) != std::string_view::npos;
  };
  if (!wanted("sqlite")) {
  } else if (const char* c = std::getenv("CRV_BENCH_COMPANY")) {
    companies.emplace_back("sqlite", c);
  } else {
    char tmpl[] = "/tmp/crv-roundtrip-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    temp = tmpl;
    const char* n = std::getenv("CRV_BENCH_CUSTOMERS");
    const fs::path made = makeCompany(after, temp, n ? std::atoll(n) : 1000000);
    if (made.empty()) {
      std::fprintf(stderr, "the company could not be made\n");
      fs::remove_all(temp);
      return 1;
    }
    companies.emplace_back("sqlite", made);
  }
  if (const char* c = std::getenv("CRV_BENCH_PG_COMPANY"); c && wanted("postgresql"))
    companies.emplace_back("postgresql", c);

  const int users = envInt("CRV_BENCH_SESSIONS", 50);
  std::vector<std::unique_ptr<Target>>& targets = gTargets;
  std::vector<std::string> names;
  for (const auto& [engine, dir] : companies) {
    std::string database;
    try {
      database = host::loadCompany(dir).database;
      if (!ensureUsers(dir, users)) return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", dir.c_str(), e.what());
      return 1;
    }
    for (const auto& [label, path] : programs) {
      auto t = std::make_unique<Target>();
      t->program = path;
      t->company = dir;
      t->database = database;
      targets.push_back(std::move(t));
      names.push_back("/" + engine + "/" + label);
    }
  }
  // The crowd split across two servers of one PostgreSQL database, as a firm that has
  // outgrown one machine runs them (here both on this one).
  std::vector<std::unique_ptr<Target>> pairs;
  std::vector<std::string> pairNames;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (names[i].rfind("/postgresql/", 0) != 0) continue;
    auto t = std::make_unique<Target>();
    t->program = targets[i]->program;
    t->company = targets[i]->company;
    t->database = targets[i]->database;
    t->servers = 2;
    pairs.push_back(std::move(t));
    pairNames.push_back("/postgresql_2servers/" + names[i].substr(std::string("/postgresql/").size()));
  }
  const std::size_t single = targets.size();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    targets.push_back(std::move(pairs[i]));
    names.push_back(pairNames[i]);
  }
  // Each measurement on every engine and program in turn, so they stand side by side.
  for (std::size_t i = 0; i < single; ++i)
    benchmark::RegisterBenchmark(("ListOpen" + names[i]).c_str(), BM_ListOpen, targets[i].get())
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  for (std::size_t i = 0; i < single; ++i)
    benchmark::RegisterBenchmark(("ListPageDown" + names[i]).c_str(), BM_ListPageDown, targets[i].get())
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  for (std::size_t i = 0; i < single; ++i)
    benchmark::RegisterBenchmark(("ListLocator" + names[i]).c_str(), BM_ListLocator, targets[i].get())
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
  for (std::size_t i = 0; i < single; ++i)
    benchmark::RegisterBenchmark(("SignIn" + names[i]).c_str(), BM_SignIn, targets[i].get())
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  for (const auto& [way, label] : {std::pair{Browser::Way::Go, "Go"}, std::pair{Browser::Way::Tab, "Tab"},
                                   std::pair{Browser::Way::Enter, "Enter"}})
    for (std::size_t i = 0; i < single; ++i)
      benchmark::RegisterBenchmark(("Search" + names[i] + "/" + label).c_str(), BM_Search, targets[i].get(), way)
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  for (std::size_t i = 0; i < single; ++i)
    benchmark::RegisterBenchmark(("SignInBesideGuessers" + names[i]).c_str(), BM_SignInBesideGuessers,
                                 targets[i].get())
        ->Args({8, 40})->Args({16, 40})->Args({4, 200})
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  for (std::size_t i = 0; i < targets.size(); ++i)
    benchmark::RegisterBenchmark(("Sessions" + names[i]).c_str(), BM_Sessions, targets[i].get())
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& t : targets) t->stop();
  if (!temp.empty()) fs::remove_all(temp);
  return 0;
}
