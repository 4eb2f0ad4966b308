#include "platform/web/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/web/pool.h"

namespace crv::web::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

bool NoCase::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::get_header_value(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::string Request::get_param_value(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::string networkOf(const std::string& address) {
  beast::error_code ec;
  auto a = asio::ip::make_address(address, ec);
  if (ec) return address;
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return a.to_v6().to_v4().to_string();
  if (!a.is_v6()) return a.to_string();
  auto bytes = a.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes).to_string() + "/64";
}

void Response::set_header(const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

std::string Response::get_header_value(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

void Response::set_content(std::string text, const std::string& type) {
  body = std::move(text);
  provider = nullptr;
  set_header("Content-Type", type);
}

void Response::set_content_provider(std::size_t length, const std::string& type, ContentProvider p) {
  body.clear();
  content_length = length;
  provider = std::move(p);
  set_header("Content-Type", type);
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences decoded (a malformed one is kept as it is); in a query, '+' is a space.
std::string decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += plus_is_space && c == '+' ? ' ' : c;
  }
  return out;
}

void splitTarget(Request& req) {
  const std::size_t q = req.target.find('?');
  req.path = decode(std::string_view(req.target).substr(0, q), false);
  if (q == std::string::npos) return;
  std::string_view query = std::string_view(req.target).substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    req.params.emplace(decode(pair.substr(0, eq), true),
                       eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1), true));
  }
}

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

constexpr std::size_t kPiece = 64 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 1 << 20;
// A request still arriving after this long may be closed to make room for a new connection,
// the slowest first; one younger is let be.
constexpr auto kSlowAfter = std::chrono::seconds(2);
// Descriptors kept for what is not a connection: the sessions' channels, their files, the
// database, the logs.
constexpr std::size_t kOtherFiles = 1024;

}  // namespace

// One connection, whatever its stream; what the loop needs of it at the stop and to make
// room. Its stage is kept on the loop and read there.
struct Link {
  virtual ~Link() = default;
  // On the loop: closes the connection, unless part of an answer is out and the rest is
  // going (then it ends once that is out, or its browser stops taking it).
  virtual void abort() = 0;
  // Bytes of the request arriving now (its head, then its body); zero while none has come.
  virtual std::size_t arrived() const = 0;

  enum class Stage {
    Waiting,   // for a request (its first byte may be in: see arrived())
    Arriving,  // its body
    Busy,      // handled, or its answer going out
  };
  Stage stage = Stage::Waiting;
  Clock::time_point since = Clock::now();  // of the stage
  std::string net;       // the address as the limits count it
  bool counted = false;  // under the server's mutex: counted under its limits
  // Under the server's mutex: what the body of its request holds of the budget of bodies (see
  // Options::body_budget), and whose shares it counts in (a stranger's: its address's).
  std::size_t held = 0;
  bool held_by_stranger = false;
  std::string held_session, held_user;
};

struct Server::Impl {
  Impl(Options o, Screen s, Streamed st, Handler h, Early e)
      : opt(std::move(o)), screen(std::move(s)), streamed(std::move(st)), handler(std::move(h)), early(std::move(e)),
        pool(std::max<std::size_t>(2, opt.max_threads), opt.kept_threads, opt.idle_thread_end) {}

  void log(const std::string& text) const {
    if (opt.log) opt.log(text);
  }

  const Options opt;
  const Screen screen;
  const Streamed streamed;
  const Handler handler;
  const Early early;

  // Declared before the loop: connections still held by it when it is destroyed count
  // themselves out here, and TLS streams need their context.
  mutable std::mutex mutex;
  std::size_t open = 0;
  std::size_t max_connections = opt.max_connections;  // as the limit of open files allows
  std::map<std::string, std::vector<Link*>> per_address;  // counted connections by net
  std::map<Link*, std::weak_ptr<Link>> links;
  Clock::time_point last_refusal_logged{};
  Clock::time_point last_accept_failure_logged{};
  std::size_t refused_unlogged = 0;
  std::optional<asio::ssl::context> tls;
  // The bodies held (see Options::body_budget), under the mutex: taken on the loop, given
  // back from any thread (the last holder of a connection ends it, the loop's own end too).
  std::size_t body_bytes = 0;
  std::size_t stranger_body_bytes = 0;
  std::map<std::string, std::size_t> held_by_session, held_by_user;
  struct AddressHeld {
    std::size_t bytes = 0;
    std::vector<Link*> links;  // those holding some
  };
  std::map<std::string, AddressHeld> held_by_address;

  // Where the bytes a closing connection still receives are read and dropped, on the loop.
  const std::unique_ptr<char[]> sink = std::make_unique_for_overwrite<char[]>(kPiece);

