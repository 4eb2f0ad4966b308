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

#include <atomic>
#include <cerrno>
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

}  // namespace

// One connection, whatever its stream; what the loop needs of it at the stop.
struct Link {
  virtual ~Link() = default;
  virtual void abort() = 0;  // on the loop
};

struct Server::Impl {
  Impl(Options o, Screen s, Streamed st, Handler h)
      : opt(std::move(o)), screen(std::move(s)), streamed(std::move(st)), handler(std::move(h)),
        pool(std::max<std::size_t>(2, opt.max_threads), opt.kept_threads, opt.idle_thread_end) {}

  void log(const std::string& text) const {
    if (opt.log) opt.log(text);
  }

  const Options opt;
  const Screen screen;
  const Streamed streamed;
  const Handler handler;

  // Declared before the loop: connections still held by it when it is destroyed count
  // themselves out here, and TLS streams need their context.
  mutable std::mutex mutex;
  std::size_t open = 0;
  std::map<std::string, std::size_t> per_address;
  std::map<Link*, std::weak_ptr<Link>> links;
  Clock::time_point last_refusal_logged{};
  Clock::time_point last_accept_failure_logged{};
  std::size_t refused_unlogged = 0;
  std::optional<asio::ssl::context> tls;

  asio::io_context loop{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  tcp::acceptor acceptor{loop};
  asio::steady_timer accept_pause{loop};
  std::thread loop_thread;
  std::atomic<bool> stopping{false};
  bool started = false;
  GrowingPool pool;

  // Counted in as it is accepted; false (not counted) past a limit.
  bool admit(const std::string& address) {
    std::lock_guard lock(mutex);
    std::size_t& mine = per_address[address];
    if (open >= opt.max_connections || mine >= opt.max_connections_per_address) {
      if (mine == 0) per_address.erase(address);
      ++refused_unlogged;
      const auto now = Clock::now();
      if (now - last_refusal_logged >= std::chrono::seconds(10)) {
        log("connections refused: " + std::to_string(refused_unlogged) + " past the limit of " +
            std::to_string(open >= opt.max_connections ? opt.max_connections : opt.max_connections_per_address) +
            (open >= opt.max_connections ? " open connections" : " open connections from " + address));
        refused_unlogged = 0;
        last_refusal_logged = now;
      }
      return false;
    }
    ++mine;
    ++open;
    return true;
  }
  void release(const std::string& address, Link* link) {
    std::lock_guard lock(mutex);
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second == 0) per_address.erase(it);
    --open;
    links.erase(link);
  }

  void accept();
  void refuse(tcp::socket& socket);
  template <class Stream>
  void serve(tcp::socket socket, std::string address);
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
  Connection(Server::Impl& server, tcp::socket socket, std::string address)
      : srv_(server),
        stream_(StreamTraits<Stream>::make(std::move(socket), server.tls ? &*server.tls : nullptr)),
        address_(std::move(address)) {}
  ~Connection() override { srv_.release(address_, this); }

