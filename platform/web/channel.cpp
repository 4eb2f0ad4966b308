#include "platform/web/channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace crv::web {

namespace {

void putLength(std::string& out, std::size_t n) {
  out.push_back(static_cast<char>((n >> 24) & 0xff));
  out.push_back(static_cast<char>((n >> 16) & 0xff));
  out.push_back(static_cast<char>((n >> 8) & 0xff));
  out.push_back(static_cast<char>(n & 0xff));
}

}  // namespace

std::string encodeFrameText(std::string_view json_text) {
  if (json_text.empty()) throw FrameError("empty message");
  if (json_text.size() > kMaxFrameBytes) throw FrameError("message too long");
  std::string out;
  out.reserve(kFrameHeaderBytes + json_text.size());
  putLength(out, json_text.size());
  out.append(json_text);
  return out;
}

std::string encodeFrame(const nlohmann::json& message) {
  return encodeFrameText(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

namespace {
constexpr std::string_view kIdlePrefix = "{\"idle\":";
}

std::string idleText(long long seq) {
  std::string out(kIdlePrefix);
  out += std::to_string(seq);
  out += '}';
  return out;
}

std::optional<long long> idleSeq(std::string_view json_text) {
  if (json_text.size() < kIdlePrefix.size() + 2 || json_text.substr(0, kIdlePrefix.size()) != kIdlePrefix ||
      json_text.back() != '}')
    return std::nullopt;
  long long n = 0;
  const std::string_view digits = json_text.substr(kIdlePrefix.size(), json_text.size() - kIdlePrefix.size() - 1);
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

void FrameReader::append(const char* data, std::size_t n) {
  // Drop what has been consumed once it is the larger part, so a long-lived channel does
  // not keep every byte it ever read.
  if (pos_ > 0 && pos_ >= buf_.size() / 2) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(data, n);
}

namespace {

// Takes the next frame's text out of buf starting at pos, or nullopt if incomplete.
std::optional<std::string_view> takeFrame(const std::string& buf, std::size_t& pos) {
  if (buf.size() - pos < kFrameHeaderBytes) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(buf.data() + pos);
  const std::size_t n = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
  if (n == 0 || n > kMaxFrameBytes) throw FrameError("bad frame length");
  if (buf.size() - pos - kFrameHeaderBytes < n) return std::nullopt;
  std::string_view text(buf.data() + pos + kFrameHeaderBytes, n);
  pos += kFrameHeaderBytes + n;
  return text;
}

}  // namespace

std::optional<std::string> FrameReader::nextText() {
  auto text = takeFrame(buf_, pos_);
  if (!text) return std::nullopt;
  if (!nlohmann::json::accept(*text)) throw FrameError("frame is not valid JSON");
  return std::string(*text);
}

std::optional<nlohmann::json> FrameReader::next() {
  auto text = takeFrame(buf_, pos_);
  if (!text) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded()) throw FrameError("frame is not valid JSON");
  return value;
}

SessionChannel::SessionChannel(int fd) : fd_(fd) {}

SessionChannel::~SessionChannel() {
  if (fd_ >= 0) ::close(fd_);
}

bool SessionChannel::send(const nlohmann::json& message) {
  return sendText(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool SessionChannel::sendText(std::string_view json_text) {
  if (json_text.empty() || json_text.size() > kMaxFrameBytes) return false;  // the channel itself is still sound
  // The header and the text leave together, without copying the text into a frame first.
  std::string header;
  putLength(header, json_text.size());
  iovec parts[2] = {{header.data(), header.size()}, {const_cast<char*>(json_text.data()), json_text.size()}};
  std::lock_guard lock(send_mutex_);
  if (closed_) return false;
  std::size_t done = 0;
  const std::size_t total = header.size() + json_text.size();
  while (done < total) {
    iovec* part = parts;
    int count = 2;
    if (done >= header.size()) {
      part = &parts[1];
      count = 1;
      part->iov_base = const_cast<char*>(json_text.data()) + (done - header.size());
      part->iov_len = json_text.size() - (done - header.size());
    } else {
      parts[0].iov_base = header.data() + done;
      parts[0].iov_len = header.size() - done;
    }
    msghdr msg{};
    msg.msg_iov = part;
    msg.msg_iovlen = static_cast<decltype(msg.msg_iovlen)>(count);
    ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      closed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<nlohmann::json> SessionChannel::receive(std::chrono::milliseconds timeout) {
  return receive(timeout, -1);
}

std::optional<nlohmann::json> SessionChannel::receive(std::chrono::milliseconds timeout, int wake_fd) {
  using Clock = std::chrono::steady_clock;
  std::lock_guard lock(receive_mutex_);
  const bool forever = timeout.count() < 0;
  const auto deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
  char buf[65536];
  for (;;) {
    try {
      if (auto message = reader_.next()) return message;
    } catch (const FrameError&) {
      if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
      return std::nullopt;
    }
    if (closed_) return std::nullopt;
    int wait_ms = -1;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left < 0) left = 0;
      wait_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd pfd[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int r = ::poll(pfd, wake_fd >= 0 ? 2 : 1, wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      closed_ = true;
      return std::nullopt;
    }
    // Timed out or called away; a partly read frame stays buffered.
    if (r == 0 || (pfd[1].revents && !pfd[0].revents)) return std::nullopt;
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      closed_ = true;
      return std::nullopt;
    }
    if (n == 0) {
      closed_ = true;
      return std::nullopt;
    }
    reader_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace crv::web