  asio::io_context loop{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  tcp::acceptor acceptor{loop};
  asio::steady_timer accept_pause{loop};
  std::thread loop_thread;
  std::promise<void> loop_over;  // the loop ran out of work
  std::future<void> loop_ended;
  std::atomic<bool> stopping{false};
  bool started = false;
  bool stopped = false;
  GrowingPool pool;


  // Whether `n` more bytes would take `held` past `limit` (0: none).
  static bool over(std::size_t held, std::size_t n, std::size_t limit) {
    return limit != 0 && (n > limit || held > limit - n);
  }
  static std::size_t heldIn(const std::map<std::string, std::size_t>& by, const std::string& key) {
    auto it = by.find(key);
    return it == by.end() ? 0 : it->second;
  }
  static void giveBack(std::map<std::string, std::size_t>& by, const std::string& key, std::size_t n) {
    auto it = by.find(key);
    if (it == by.end()) return;
    it->second -= std::min(it->second, n);
    if (it->second == 0) by.erase(it);
  }

  // A known body's declared length, at its head: false when it does not fit what the
  // strangers' part leaves, its session's share or its user's.
  bool holdKnown(Link& link, std::size_t n, const std::string& session, const std::string& user) {
    std::lock_guard lock(mutex);
    const std::size_t known = opt.body_budget > opt.stranger_body_budget ? opt.body_budget - opt.stranger_body_budget
                                                                         : opt.body_budget;
    if (over(body_bytes - stranger_body_bytes, n, known) ||
        over(heldIn(held_by_session, session), n, opt.session_body_share) ||
        over(heldIn(held_by_user, user), n, opt.user_body_share))
      return false;
    giveBackLocked(link);
    link.held = n;
    link.held_by_stranger = false;
    link.held_session = session;
    link.held_user = user;
    body_bytes += n;
    held_by_session[session] += n;
    held_by_user[user] += n;
    return true;
  }

  // `n` bytes more of a stranger's body, as it grows: false when its address's share has no
  // room for them, or the strangers' part none even once others' bodies arriving are cut off
  // (those are counted out at once and returned in `closing`, to be aborted once the mutex is
  // let go). A body larger than small_body leaves the part's last eighth to the small.
  bool holdStranger(Link& link, std::size_t n, bool small, std::vector<std::shared_ptr<Link>>& closing) {
    std::lock_guard lock(mutex);
    if (link.held > 0 && !link.held_by_stranger) giveBackLocked(link);
    auto mine = held_by_address.find(link.net);
    if (over(mine == held_by_address.end() ? 0 : mine->second.bytes, n, opt.address_body_share)) return false;
    const std::size_t part = opt.stranger_body_budget;
    const std::size_t limit = small ? part : part - part / 8;
    while (over(stranger_body_bytes, n, limit)) {
      std::shared_ptr<Link> victim = strangerToCut();
      if (!victim || victim.get() == &link) return false;
      giveBackLocked(*victim);
      closing.push_back(std::move(victim));
    }
    if (link.held == 0) held_by_address[link.net].links.push_back(&link);
    link.held += n;
    link.held_by_stranger = true;
    body_bytes += n;
    stranger_body_bytes += n;
    held_by_address[link.net].bytes += n;
    return true;
  }

  // Under the mutex, on the loop: of the address holding the most of the strangers' part, its
  // body still arriving that holds the most; none when no body is arriving.
  std::shared_ptr<Link> strangerToCut() {
    const AddressHeld* most = nullptr;
    for (const auto& [net, held] : held_by_address) {
      if (most && held.bytes <= most->bytes) continue;
      if (std::any_of(held.links.begin(), held.links.end(), [](Link* l) { return l->stage == Link::Stage::Arriving; }))
        most = &held;
    }
    if (!most) return nullptr;
    Link* biggest = nullptr;
    for (Link* l : most->links)
      if (l->stage == Link::Stage::Arriving && (!biggest || l->held > biggest->held)) biggest = l;
    auto it = links.find(biggest);
    auto victim = it == links.end() ? nullptr : it->second.lock();
    if (!victim) giveBackLocked(*biggest);  // ending already: its bytes go now
    return victim ? victim : strangerToCut();
  }

  void releaseBody(Link& link) {
    std::lock_guard lock(mutex);
    giveBackLocked(link);
  }
  void giveBackLocked(Link& link) {
    if (link.held == 0) return;
    body_bytes -= link.held;
    if (link.held_by_stranger) {
      stranger_body_bytes -= link.held;
      auto it = held_by_address.find(link.net);
      if (it != held_by_address.end()) {
        it->second.bytes -= std::min(it->second.bytes, link.held);
        auto& list = it->second.links;
        list.erase(std::remove(list.begin(), list.end(), &link), list.end());
        if (list.empty()) held_by_address.erase(it);
      }
    } else {
      giveBack(held_by_session, link.held_session, link.held);
      giveBack(held_by_user, link.held_user, link.held);
    }
    link.held = 0;
  }

  // Under the mutex, on the loop: room for one more connection from `net`, made by closing an
  // idle connection (of that net when its own limit is reached), or failing that one whose
  // request arrives slowly; false when there is none to close. The closed ones are counted
  // out at once and returned, to be aborted once the mutex is let go.
  bool makeRoom(const std::string& net, std::vector<std::shared_ptr<Link>>& closing) {
    for (;;) {
      auto mine = per_address.find(net);
      const bool address_full = mine != per_address.end() && mine->second.size() >= opt.max_connections_per_address;
      if (!address_full && open < max_connections) return true;
      std::shared_ptr<Link> victim = pickVictim(address_full ? &net : nullptr);
      if (!victim) return false;
      countOut(*victim);
      closing.push_back(std::move(victim));
    }
  }
  // Under the mutex: the idle connection (of `net`, or of all when null) waiting longest;
  // else the request arriving slowest, among those arriving for kSlowAfter; else none. A
  // connection being handled or answered is never taken.
  std::shared_ptr<Link> pickVictim(const std::string* net) {
    const auto now = Clock::now();
    std::shared_ptr<Link> idle, slow;
    double slowest = 0;
    auto consider = [&](Link* l) {
      if (!l->counted || l->stage == Link::Stage::Busy) return;
      const std::size_t got = l->arrived();
      const bool waiting = l->stage == Link::Stage::Waiting && got == 0;
      if (waiting ? idle && idle->since <= l->since : idle || now - l->since < kSlowAfter) return;
      const double rate = waiting ? 0 : static_cast<double>(got) / std::chrono::duration<double>(now - l->since).count();
      if (!waiting && slow && rate >= slowest) return;
      auto it = links.find(l);
      auto held = it == links.end() ? nullptr : it->second.lock();
      if (!held) return;  // ending already
      (waiting ? idle : slow) = std::move(held);
      if (!waiting) slowest = rate;
    };
    if (net) {
      auto it = per_address.find(*net);
      if (it != per_address.end())
        for (Link* l : it->second) consider(l);
    } else {
      for (auto& [n, list] : per_address)
        for (Link* l : list) consider(l);
    }
    return idle ? idle : slow;
  }
  // Under the mutex.
  void countIn(const std::shared_ptr<Link>& link) {
    links[link.get()] = link;
    per_address[link->net].push_back(link.get());
    link->counted = true;
    ++open;
  }
  void countOut(Link& link) {
    if (!link.counted) return;
    link.counted = false;
    --open;
    auto it = per_address.find(link.net);
    if (it == per_address.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &link), list.end());
    if (list.empty()) per_address.erase(it);
  }
  void refused(const std::string& net) {
    ++refused_unlogged;
    const auto now = Clock::now();
    if (now - last_refusal_logged < std::chrono::seconds(10)) return;
    auto mine = per_address.find(net);
    const bool address_full = mine != per_address.end() && mine->second.size() >= opt.max_connections_per_address;
    log("connections refused: " + std::to_string(refused_unlogged) + " past the limit of " +
        std::to_string(address_full ? opt.max_connections_per_address : max_connections) +
        (address_full ? " open connections from " + net : " open connections") + ", none idle or slow to close");
    refused_unlogged = 0;
    last_refusal_logged = now;
  }
  void release(Link* link) {
    std::lock_guard lock(mutex);
    countOut(*link);
    links.erase(link);
  }

