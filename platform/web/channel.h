#pragma once
// The message channel between the web server and a session's worker process.
//
// Both directions carry frames over one stream socket: a 4-byte unsigned length in
// network byte order, then exactly that many bytes of UTF-8 JSON text holding one JSON
// value. A frame that is empty, longer than kMaxFrameBytes or not valid JSON breaks the
// channel: the reader treats it as closed, because nothing after it can be trusted to
// start on a frame boundary.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace crv::web {

inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::size_t kMaxFrameBytes = std::size_t{16} << 20;

struct FrameError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The frame for one message; the JSON text is compact, and text that is not valid UTF-8
// is replaced rather than refused, so a stray byte in data never kills a session.
std::string encodeFrame(const nlohmann::json& message);
// The frame around JSON text that is already known to be valid. Throws FrameError when
// it is empty or too long.
std::string encodeFrameText(std::string_view json_text);

// A worker tells the server it has carried out the browser's actions up to number `seq`
// (their "seq") and waits for the browser again: every message it sent for them is already
// on the channel before this one. The server takes this message for itself and never hands
// it to the browser; it lets the server answer an action with the action's own outcome.
std::string idleText(long long seq);
// The number an idle message carries; nullopt for any other message.
std::optional<long long> idleSeq(std::string_view json_text);

// Whether text is one JSON value, exactly as nlohmann::json::accept() says, in a fraction of
// its time.
bool isJsonText(std::string_view text);

// Collects bytes from a stream and hands back whole frames.
class FrameReader {
 public:
  void append(const char* data, std::size_t n);
  // The next complete frame's JSON text, checked to be one valid JSON value; nullopt
  // while more bytes are needed. Throws FrameError on a bad length or bad JSON.
  std::optional<std::string> nextText();
  // The same, parsed.
  std::optional<nlohmann::json> next();
  std::size_t buffered() const { return buf_.size() - pos_; }

 private:
  std::string buf_;
  std::size_t pos_ = 0;
};

// The worker's end of its session's channel. send() and receive() may be used from
// different threads; each is serialised with itself.
class SessionChannel {
 public:
  // Takes ownership of a connected stream socket.
  explicit SessionChannel(int fd);
  ~SessionChannel();
  SessionChannel(const SessionChannel&) = delete;
  SessionChannel& operator=(const SessionChannel&) = delete;

  // Sends one message; blocks while the server is not taking messages (it stops reading
  // when the browser falls far behind). False once the channel is closed.
  bool send(const nlohmann::json& message);
  // The same for JSON text that is already known to be valid.
  bool sendText(std::string_view json_text);
  // Two such messages in one write, so the server wakes once for both; `second` may be
  // empty (then only `first` goes).
  bool sendTexts(std::string_view first, std::string_view second);
  // The next message from the browser, waiting at most `timeout` (negative: no limit).
  // nullopt on time-out or when the channel is closed; closed() tells them apart.
  std::optional<nlohmann::json> receive(std::chrono::milliseconds timeout);
  std::optional<nlohmann::json> receive() { return receive(std::chrono::milliseconds(-1)); }
  // The next message if it has already come, without waiting: a whole one already read,
  // else (when `read`) what the socket holds now, read once. nullopt when none has come yet
  // (or only part of one) or the channel is closed; closed() tells them apart.
  std::optional<nlohmann::json> receiveNow(bool read = true);
  // True once the server has gone or the channel broke (including a bad frame).
  bool closed() const { return closed_.load(); }
  // The socket, for a driver that waits on it together with other things; readable
  // when receive() would not block. Reading it directly bypasses the framing.
  int fd() const { return fd_; }

 private:
  // Under receive_mutex_: receiveNow's work; a bad frame closes the channel.
  std::optional<nlohmann::json> takeNow(bool read);

  int fd_;
  std::atomic<bool> closed_{false};
  std::mutex send_mutex_;
  std::mutex receive_mutex_;
  FrameReader reader_;
};

}  // namespace crv::web
