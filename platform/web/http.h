#pragma once
// The web server's HTTP side: connections served from one event loop (Boost.Asio and
// Beast), requests handed whole to a pool of handler threads.
//
// A connection costs the loop nothing while it waits: a request head must arrive whole within
// head_timeout of its first byte (of the connection's start, for its first request), a kept
// connection is let go after keep_alive_timeout without one, and a body must keep arriving
// (read_timeout between pieces, and on average at least min_body_rate bytes a second after
// body_grace, so a body trickled a byte now and then is cut off; an answer must keep being
// taken likewise). Connections are limited in all and per address (an IPv6 /64 counts as one
// address): a new one past a limit first makes room by closing an idle connection (of its
// address when that is its limit, the longest idle first), then a request arriving slowly
// (slowest first); only when none can go is it refused. Only a request whose head is in
// reaches a handler thread, so a crowd of connections that send nothing (or a byte now and
// then) holds no thread and keeps nobody else waiting.
//
// Each request passes the screen on the loop as soon as its head is in; it must not block.
// The body (up to its limit) is then read on the loop, and the handler runs on a thread of
// the pool with it; a request the server's early part takes is begun on the loop itself, and
// only what it waits for goes to a thread (see Early). A request the stream predicate names
// is handed over before its body is read: the handler pulls the body through its reader,
// piece by piece, as it stores it. An answer may stream its body from a provider, also on the
// handler's thread. A request whose body was not read whole closes its connection after its
// answer, so what is left of the body is never taken for the next request. A handler that
// must wait for something (a turn among the password checks) takes its answer with it (Defer)
// and gives it later from any thread, so the wait holds no handler thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crv::web::http {

// Header names compare without regard to case.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, NoCase>;
using Params = std::multimap<std::string, std::string>;

struct Request {
  std::string method;       // as sent: "GET", "POST", …
  std::string target;       // as sent
  std::string path;         // the target before '?', percent-decoded
  Params params;            // the query, each name and value decoded ('+' is a space)
  Headers headers;
  std::string body;         // read whole, unless the handler reads it through its reader
  std::string remote_addr;  // the peer's IP address
  // The peer as the limits count it: its IPv4 address, or its IPv6 address's /64 (one
  // subscriber holds the whole of one).
  std::string remote_net;
  std::vector<std::string> matches;  // set by the router: the path, then each group
  // Set by the screen: the request comes from someone the server knows (a signed-in session's),
  // and its body draws on the known's part of the budget of bodies (Options::body_budget), and
  // on the shares of the session and of the user named here.
  bool vouched = false;
  std::string session, user;

  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  // The first value of the header, or "".
  std::string get_header_value(const std::string& name) const;
  std::size_t get_header_value_count(const std::string& name) const { return headers.count(name); }
  bool has_param(const std::string& name) const { return params.count(name) > 0; }
  std::string get_param_value(const std::string& name) const;
};

// Receives the pieces of a streamed body or answer; false stops it.
using DataSink = std::function<bool(const char* data, std::size_t size)>;
// A streamed request's body: calls the sink with each piece as it arrives. True when the
// body was read to its end; false when the sink stopped it, or it broke off or stalled.
using ContentReader = std::function<bool(const DataSink& sink)>;
// An answer's body of a known length, asked for from its offset, at most `length` bytes at a
// time; the provider hands what it has to the sink and returns false when it has nothing
// (the connection is then closed: the answer was not sent whole).
using ContentProvider = std::function<bool(std::size_t offset, std::size_t length, const DataSink& sink)>;

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  ContentProvider provider;  // set: the body comes from it, content_length bytes
  std::size_t content_length = 0;
  bool close = false;  // the connection ends after this answer

  void set_header(const std::string& name, const std::string& value);  // replaces
  void add_header(const std::string& name, const std::string& value) { headers.emplace(name, value); }
  std::string get_header_value(const std::string& name) const;
  void set_content(std::string text, const std::string& type);
  void set_content_provider(std::size_t length, const std::string& type, ContentProvider p);
};

// An answer given after the handler returned: called once, from any thread. Dropped uncalled,
// the connection is closed unanswered.
using Reply = std::function<void(Response&& res)>;
// The handler's means to answer later: once called, what the handler leaves in its response
// is ignored and the connection waits for the reply it returned.
using Defer = std::function<Reply()>;

// The address as the limits count it: an IPv6 address is taken by its /64 ("2001:db8:1:2::/64").
std::string networkOf(const std::string& address);