  void accept();
  void refuse(tcp::socket& socket);
  template <class Stream>
  void serve(tcp::socket socket, std::string address, std::string net);
};

namespace {

// A plain stream and a TLS one differ only in their start and their end.
template <class Stream>
struct StreamTraits;

template <>
struct StreamTraits<beast::tcp_stream> {
  static beast::tcp_stream make(tcp::socket s, asio::ssl::context*) { return beast::tcp_stream(std::move(s)); }
  template <class F>
  static void handshake(beast::tcp_stream&, F&& f) {
    f(beast::error_code{});
  }
  template <class F>
  static void shutdown(beast::tcp_stream& s, F&& f) {
    beast::error_code ec;
    s.socket().shutdown(tcp::socket::shutdown_send, ec);
    f();
  }
};

template <>
struct StreamTraits<beast::ssl_stream<beast::tcp_stream>> {
  using S = beast::ssl_stream<beast::tcp_stream>;
  static S make(tcp::socket s, asio::ssl::context* ctx) { return S(beast::tcp_stream(std::move(s)), *ctx); }
  template <class F>
  static void handshake(S& s, F&& f) {
    s.async_handshake(asio::ssl::stream_base::server, std::forward<F>(f));
  }
  template <class F>
  static void shutdown(S& s, F&& f) {
    s.async_shutdown([f = std::forward<F>(f)](beast::error_code) mutable { f(); });
  }
};

}  // namespace

