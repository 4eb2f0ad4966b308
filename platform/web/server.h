#pragma once
// The browser front end's HTTP side: static files, sign-in, sessions, and the relay
// between each browser session and its own worker process.
//
// Endpoints (JSON bodies; every /api answer carries Cache-Control: no-store):
//   POST /api/login    {"user":…,"password":…[,"code":…]} → 200 {"user":…,"csrf":…}, the
//                      session cookie and the user's device cookie (see deviceCookie in
//                      server.cpp); 401 wrong user or password; 429 (Retry-After) while
//                      sign-in is slowed after wrong passwords ("code":true: for the name,
//                      where a code from the administrator helps), or ("busy":true) while the
//                      checks and their line are full; 503 no room. A sign-in waiting for
//                      its check holds no thread.
//   GET  /api/session  → 200 {"user":…,"csrf":…} for a live session (a reloaded page
//                      gets its token back here), else 401.
//   POST /api/action   any JSON value → 202 {}: handed to the worker as one message;
//                      410 once the worker has ended; 503 while the worker is not
//                      taking messages.
//   POST /api/action?after=N  the same for an action numbered by its "seq", answered
//                      200 {"seq":S,"messages":[…]} as a poll is, once the worker has
//                      carried it out (it says so on the channel, see idleText) or after
//                      action_wait: the messages it sent meanwhile come in the answer and do
//                      not end a waiting poll. Passing after=N acknowledges 1…N.
//   GET  /api/events?after=N  long poll → 200 {"seq":S,"messages":[…]} holding the
//                      worker's messages numbered N+1…S (the first poll passes 0);
//                      waits up to the poll time-out for the first one. Passing
//                      after=N acknowledges 1…N, which the server then forgets. When
//                      the worker has ended, the answer also has "ended":"closed" (it
//                      finished) or "failed" (it crashed or failed), carries every
//                      message it left, and the session is gone.
//   POST /api/logout   → 200 {}; the program closes as its Exit closes it (each window
//                      through its own close, which may still ask the user something), then
//                      the worker ends and the events say "ended".
//   POST /api/upload?name=N[&folder=F]  the request body is one file (Content-Type
//                      application/octet-stream) → 201 {"file":"F/N","folder":F}: stored
//                      as <session folder>/upload/F/N; without folder a new folder F is made,
//                      with it the file joins that earlier upload (several files of one
//                      dialog share a folder). 400 a bad name or folder, 413 too large.
//   GET  /api/download/T/N  the file N that the session's worker left in
//                      <session folder>/download/T, as an attachment (GET /api/download/T
//                      when it holds just one file); 404 anything else.
//   GET  /api/image/T/N     the same from <session folder>/image/T, shown inline; image
//                      types only.
// Before any body is read: a request naming another host than this server's is refused
// (421); a GET carrying a body (400), another method than GET, HEAD or POST (405), a POST
// without Content-Length (411; only an upload may come chunked) or longer than its call
// allows (413; a call longer than a sign-in without a live session, or without its token, is
// answered 401 or 403 as a small one is, since that is what is wrong with it) likewise. Every request refused before its body was read has its connection
// closed. An upload also stops at the session's upload quota (413) and when it would leave
// less than min_free_disk_bytes on the disk (507).
// Each session has its own folder under session_files (in the server's own folder there,
// mode 0700, removed when the session ends; what a killed server left is removed when the
// next one starts); its worker finds the path in UserInfo::details["session_folder"]. Files
// are served only from inside it, by the random folder names T the worker made, and only
// to that session's cookie (downloads and images carry no token header: a link cannot).
// Every /api request except login and session must carry the session's token in
// X-CSRF-Token (403 otherwise); every POST must be application/json (415 otherwise) and
// a POST whose Origin is not this server is refused (403). No session, or one idle longer
// than the idle time-out: 401, and the front end returns to sign-in. Only actions count
// as activity; polling does not keep an idle session alive.
//
// Connections are served from one event loop (see http.h): one that is idle, or whose request
// is still arriving, holds no thread. A request whose head is in is handled on a pool of
// threads that grows on demand up to max_threads. Long polling is used rather than Server-Sent
// Events: a poll holds its handler thread while it waits, and gives it back at least every
// poll time-out, while an event stream would hold it for the life of the page with no way to
// notice a closed tab until the next write.
#include "platform/web/channel.h"
#include "platform/web/throttle.h"
#include "platform/web/worker.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace crv::web {

// Checks a user's password; called on the server's password-check threads, so it must be
// safe to call from several at once. nullopt: wrong user name or password. When the users
// cannot be read at all (the company's database does not open), it throws CompanyUnavailable
// with the reason, which the server logs; the person signing in is told the company cannot be
// opened, never that the password was wrong.
using Authenticator = std::function<std::optional<UserInfo>(const std::string& user, const std::string& password)>;
struct CompanyUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline constexpr const char* kCompanyUnavailable =
    "The company cannot be opened just now, so nobody can sign in. Tell the administrator; the server's log says why.";