struct Options {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string tls_certificate;  // PEM files; both set: TLS on every connection
  std::string tls_private_key;
  std::chrono::milliseconds head_timeout{10000};
  std::chrono::milliseconds keep_alive_timeout{5000};
  std::chrono::milliseconds read_timeout{30000};
  // A body may take body_grace, and then must have come at min_body_rate bytes a second on
  // average since it began.
  std::chrono::milliseconds body_grace{10000};
  std::size_t min_body_rate = 1024;
  // An idle connection costs a few KiB: tens of thousands in all, a few tens from one address
  // (a browser keeps up to six; an office behind one router, each of its sessions' polls).
  // The limit of open files is raised to its hard limit at bind(); when that still leaves too
  // few, max_connections is lowered to fit (see connectionLimit()).
  std::size_t max_connections = 30000;
  std::size_t max_connections_per_address = 64;
  std::size_t max_header_bytes = 32 * 1024;
  std::size_t max_body_bytes = 1 << 20;  // a body read whole; a streamed one is the handler's
  // The bodies read whole are held from their head until their answer has gone, within
  // body_budget in all. One the screen vouched for (Request::vouched) takes its declared length
  // (its limit, for one in chunks) as its head passes the screen, from what the strangers'
  // part leaves, from its session's share and from its user's: one session sending bodies
  // slowly, however many, holds no more than its shares, and waits itself past them. A
  // stranger's body takes only what has come of it (its buffer, as it grows), from
  // stranger_body_budget and from its address's share (an IPv6 /64's), so a head alone holds
  // nothing; one larger than small_body leaves an eighth of the strangers' part to the small
  // (a sign-in is a few hundred bytes), and when the part is full, the body still arriving that
  // holds the most, of the address holding the most, is cut off to make room (a stranger
  // sending bodies slowly loses its own first). A body that finds no room is refused (503,
  // Retry-After, the connection closed): a known one before it is read. 0: no budget, no share.
  std::size_t body_budget = std::size_t{64} << 20;
  std::size_t stranger_body_budget = std::size_t{16} << 20;
  std::size_t address_body_share = std::size_t{256} << 10;
  std::size_t small_body = 2048;
  std::size_t session_body_share = std::size_t{4} << 20;
  std::size_t user_body_share = std::size_t{8} << 20;
  // The handler threads: started as requests need them up to max_threads, and those beyond
  // kept_threads end once idle for idle_thread_end.
  std::size_t max_threads = 128;
  std::size_t kept_threads = 8;
  std::chrono::milliseconds idle_thread_end{30000};
  Headers default_headers;  // on every answer
  std::function<void(const std::string&)> log;
};

class Server {
 public:
  // On the loop, before the body: false refuses the request with the answer written in
  // `res` (the connection closes after it).
  // It may vouch for the request (Request::vouched).
  using Screen = std::function<bool(Request& req, Response& res)>;
  // On a handler thread. `reader` is set for a request `streamed` named, and null otherwise.
  using Handler = std::function<void(Request& req, Response& res, const ContentReader* reader, const Defer& defer)>;
  using Streamed = std::function<bool(const Request& req)>;
  // On the loop, once the body is in (never for a streamed request): the part of a handler
  // that must not block, run before any handler thread is woken; what it waits for it hands on
  // with runApart(), answering through the deferred reply. True: the request is dealt with
  // (answered in `res`, or deferred); false: it goes to a handler thread as any other, and
  // then it must not have asked to defer.
  using Early = std::function<bool(Request& req, Response& res, const Defer& defer)>;

  Server(Options options, Screen screen, Streamed streamed, Handler handler, Early early = {});
  ~Server();  // stop()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens; the port bound. Throws std::system_error (the errno in its code) when
  // it cannot, std::invalid_argument when the certificate or key cannot be used.
  int bind();
  // Serves on the loop's own thread.
  void start();
  // Refuses new connections, closes the open ones (one whose answer is partly out once the
  // rest is, if its browser takes it within a second), waits for the handlers under way
  // (they must end by themselves) and stops the loop.
  void stop();
  // The first of that, without waiting: from now on no answer begins (its connection is
  // closed instead), so a handler woken to end as the server stops sends none.
  void beginStop();
  // Runs `fn` on a handler thread (for an early part's wait); false, and `fn` dropped, once
  // the server stops.
  bool runApart(std::function<void()> fn);

  // For tests and the log: connections open now.
  std::size_t connections() const;
  // The limit of all connections in force (after bind(): as the limit of open files allows).
  std::size_t connectionLimit() const;
  // Bytes of the bodies held now, all of them and the strangers' (see Options::body_budget).
  std::size_t bodyBytesHeld(bool strangers = false) const;

  struct Impl;  // the connections' shared state, http.cpp's own

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace crv::web::http