template <class Stream>
class Connection : public Link, public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(Server::Impl& server, tcp::socket socket, std::string address, std::string net)
      : srv_(server),
        stream_(StreamTraits<Stream>::make(std::move(socket), server.tls ? &*server.tls : nullptr)),
        address_(std::move(address)) {
    this->net = std::move(net);
  }
  ~Connection() override {
    releaseBody();
    srv_.release(this);
  }

  void start() {
    // The first request's head is due within head_timeout of the connection's start, its
    // TLS handshake included.
    lowest().expires_after(srv_.opt.head_timeout);
    StreamTraits<Stream>::handshake(stream_, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return self->close();
      self->readHead();
    });
  }

  void abort() override {
    beast::error_code ec;
    std::lock_guard lock(socket_mutex_);
    if (going_out_) return;
    closed_ = true;
    lowest().socket().close(ec);
  }
  // Past the limits: answered at once where that needs no wait, and closed.
  void refuse() { srv_.refuse(lowest().socket()); }
  // The head's bytes as far as they can be told (the parser takes its complete lines from the
  // buffer: those count as one), the body's exactly; bytes the socket holds unread count too,
  // so a request that has come is never taken for an idle connection.
  std::size_t arrived() const override {
    beast::error_code ec;
    const std::size_t unread = const_cast<Connection*>(this)->lowest().socket().available(ec);
    const std::size_t head = buffer_.size() + (parser_ && parser_->got_some() ? 1 : 0);
    return (stage == Stage::Waiting ? head : body_bytes_) + (ec ? 0 : unread);
  }

 private:
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

  void close() {
    beast::error_code ec;
    std::lock_guard lock(socket_mutex_);
    closed_ = true;
    lowest().socket().close(ec);
  }

  // ---------------------------------------------------------------- the request
  void readHead() {
    // The last request's answer has gone: its body is let go.
    if (req_) std::string().swap(req_->body);
    releaseBody();
    if (srv_.stopping) return close();
    stage = Stage::Waiting;
    since = Clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(srv_.opt.max_header_bytes));
    // The body's limit is set once the head has passed the screen, which answers a length
    // too large itself. (No limit is a largest one: Beast 1.74 takes `none` for a length of
    // zero when it compares a declared length with it.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    continued_ = false;
    head_only_ = false;
    keep_alive_ = false;
    if (!first_ && buffer_.size() == 0) {
      // A kept connection waits for its next request; it costs nothing meanwhile but its
      // socket, this wait and a small buffer (the last request's is given back).
      buffer_.shrink_to_fit();
      piece_.reset();
      piece_made_ = 0;
      lowest().expires_after(srv_.opt.keep_alive_timeout);
      stream_.async_read_some(buffer_.prepare(512), [self = this->shared_from_this()](beast::error_code ec,
                                                                                     std::size_t n) {
        if (ec) return self->close();
        self->buffer_.commit(n);
        self->since = Clock::now();
        self->lowest().expires_after(self->srv_.opt.head_timeout);
        self->readHeadNow();
      });
      return;
    }
    if (!first_) lowest().expires_after(srv_.opt.head_timeout);
    readHeadNow();
  }

  void readHeadNow() {
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
  }

  void onHead(beast::error_code ec) {
    first_ = false;
    if (ec) {
      // Too slow, gone, or cut off: closed. A head that is no HTTP is answered, so its
      // sender may learn why.
      if (ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category() ||
          ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message)
        return close();
      Response res;
      res.status = ec == bhttp::error::header_limit ? 431 : 400;
      res.set_content(R"({"error":"Bad request."})", "application/json; charset=utf-8");
      res.close = true;
      return write(std::move(res));
    }
    auto& head = parser_->get();
    req_ = std::make_shared<Request>();
    req_->method = std::string(head.method_string());
    req_->target = std::string(head.target());
    for (const auto& field : head) req_->headers.emplace(std::string(field.name_string()), std::string(field.value()));
    req_->remote_addr = address_;
    req_->remote_net = net;
    splitTarget(*req_);
    keep_alive_ = head.version() >= 11 && head.keep_alive();
    head_only_ = req_->method == "HEAD";
    res_ = std::make_shared<Response>();
    bool go_on = false;
    try {
      go_on = srv_.screen(*req_, *res_);
    } catch (const std::exception& e) {
      srv_.log(std::string("request failed: ") + e.what());
      *res_ = Response{};
      res_->status = 500;
    }
    if (!go_on) {
      res_->close = true;
      return write(std::move(*res_));
    }
    stage = Stage::Arriving;
    since = Clock::now();
    body_bytes_ = 0;
    body_started_ = false;
    streamed_ = srv_.streamed && srv_.streamed(*req_);
    piece_size_ = kPiece;
    whole_ = false;
    stranger_ = false;
    if (streamed_) return dispatch();  // the handler counts what it takes
    parser_->body_limit(srv_.opt.max_body_bytes);
    if (parser_->is_done()) return dispatch();
    const auto declared = parser_->content_length();
    body_limit_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(declared ? *declared : srv_.opt.max_body_bytes, srv_.opt.max_body_bytes));
    piece_.reset();
    piece_made_ = 0;
    whole_ = true;
    stranger_ = !req_->vouched;
    if (stranger_) {
      // Its buffer grows as it comes (see grow()): a head alone holds nothing.
      piece_size_ = 0;
      return readBody();
    }
    // Held whole from here: room in the budget first, taken at once for the whole length.
    if (!srv_.holdKnown(*this, body_limit_, req_->session, req_->user)) return busy();
    // Read straight into a piece of the body's size, handed over whole once in: what is held
    // is what is counted, and no more than has come is touched.
    piece_size_ = std::max<std::size_t>(body_limit_, 1);
    readBody();
  }

  // No room for the body in the budget: the browser is told to try again in a moment.
  void busy() {
    releaseBody();
    piece_.reset();
    piece_made_ = 0;
    piece_size_ = kPiece;  // what lingers is read into it
    whole_ = false;
    stranger_ = false;
    Response res;
    res.status = 503;
    res.set_header("Retry-After", "1");
    res.set_content(R"({"error":"The server is busy. Try again in a moment."})", "application/json; charset=utf-8");
    res.close = true;
    write(std::move(res));
  }

  void releaseBody() { srv_.releaseBody(*this); }

  // A stranger's body takes room as it comes: its buffer grows to hold what waits to be read
  // (doubling as a body trickles in, never past its length), each growth taken from the
  // budget first. The room it leaves to read into; zero when nothing waits, and the read then
  // only waits for the next bytes (Beast puts them in the connection's buffer, where they are
  // seen next time). False: no room in the budget.
  bool grow(std::size_t& room) {
    beast::error_code ec;
    const std::size_t unread = lowest().socket().available(ec);  // with TLS, a little more than they hold
    const std::size_t waiting = std::min(body_limit_ - body_bytes_, buffer_.size() + (ec ? 0 : unread));
    if (piece_made_ - body_bytes_ < waiting) {
      const std::size_t size = std::min(body_limit_, std::max(body_bytes_ + waiting, 2 * piece_made_));
      std::vector<std::shared_ptr<Link>> closing;
      const bool fits = srv_.holdStranger(*this, size - piece_made_, body_limit_ <= srv_.opt.small_body, closing);
      for (auto& l : closing) l->abort();
      if (!fits) return false;
      auto grown = std::make_unique_for_overwrite<char[]>(size);
      if (body_bytes_ > 0) std::memcpy(grown.get(), piece_.get(), body_bytes_);
      piece_ = std::move(grown);
      piece_made_ = size;
    }
    room = piece_made_ - body_bytes_;
    return true;
  }

  // An "Expect: 100-continue" is answered as the body is first asked for, so a request
  // refused earlier never invites it.
  template <class Next>
  void continueThen(Next next) {
    if (continued_ || !sameText(req_->get_header_value("Expect"), "100-continue")) return next();
    continued_ = true;
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    lowest().expires_after(srv_.opt.read_timeout);
    asio::async_write(stream_, asio::buffer(kContinue, sizeof kContinue - 1),
                      [self = this->shared_from_this(), next](beast::error_code ec, std::size_t) mutable {
                        if (ec) return self->close();
                        next();
                      });
  }

  // Where a body's bytes are read: a piece of kPiece for a streamed one (and for what is let
  // linger), the body itself for one read whole. Made once a body is read.
  char* piece() {
    if (!piece_ || piece_made_ < piece_size_) {
      piece_ = std::make_unique_for_overwrite<char[]>(piece_size_);  // written before it is read
      piece_made_ = piece_size_;
    }
    return piece_.get();
  }

  // When the body must have come so far: read_timeout from now, and never later than its
  // grace and one second for every min_body_rate bytes come since it began.
  Clock::time_point bodyDeadline() const {
    const auto now = Clock::now();
    auto due = now + srv_.opt.read_timeout;
    if (srv_.opt.min_body_rate > 0) {
      const auto earned = std::chrono::milliseconds(body_bytes_ * 1000 / srv_.opt.min_body_rate);
      due = std::min(due, body_start_ + srv_.opt.body_grace + earned);
    }
    return due;
  }

  // One piece of the body into piece(): `done(ec, bytes)` on the loop.
  template <class Done>
  void readPiece(Done done) {
    continueThen([self = this->shared_from_this(), done]() mutable {
      if (!self->body_started_) {
        self->body_started_ = true;
        self->body_start_ = Clock::now();
      }
      auto& body = self->parser_->get().body();
      std::size_t room = 0;
      if (self->stranger_) {
        if (!self->grow(room)) return self->busy();
        body.data = self->piece_.get() + self->body_bytes_;
      } else {
        // A body read whole fills its piece from where it got to; a streamed one's is reused.
        const std::size_t at = self->whole_ ? std::min(self->body_bytes_, self->piece_made_) : 0;
        body.data = self->piece() + at;
        room = self->piece_made_ - at;
      }
      body.size = room;
      self->lowest().expires_at(self->bodyDeadline());
      bhttp::async_read_some(self->stream_, self->buffer_, *self->parser_,
                             [self, done, room](beast::error_code ec, std::size_t) mutable {
                               // Filled: the next piece; a stranger's with no room has only waited
                               // for its next bytes; a body read whole is larger than it said.
                               if (ec == bhttp::error::need_buffer)
                                 ec = room > 0 || (self->stranger_ && self->body_bytes_ < self->body_limit_)
                                          ? beast::error_code{}
                                          : bhttp::error::body_limit;
                               const std::size_t got = room - self->parser_->get().body().size;
                               self->body_bytes_ += got;
                               done(ec, got);
                             });
    });
  }

  // The whole body, on the loop, before the handler has it.
  void readBody() {
    readPiece([self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        if (ec != bhttp::error::body_limit && ec != bhttp::error::bad_chunk && ec != bhttp::error::bad_chunk_extension)
          return self->close();
        Response res;
        res.status = ec == bhttp::error::body_limit ? 413 : 400;
        res.set_content(ec == bhttp::error::body_limit ? R"({"error":"The request is too large."})"
                                                       : R"({"error":"Bad request."})",
                        "application/json; charset=utf-8");
        res.close = true;
        return self->write(std::move(res));
      }
      if (!self->parser_->is_done()) return self->readBody();
      // In whole: the handler's, and the piece let go.
      self->req_->body.assign(self->piece_.get(), self->body_bytes_);
      self->piece_.reset();
      self->piece_made_ = 0;
      self->piece_size_ = kPiece;  // what may linger after the answer is read into one
      self->whole_ = false;
      self->stranger_ = false;
      self->dispatch();
    });
  }

  // ---------------------------------------------------------------- the handler
  void dispatch() {
    stage = Stage::Busy;
    lowest().expires_never();
    if (!streamed_ && srv_.early && runEarly()) return;
    auto self = this->shared_from_this();
    if (!srv_.pool.submit([self] { self->runHandler(); })) close();
  }

  // An answer the handler defers: given once, and only after the handler has returned (the
  // request it was handed stays its own until then).
  struct Later {
    std::mutex m;
    bool returned = false;           // the handler has returned
    bool given = false;              // the reply was called
    std::optional<Response> early;  // given before the handler returned
    std::shared_ptr<Connection> connection;
    ~Later() {
      if (!given && connection) asio::post(connection->srv_.loop, [c = connection] { c->close(); });
    }
  };

  // On a handler thread; the loop leaves the connection alone until it is handed back.
  void runHandler() {
    Request& req = *req_;
    Response& res = *res_;
    ContentReader reader = [this](const DataSink& sink) { return pullBody(sink); };
    std::shared_ptr<Later> later;
    const Defer defer = deferrer(later);
    try {
      srv_.handler(req, res, streamed_ ? &reader : nullptr, defer);
    } catch (const std::exception& e) {
      srv_.log(std::string("request failed: ") + e.what());
      res = Response{};
      res.status = 500;
    } catch (...) {
      srv_.log("request failed");
      res = Response{};
      res.status = 500;
    }
    handled(later, true);
  }

  // On the loop: the server's early part, for a request whose body is in whole. True when it
  // dealt with the request (its answer is going out, or is to be given later); false: the
  // handler's, on a handler thread.
  bool runEarly() {
    std::shared_ptr<Later> later;
    const Defer defer = deferrer(later);
    try {
      if (!srv_.early(*req_, *res_, defer)) return false;
    } catch (const std::exception& e) {
      srv_.log(std::string("request failed: ") + e.what());
      *res_ = Response{};
      res_->status = 500;
    } catch (...) {
      srv_.log("request failed");
      *res_ = Response{};
      res_->status = 500;
    }
    handled(later, false);
    return true;
  }

  // The handler's means to answer later; `later` is made when it is first asked for.
  Defer deferrer(std::shared_ptr<Later>& later) {
    return [this, &later]() -> Reply {
      if (!later) {
        later = std::make_shared<Later>();
        later->connection = this->shared_from_this();
      }
      return [later = later](Response&& answer) {
        std::unique_lock lock(later->m);
        if (later->given) return;
        later->given = true;
        if (!later->returned) {
          later->early.emplace(std::move(answer));
          return;
        }
        lock.unlock();
        later->connection->answer(std::move(answer));
      };
    };
  }

  // The handler has returned: its answer goes, unless it deferred it and the reply has not
  // come yet (it then goes when given, or the connection closes when it never is).
  void handled(const std::shared_ptr<Later>& later, bool handling) {
    Response& res = *res_;
    if (later) {
      std::unique_lock lock(later->m);
      later->returned = true;
      if (!later->early) return;
      res = std::move(*later->early);
    }
    answer(std::move(res), handling);
  }

  // The handler's answer, from any thread (`handling`: the handler's own; on the loop, never).
  void answer(Response&& given, bool handling = false) {
    if (&given != res_.get()) *res_ = std::move(given);
    Response& res = *res_;
    if (!parser_->is_done()) res.close = true;  // what is left of the body is no request
    if (res.provider && !head_only_) {
      // It streams on a handler thread, not on the one that gave it (a password check's).
      if (handling) return streamAnswer();
      if (!srv_.pool.submit([self = this->shared_from_this()] { self->streamAnswer(); }))
        asio::post(srv_.loop, [self = this->shared_from_this()] { self->close(); });
      return;
    }
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      if (!head_only_) return sendNow(res);
    }
    asio::post(srv_.loop, [self = this->shared_from_this()] { self->write(std::move(*self->res_)); });
  }

  // On the thread that gave the answer: it goes straight into the socket, so the browser has
  // it without waiting for the loop to be woken and given a core (on a busy machine, as long
  // again as the answer's own work). The loop is then told to wait for the next request;
  // what the socket would not take at once it writes itself.
  void sendNow(Response& res) {
    const bool keep = keeps(res);
    auto out = std::make_shared<std::string>(bytesOf(res, keep, true));
    std::size_t sent = 0;
    const bool fine = sendWhatFits(*out, sent);
    asio::post(srv_.loop, [self = this->shared_from_this(), out, sent, fine, keep] {
      if (!fine) return self->close();
      self->sendFrom(out, sent, keep);
    });
  }

  // As much of `out` past `sent` as a plain socket takes now, in one go, without waiting;
  // false when it failed or was closed. Under the socket's mutex: a descriptor closed under
  // the send could be another's.
  bool sendWhatFits(const std::string& out, std::size_t& sent) {
    std::lock_guard lock(socket_mutex_);
    if (closed_ || (sent == 0 && srv_.stopping)) return false;  // stopped meanwhile: none begins
    const int fd = lowest().socket().native_handle();
    while (sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
      break;
    }
    // Part out: a stop lets the rest go.
    going_out_ = sent > 0 && sent < out.size();
    return true;
  }

  // On the loop: an answer's bytes from `sent` on, then the next request (or the end). A
  // plain socket takes what it can at once, as sendNow's does; the loop writes the rest as
  // the browser takes it.
  void sendFrom(const std::shared_ptr<std::string>& out, std::size_t sent, bool keep) {
    if (sent == 0 && srv_.stopping) return close();
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      if (sent < out->size() && !sendWhatFits(*out, sent)) return close();
    }
    if (sent == out->size()) return keep ? readHead() : end();
    lowest().expires_after(srv_.opt.read_timeout);
    asio::async_write(stream_, asio::buffer(out->data() + sent, out->size() - sent),
                      [self = this->shared_from_this(), out, keep](beast::error_code ec, std::size_t) {
                        {
                          std::lock_guard lock(self->socket_mutex_);
                          self->going_out_ = false;
                        }
                        if (ec) return self->close();
                        if (keep) return self->readHead();
                        self->end();
                      });
  }

  // The one way an answer's bytes are made, whoever sends them: its head (the server's
  // headers and its own, whether the connection is kept, the body's length) and, when
  // `with_body`, the body that follows it (a provider's comes apart, after the head).
  std::string bytesOf(const Response& res, bool keep, bool with_body) const {
    bhttp::response<bhttp::empty_body> head = head_of(res, keep);
    // An interim answer, "No Content" and "Not Modified" carry no body and say no length.
    const bool bodiless = res.status / 100 == 1 || res.status == 204 || res.status == 304;
    if (!bodiless) head.content_length(res.provider ? res.content_length : res.body.size());
    with_body = with_body && !bodiless && !res.provider;
    std::string out;
    out.reserve(512 + (with_body ? res.body.size() : 0));
    bhttp::response_serializer<bhttp::empty_body> sr(head);
    beast::error_code ec;
    while (!ec && !sr.is_done())
      sr.next(ec, [&](beast::error_code&, const auto& buffers) {
        for (const auto b : beast::buffers_range_ref(buffers)) out.append(static_cast<const char*>(b.data()), b.size());
        sr.consume(beast::buffer_bytes(buffers));
      });
    if (with_body) out += res.body;
    return out;
  }

  // Runs `op` on the loop and waits for what it reports: the handler's thread asks the loop
  // to read or write for it. Every operation ends (closing the socket ends those under way),
  // and the loop runs until the handlers have finished.
  template <class T, class Op>
  T onLoop(Op op) {
    auto done = std::make_shared<std::promise<T>>();
    auto answer = done->get_future();
    asio::post(srv_.loop, [op = std::move(op), done]() mutable { op([done](T v) { done->set_value(std::move(v)); }); });
    return answer.get();
  }

  // The handler's reader: pieces of the body as the loop reads them.
  bool pullBody(const DataSink& sink) {
    struct Piece {
      bool ok = false;
      std::size_t size = 0;
    };
    while (!parser_->is_done()) {
      auto self = this->shared_from_this();
      const Piece p = onLoop<Piece>([self](auto report) {
        self->readPiece([report](beast::error_code ec, std::size_t got) { report(Piece{!ec, got}); });
      });
      if (!p.ok) return false;
      if (p.size > 0 && !sink(piece(), p.size)) return false;
    }
    return true;
  }

  // On the handler's thread: the head, then the provider's pieces as the browser takes them.
  void streamAnswer() {
    Response& res = *res_;
    auto self = this->shared_from_this();
    bool keep = self->keeps(res);
    auto head = std::make_shared<std::string>(bytesOf(res, keep, false));
    bool ok = onLoop<bool>([self, head](auto report) {
      self->lowest().expires_after(self->srv_.opt.read_timeout);
      asio::async_write(self->stream_, asio::buffer(*head), [head, report](beast::error_code ec, std::size_t) {
        report(!ec);
      });
    });
    std::size_t offset = 0;
    const DataSink sink = [&](const char* data, std::size_t size) {
      if (!ok || size == 0) return ok;
      size = std::min(size, res.content_length - offset);
      ok = onLoop<bool>([self, data, size](auto report) {
        self->lowest().expires_after(self->srv_.opt.read_timeout);
        asio::async_write(self->stream_, asio::buffer(data, size),
                          [report](beast::error_code ec, std::size_t) { report(!ec); });
      });
      offset += size;
      return ok;
    };
    while (ok && offset < res.content_length) {
      const std::size_t before = offset;
      if (!res.provider(offset, std::min(kPiece, res.content_length - offset), sink) || offset == before) ok = false;
    }
    asio::post(srv_.loop, [self, keep = ok && keep] {
      if (keep) return self->readHead();
      self->end();
    });
  }

  // ---------------------------------------------------------------- the answer
  bool keeps(const Response& res) const {
    return keep_alive_ && !res.close && parser_ && parser_->is_done() && !srv_.stopping;
  }

  bhttp::response<bhttp::empty_body> head_of(const Response& res, bool keep) const {
    bhttp::response<bhttp::empty_body> head;
    head.version(11);
    head.result(static_cast<unsigned>(res.status));
    for (const auto& [name, value] : srv_.opt.default_headers) head.insert(name, value);
    for (const auto& [name, value] : res.headers) head.insert(name, value);
    head.keep_alive(keep);
    if (keep)
      head.set(bhttp::field::keep_alive,
               "timeout=" + std::to_string(std::max<long long>(
                                1, std::chrono::duration_cast<std::chrono::seconds>(srv_.opt.keep_alive_timeout).count())));
    return head;
  }

  // On the loop: a HEAD request's answer is its head alone.
  void write(const Response& res) {
    stage = Stage::Busy;
    const bool keep = keeps(res);
    sendFrom(std::make_shared<std::string>(bytesOf(res, keep, !head_only_)), 0, keep);
  }

  // The connection ends once its answer is out: the browser is told (no more is sent), and
  // what it still sends (the rest of a body that was refused) is read and dropped for a
  // moment, so that closing with it unread does not reset the connection under the answer.
  void end() {
    lowest().expires_after(kLingerTime);
    StreamTraits<Stream>::shutdown(stream_, [self = this->shared_from_this()] {
      if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        self->lowest().expires_after(kLingerTime);
        self->linger();
      } else {
        self->close();
      }
    });
  }
  void linger() {
    // What lingers is dropped unread: every connection reads it into the loop's one sink.
    lowest().async_read_some(asio::buffer(srv_.sink.get(), kPiece), [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
      self->lingered_ += n;
      if (ec || self->lingered_ > kLingerBytes) return self->close();
      self->linger();
    });
  }

  Server::Impl& srv_;
  Stream stream_;
  const std::string address_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::buffer_body>> parser_;
  std::shared_ptr<Request> req_;
  std::shared_ptr<Response> res_;
  bool first_ = true;
  bool keep_alive_ = false;
  bool head_only_ = false;
  bool streamed_ = false;
  bool continued_ = false;
  std::size_t lingered_ = 0;
  std::size_t body_bytes_ = 0;   // of the body arriving
  bool body_started_ = false;    // asked for, its deadline counted from body_start_
  Clock::time_point body_start_{};
  std::unique_ptr<char[]> piece_;  // made when a body is read: an idle connection has none
  std::size_t piece_made_ = 0;      // its size
  std::size_t piece_size_ = kPiece;  // the size the body being read needs
  bool whole_ = false;               // the body arriving is read whole, into piece_
  bool stranger_ = false;            // and it is a stranger's: piece_ grows as it comes
  std::size_t body_limit_ = 0;       // its length (its limit, in chunks)
  // The socket's closing on the loop and an answer sent straight from a handler's thread
  // (sendNow) exclude each other: a descriptor closed under the send could be another's.
  std::mutex socket_mutex_;
  bool closed_ = false;
  bool going_out_ = false;  // under socket_mutex_: see abort()
};