struct WebConfig {
  std::string address = "127.0.0.1";
  int port = 8460;                        // 0: any free port (see WebServer::port())
  std::filesystem::path company_folder;   // each worker's current directory
  std::filesystem::path static_folder;    // the front end, served as it is
  std::filesystem::path tls_certificate;  // PEM files; both set: HTTPS and Secure cookies
  std::filesystem::path tls_private_key;
  std::chrono::seconds idle_timeout = std::chrono::hours(8);
  std::chrono::milliseconds poll_timeout{25000};
  // How long an answered action (POST /api/action?after=N) waits for the worker to carry it
  // out; what comes later goes by the poll.
  std::chrono::milliseconds action_wait{2000};
  // How long a browser's connection may stay idle before it is closed (at least a second). An
  // idle one costs the server its socket and nothing else, but holds a place under the limits
  // below. A connection idle longer costs its browser one new connection (on loopback or a
  // LAN, well under a millisecond; with TLS, one handshake).
  std::chrono::seconds keep_alive_timeout{5};
  // A request's head (the request line and its headers) must arrive whole within this of its
  // first byte (a new connection's first request: of the connection, its TLS handshake
  // included); a connection that sends it slower is closed. A body must keep arriving, and an
  // answer keep being taken: 30 s without a byte ends the connection; and a body must have
  // come at min_body_rate bytes a second on average once request_body_grace has passed.
  std::chrono::milliseconds request_head_timeout{10000};
  std::chrono::milliseconds request_body_grace{10000};
  std::size_t min_body_rate = 1024;
  // Connections open at once, and from one address (an IPv6 /64 is one address; a proxy in
  // front of the server, or an office behind one router, is one too: a browser opens up to
  // six, and each session holds its poll). An idle connection costs a few KiB. One past
  // either limit first closes an idle connection (of that address, at its own limit), or
  // failing that the slowest request still arriving; only when there is none it is answered
  // 503 and closed at once. The limit of open files is raised to its hard limit at the start,
  // and max_connections lowered to what that allows.
  std::size_t max_connections = 30000;
  std::size_t max_connections_per_address = 64;
  std::chrono::milliseconds kill_grace{5000};  // SIGTERM to SIGKILL
  // A session whose page has not asked for events for this long (the browser was closed)
  // is closed as sign-out closes it: each window through its own close, then the worker.
  std::chrono::milliseconds page_gone{std::chrono::minutes(3)};
  // How long such an orderly close may take (a window may ask the user first) before the
  // worker is ended regardless.
  std::chrono::milliseconds close_grace{std::chrono::minutes(2)};
  std::size_t max_sessions = 64;
  // A user's sessions at once; one more sign-in of that user ends their oldest session.
  std::size_t max_sessions_per_user = 4;
  // Password checks running at once (each may take tens of MiB); the rest wait their turn.
  // They run on threads of their own; while several users sign in, all but the first are
  // checked at a lower priority, so the sessions already working keep their pace, and a user
  // signing in alone is not kept waiting for the processor by a busy machine.
  std::size_t max_password_checks = 2;
  // The checks run in a process of their own, forked at the start (see checker.h), so the
  // memory a check takes never holds up the server's threads; the authenticator then runs
  // there, and must keep nothing it needs to share with the server's memory. False: on the
  // server's check threads.
  bool check_passwords_apart = false;
  // Names the Host header may carry besides the listening address (a proxy's or a DNS
  // name of this machine); see knownHost in server.cpp.
  std::vector<std::string> host_names;
  // Threads handling requests whose head is in: each long poll and answered action holds one
  // while it waits (a sign-in does not).
  std::size_t max_threads = 128;
  // A handler thread idle this long ends, down to kept_threads, so a burst of sessions does
  // not keep its threads (and their allocator arenas) for the life of the server.
  std::chrono::milliseconds idle_thread_end{std::chrono::seconds(30)};
  std::size_t kept_threads = 8;
  std::size_t max_request_bytes = std::size_t{1} << 20;
  // A request before sign-in (a sign-in, or a call without a live session) is no larger than
  // a sign-in needs (a name, a password of kMaxPassword bytes, escaped, and a code).
  std::size_t max_sign_in_bytes = std::size_t{16} << 10;
  // The bodies held at once, from their head until their answer has gone. Of all of them,
  // max_stranger_body_bytes_held is kept for requests before sign-in, each counted as its body
  // comes (a head alone holds nothing) and an address's within max_address_body_bytes_held;
  // a body over 2 KiB leaves an eighth of that to the small ones (a sign-in is a few hundred
  // bytes), and when it is full the body arriving that holds the most, of the address holding
  // the most, is cut off to make room. The rest is the signed-in's, each body counted at its
  // declared length, a session's within max_session_body_bytes_held and a user's within
  // max_user_body_bytes_held: a session sending bodies slowly is refused past its own share and
  // slows no one else. However many connections send bodies slowly, they hold no more than
  // these; a body that finds no room is answered 503 (Retry-After: 1, which the page waits
  // before it sends its action again). 0: no limit.
  std::size_t max_body_bytes_held = std::size_t{64} << 20;
  std::size_t max_stranger_body_bytes_held = std::size_t{16} << 20;
  std::size_t max_address_body_bytes_held = std::size_t{256} << 10;
  std::size_t max_session_body_bytes_held = std::size_t{4} << 20;
  std::size_t max_user_body_bytes_held = std::size_t{8} << 20;
  std::size_t max_upload_bytes = std::size_t{64} << 20;  // one uploaded file
  std::size_t max_session_upload_bytes = std::size_t{256} << 20;  // all of one session's uploads
  std::uint64_t min_free_disk_bytes = std::uint64_t{256} << 20;   // an upload never leaves less
  // Where each session's folder is made; empty: <system temp>/corvane-web.
  std::filesystem::path session_files;
  SignInLimits sign_in;  // its checks_at_once is max_password_checks
  // 32 secret bytes or more signing the device cookies (a browser that has signed in as a
  // user before, see throttle.h), kept as the company's other secrets are; empty: a random
  // key made at each start, so devices are known until the server restarts.
  std::string device_key;
  // A folder the administrator's shell drops files in (`corvane user unlock`), each naming a
  // user whose sign-in wait is cleared (see unlockText): read at each sign-in, and each file
  // removed once read. Only regular files owned by the server's own user count, so the right
  // to it is the right to the company's folder, never the network's. Empty: none.
  std::filesystem::path unlock_folder;
  // Whether a sign-in's name could be a user's (the host: 1 to 3 letters or digits). Any other
  // name is logged as "a name that is no user", never as typed: it may be a password typed
  // into the user field. Empty: every name is logged as typed.
  std::function<bool(const std::string&)> user_name_form;
  Authenticator authenticate;
  SessionRunner run_session;  // runs in the session's worker process
  // Optional: a signed-in user's session has begun (called on the sign-in's check thread,
  // before the browser is answered and before the worker hears of its user) and, once for
  // each such call, it has ended (its worker is gone, however it ended: closed, signed out,
  // expired, killed; called on the relay's thread, so it must not wait). Sessions still
  // running when the server stops are not reported.
  std::function<void(const UserInfo&)> session_began;
  std::function<void(const UserInfo&)> session_ended;
  // Optional: runs in a session's worker while the password is still being checked, before
  // the user is known (see worker.h); what it returns runs the session instead of run_session.
  SessionPreparer prepare_session;
  // Workers started ahead of any sign-in and kept waiting, their preparation done while
  // nobody waits for it: a sign-in takes one, and another is started once sign-ins have
  // paused for spare_pause (so it never competes with the session that just began). A
  // worker taken for a wrong password is kept for the next sign-in; it has heard of nobody.
  // 0: each sign-in's worker starts as its password check begins.
  std::size_t spare_workers = 0;
  std::chrono::milliseconds spare_pause{std::chrono::seconds(1)};
  WarmUp warm_up;             // optional; runs once in the worker launcher (see worker.h)
  LogSink log;                // one line per call, from several threads; default: standard error
  // Tests move time forward here; default std::chrono::steady_clock::now.
  std::function<std::chrono::steady_clock::time_point()> clock;
  // The date, for what must hold across restarts (a device cookie's end); default
  // std::chrono::system_clock::now.
  std::function<std::chrono::system_clock::time_point()> wall_clock;
};