  void start() {
    // The first request's head is due within head_timeout of the connection's start, its
    // TLS handshake included.
    lowest().expires_after(srv_.opt.head_timeout);
    StreamTraits<Stream>::handshake(stream_, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return self->close();
      self->readHead();
    });
  }

  void abort() override { close(); }

 private:
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

  void close() {
    beast::error_code ec;
    lowest().socket().close(ec);
  }

  // ---------------------------------------------------------------- the request
  void readHead() {
    if (srv_.stopping) return close();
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
      // socket and this wait.
      lowest().expires_after(srv_.opt.keep_alive_timeout);
      stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec,
                                                                                      std::size_t n) {
        if (ec) return self->close();
        self->buffer_.commit(n);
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
    streamed_ = srv_.streamed && srv_.streamed(*req_);
    if (streamed_) return dispatch();  // the handler counts what it takes
    parser_->body_limit(srv_.opt.max_body_bytes);
    if (parser_->is_done()) return dispatch();
    readBody();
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

  // One piece of the body into piece_: `done(ec, bytes)` on the loop.
  template <class Done>
  void readPiece(Done done) {
    continueThen([self = this->shared_from_this(), done]() mutable {
      auto& body = self->parser_->get().body();
      body.data = self->piece_;
      body.size = sizeof self->piece_;
      self->lowest().expires_after(self->srv_.opt.read_timeout);
      bhttp::async_read_some(self->stream_, self->buffer_, *self->parser_,
                             [self, done](beast::error_code ec, std::size_t) mutable {
                               if (ec == bhttp::error::need_buffer) ec = {};
                               const std::size_t got = sizeof self->piece_ - self->parser_->get().body().size;
                               done(ec, got);
                             });
    });
  }

  // The whole body, on the loop, before the handler has it.
  void readBody() {
    readPiece([self = this->shared_from_this()](beast::error_code ec, std::size_t got) {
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
      self->req_->body.append(self->piece_, got);
      if (self->parser_->is_done()) return self->dispatch();
      self->readBody();
    });
  }

  // ---------------------------------------------------------------- the handler
  void dispatch() {
    lowest().expires_never();
    auto self = this->shared_from_this();
    if (!srv_.pool.submit([self] { self->runHandler(); })) close();
  }

  // On a handler thread; the loop leaves the connection alone until it is handed back.
  void runHandler() {
    Request& req = *req_;
    Response& res = *res_;
    ContentReader reader = [this](const DataSink& sink) { return pullBody(sink); };
    try {
      srv_.handler(req, res, streamed_ ? &reader : nullptr);
    } catch (const std::exception& e) {
      srv_.log(std::string("request failed: ") + e.what());
      res = Response{};
      res.status = 500;
    } catch (...) {
      srv_.log("request failed");
      res = Response{};
      res.status = 500;
    }
    if (!parser_->is_done()) res.close = true;  // what is left of the body is no request
    if (res.provider && !head_only_) return streamAnswer();
    asio::post(srv_.loop, [self = this->shared_from_this()] { self->write(std::move(*self->res_)); });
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
      if (p.size > 0 && !sink(piece_, p.size)) return false;
    }
    return true;
  }

  // On the handler's thread: the head, then the provider's pieces as the browser takes them.
  void streamAnswer() {
    Response& res = *res_;
    auto self = this->shared_from_this();
    bool keep = self->keeps(res);
    auto head = std::make_shared<bhttp::response<bhttp::empty_body>>(head_of(res, keep));
    head->content_length(res.content_length);
    bool ok = onLoop<bool>([self, head](auto report) {
      auto sr = std::make_shared<bhttp::response_serializer<bhttp::empty_body>>(*head);
      self->lowest().expires_after(self->srv_.opt.read_timeout);
      bhttp::async_write_header(self->stream_, *sr, [head, sr, report](beast::error_code ec, std::size_t) {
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

  // On the loop.
  void write(Response res) {
    const bool keep = keeps(res);
    auto head = head_of(res, keep);
    auto self = this->shared_from_this();
    lowest().expires_after(srv_.opt.read_timeout);
    auto after = [self, keep](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (keep) return self->readHead();
      self->end();
    };
    if (head_only_) {
      head.content_length(res.provider ? res.content_length : res.body.size());
      auto msg = std::make_shared<bhttp::response<bhttp::empty_body>>(std::move(head));
      auto sr = std::make_shared<bhttp::response_serializer<bhttp::empty_body>>(*msg);
      bhttp::async_write_header(stream_, *sr, [msg, sr, after](beast::error_code ec, std::size_t n) { after(ec, n); });
      return;
    }
    auto msg = std::make_shared<bhttp::response<bhttp::string_body>>(std::move(head));
    msg->body() = std::move(res.body);
    msg->prepare_payload();
    bhttp::async_write(stream_, *msg, [msg, after](beast::error_code ec, std::size_t n) { after(ec, n); });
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
    lowest().async_read_some(asio::buffer(piece_), [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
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
  char piece_[kPiece];
};

template <class Stream>
void Server::Impl::serve(tcp::socket socket, std::string address) {
  auto c = std::make_shared<Connection<Stream>>(*this, std::move(socket), std::move(address));
  {
    std::lock_guard lock(mutex);
    links[c.get()] = c;
  }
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
    if (aec || !admit(address)) {
      refuse(socket);
      return accept();
    }
    socket.set_option(tcp::no_delay(true), aec);
    if (tls)
      serve<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), std::move(address));
    else
      serve<beast::tcp_stream>(std::move(socket), std::move(address));
    accept();
  });
}

Server::Server(Options options, Screen screen, Streamed streamed, Handler handler)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(screen), std::move(streamed), std::move(handler))) {}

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
  // files is raised as far as the system lets this user, so the limits above are met first.
  rlimit files{};
  const rlim_t wanted = static_cast<rlim_t>(d.opt.max_connections) + 1024;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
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
  d.loop_thread = std::thread([&d] {
    for (;;) {
      try {
        d.loop.run();
        return;
      } catch (const std::exception& e) {
        d.log(std::string("the connection loop failed: ") + e.what());
      }
    }
  });
}

void Server::stop() {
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
  // The handlers end (the server's own stop wakes the ones that wait); what they still ask
  // of the loop it answers, as their sockets are closed.
  d.pool.shutdown();
  d.keep_running.reset();
  d.loop.stop();
  if (d.loop_thread.joinable()) d.loop_thread.join();
}

std::size_t Server::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->open;
}

}  // namespace crv::web::http