template <class Stream>
void Server::Impl::serve(tcp::socket socket, std::string address, std::string net) {
  auto c = std::make_shared<Connection<Stream>>(*this, std::move(socket), std::move(address), std::move(net));
  std::vector<std::shared_ptr<Link>> closing;
  {
    std::lock_guard lock(mutex);
    if (!makeRoom(c->net, closing)) {
      refused(c->net);
      c->refuse();
      return;
    }
    countIn(c);
  }
  for (auto& l : closing) l->abort();
  c->start();
}

// Past a limit a connection is answered at once, if it can be without waiting, and closed.
void Server::Impl::refuse(tcp::socket& socket) {
  beast::error_code ec;
  if (!tls) {
    static const char kBusy[] =
        "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n";
    socket.non_blocking(true, ec);
    socket.send(asio::buffer(kBusy, sizeof kBusy - 1), 0, ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
  }
  socket.close(ec);
}

void Server::Impl::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors or memory: wait a moment rather than spin on the error.
      if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
          ec.value() == ENFILE) {
        const auto now = Clock::now();
        if (now - last_accept_failure_logged >= std::chrono::seconds(10)) {
          log("cannot take a connection: " + ec.message());
          last_accept_failure_logged = now;
        }
        accept_pause.expires_after(std::chrono::milliseconds(100));
        accept_pause.async_wait([this](beast::error_code) {
          if (!stopping) accept();
        });
        return;
      }
      return accept();
    }
    beast::error_code aec;
    auto peer = socket.remote_endpoint(aec).address();
    if (peer.is_v6() && peer.to_v6().is_v4_mapped()) peer = peer.to_v6().to_v4();
    std::string address = aec ? std::string() : peer.to_string();
    if (aec) {
      refuse(socket);
      return accept();
    }
    socket.set_option(tcp::no_delay(true), aec);
    std::string net = networkOf(address);
    if (tls)
      serve<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), std::move(address), std::move(net));
    else
      serve<beast::tcp_stream>(std::move(socket), std::move(address), std::move(net));
    accept();
  });
}