// The administrator's sign-in codes. A user whose name hundreds of addresses guess cannot be
// told from them by a new browser: the name's budgets go to whoever asks first. A code from
// the administrator (`corvane user unlock`) lets one new browser in: a sign-in that carries it
// ("code" beside the password) is counted for the code alone, as a known device's is, and
// comes before the guessers' in line; once the password is right the code is used up and the
// browser keeps a device cookie. A code holds kSignInCodeSeconds from its making, until the
// server stops.
inline constexpr long long kSignInCodeSeconds = 24LL * 3600;
// A new code: 16 letters and digits none of which is read as another, in groups of four.
std::string newSignInCode();
// The unlock file's text for the user (clearing the name's wait) and, when `code` is given,
// the code's hash and end (seconds since 1970), never the code itself.
std::string unlockText(const std::string& user, const std::string& code = {}, long long ends = 0);

struct WebStats {
  std::size_t sessions = 0;  // signed in (including ended sessions not yet collected)
  std::size_t workers = 0;   // worker processes started and not yet seen to end
  std::size_t connections = 0;  // browsers' connections open
  std::size_t body_bytes = 0;   // of the requests' bodies held (see max_body_bytes_held)
  std::size_t stranger_body_bytes = 0;  // of those, before sign-in
};

class WebServer {
 public:
  explicit WebServer(WebConfig config);
  ~WebServer();  // stop()
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Forks the worker launcher, then listens and serves on background threads. Call it
  // while the process has a single thread (the launcher is forked here) and from a thread
  // that outlives the server, normally the main thread. Throws std::invalid_argument on a
  // bad configuration and std::runtime_error when it cannot listen.
  void start();
  // Blocks until stop() has finished.
  void wait();
  // Ends every session and worker and stops serving; not from a request handler.
  void stop();
  int port() const;
  std::string url() const;  // http(s)://address:port/
  WebStats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crv::web