Server::Server(Options options, Screen screen, Streamed streamed, Handler handler, Early early)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(screen), std::move(streamed), std::move(handler),
                                   std::move(early))) {}

bool Server::runApart(std::function<void()> fn) { return impl_->pool.submit(std::move(fn)); }

Server::~Server() { stop(); }

int Server::bind() {
  Impl& d = *impl_;
  if (!d.opt.tls_certificate.empty()) {
    d.tls.emplace(asio::ssl::context::tls_server);
    beast::error_code ec;
    d.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_compression,
                       ec);
    SSL_CTX_set_min_proto_version(d.tls->native_handle(), TLS1_2_VERSION);
    if (!ec) d.tls->use_certificate_chain_file(d.opt.tls_certificate, ec);
    if (!ec) d.tls->use_private_key_file(d.opt.tls_private_key, asio::ssl::context::pem, ec);
    if (ec) {
      d.tls.reset();
      throw std::invalid_argument("cannot use the certificate " + d.opt.tls_certificate + ": " + ec.message());
    }
  }
  // Every connection allowed is a descriptor, besides the sessions' own: the limit of open
  // files is raised to the hard limit the system sets this user, and where even that is too
  // low for the connections allowed, fewer are allowed (said in the log), so the server
  // closes idle connections to make room rather than fail to accept.
  rlimit files{};
  const rlim_t wanted = static_cast<rlim_t>(d.opt.max_connections) + kOtherFiles;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    files.rlim_cur = files.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
      const std::size_t fit =
          files.rlim_cur > 2 * kOtherFiles ? static_cast<std::size_t>(files.rlim_cur) - kOtherFiles
                                           : std::max<std::size_t>(16, static_cast<std::size_t>(files.rlim_cur) / 2);
      std::lock_guard lock(d.mutex);
      d.max_connections = std::min(d.opt.max_connections, fit);
      d.log("the limit of open files (" + std::to_string(files.rlim_cur) + ") allows " +
            std::to_string(d.max_connections) + " connections at once rather than " +
            std::to_string(d.opt.max_connections));
    }
  }
  beast::error_code ec;
  tcp::resolver resolver(d.loop);
  auto found = resolver.resolve(d.opt.address, std::to_string(d.opt.port),
                                tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw std::system_error(ec ? ec.value() : EADDRNOTAVAIL, std::generic_category());
  const tcp::endpoint where = found.begin()->endpoint();
  d.acceptor.open(where.protocol(), ec);
  // Reuse of the address only: a port kept by a closed connection may be taken again at once,
  // but a port another server listens on is refused, so two servers never share one port
  // and a browser never lands in another company.
  if (!ec) d.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) d.acceptor.bind(where, ec);
  // Room for an office signing in together: past it the system drops or resets them.
  if (!ec) d.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code ignored;
    d.acceptor.close(ignored);
    throw std::system_error(ec.value(), std::generic_category());
  }
  return d.acceptor.local_endpoint().port();
}

void Server::start() {
  Impl& d = *impl_;
  if (d.started) return;
  d.started = true;
  d.keep_running.emplace(d.loop.get_executor());
  d.accept();
  d.loop_ended = d.loop_over.get_future();
  d.loop_thread = std::thread([&d] {
    for (;;) {
      try {
        d.loop.run();
        d.loop_over.set_value();
        return;
      } catch (const std::exception& e) {
        d.log(std::string("the connection loop failed: ") + e.what());
      }
    }
  });
}

void Server::beginStop() {
  Impl& d = *impl_;
  if (!d.started || d.stopping.exchange(true)) return;
  asio::post(d.loop, [&d] {
    beast::error_code ec;
    d.acceptor.close(ec);
    d.accept_pause.cancel();
    std::vector<std::shared_ptr<Link>> all;
    {
      std::lock_guard lock(d.mutex);
      for (auto& [raw, weak] : d.links)
        if (auto l = weak.lock()) all.push_back(std::move(l));
    }
    for (auto& l : all) l->abort();
  });
}

void Server::stop() {
  Impl& d = *impl_;
  if (!d.started || d.stopped) return;
  beginStop();
  // The handlers end (the server's own stop wakes the ones that wait); what they still ask
  // of the loop it answers, as their sockets are closed. The loop ends once nothing is
  // left for it to do, or after kLingerTime.
  d.pool.shutdown();
  d.keep_running.reset();
  if (d.loop_ended.wait_for(kLingerTime) != std::future_status::ready) d.loop.stop();
  if (d.loop_thread.joinable()) d.loop_thread.join();
  d.stopped = true;
}

std::size_t Server::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->open;
}

std::size_t Server::connectionLimit() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->max_connections;
}

std::size_t Server::bodyBytesHeld(bool strangers) const {
  std::lock_guard lock(impl_->mutex);
  return strangers ? impl_->stranger_body_bytes : impl_->body_bytes;
}

}  // namespace crv::web::http
