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

// ---- checking a frame's text without building it --------------------------------------------
//
// The server hands each of the worker's frames to the browser as it is, so it checks them:
// a whole page of a list passes here on every page down, and checking it by the JSON library
// costs several times building nothing but a yes or no. What is valid is exactly what the
// library accepts (the channel's tests hold the two side by side): UTF-8 checked in strings,
// escapes with paired surrogates, a leading byte order mark skipped, the text ending at a NUL
// byte after its value.
namespace {

using Byte = const unsigned char*;

bool hex4(Byte p, Byte end, unsigned& out) {
  if (end - p < 4) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned c = p[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    out = out * 16 + d;
  }
  return true;
}

// p is just past the opening quote; on success just past the closing one.
bool scanString(Byte& p, Byte end) {
  for (;;) {
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
    if (p == end) return false;
    const unsigned c = *p;
    if (c == '"') {
      ++p;
      return true;
    }
    if (c < 0x20) return false;
    if (c == '\\') {
      if (++p == end) return false;
      switch (*p) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
          ++p;
          continue;
        case 'u': {
          unsigned u;
          if (!hex4(p + 1, end, u)) return false;
          p += 5;
          if (u >= 0xDC00 && u <= 0xDFFF) return false;
          if (u >= 0xD800 && u <= 0xDBFF) {
            unsigned low;
            if (end - p < 6 || p[0] != '\\' || p[1] != 'u' || !hex4(p + 2, end, low) || low < 0xDC00 || low > 0xDFFF)
              return false;
            p += 6;
          }
          continue;
        }
        default:
          return false;
      }
    }
    // A multi-byte UTF-8 sequence: the well-formed ones only.
    auto next = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) { return end - p > i && p[i] >= lo && p[i] <= hi; };
    int n;
    if (c >= 0xC2 && c <= 0xDF)
      n = next(1) ? 2 : 0;
    else if (c == 0xE0)
      n = next(1, 0xA0) && next(2) ? 3 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
      n = next(1) && next(2) ? 3 : 0;
    else if (c == 0xED)
      n = next(1, 0x80, 0x9F) && next(2) ? 3 : 0;
    else if (c == 0xF0)
      n = next(1, 0x90) && next(2) && next(3) ? 4 : 0;
    else if (c >= 0xF1 && c <= 0xF3)
      n = next(1) && next(2) && next(3) ? 4 : 0;
    else if (c == 0xF4)
      n = next(1, 0x80, 0x8F) && next(2) && next(3) ? 4 : 0;
    else
      n = 0;
    if (n == 0) return false;
    p += n;
  }
}

bool scanDigits(Byte& p, Byte end) {
  const Byte start = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  return p > start;
}

bool scanNumber(Byte& p, Byte end) {
  const Byte start = p;
  if (*p == '-') ++p;
  if (p == end) return false;
  if (*p == '0')
    ++p;
  else if (!scanDigits(p, end))
    return false;
  bool plain = p - start <= 18;  // an integer that fits in 64 bits
  if (p < end && *p == '.') {
    ++p;
    if (!scanDigits(p, end)) return false;
    plain = false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!scanDigits(p, end)) return false;
    plain = false;
  }
  // Whether any other number is too large for a double, the library itself says.
  return plain ||
         nlohmann::json::accept(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)));
}

void skipSpace(Byte& p, Byte end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
}

bool scanWord(Byte& p, Byte end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() ||
      std::string_view(reinterpret_cast<const char*>(p), word.size()) != word)
    return false;
  p += word.size();
  return true;
}

// After '{' or ',' in an object: a name and its colon.
bool scanName(Byte& p, Byte end) {
  skipSpace(p, end);
  if (p == end || *p != '"') return false;
  ++p;
  if (!scanString(p, end)) return false;
  skipSpace(p, end);
  if (p == end || *p != ':') return false;
  ++p;
  return true;
}

}  // namespace

bool isJsonText(std::string_view text) {
  Byte p = reinterpret_cast<Byte>(text.data());
  const Byte end = p + text.size();
  if (p < end && *p == 0xEF) {
    if (end - p < 3 || p[1] != 0xBB || p[2] != 0xBF) return false;
    p += 3;
  }
  std::string open;  // the containers around the next value, innermost last
  for (;;) {
    skipSpace(p, end);
    if (p == end) return false;
    switch (*p) {
      case '{':
        ++p;
        skipSpace(p, end);
        if (p < end && *p == '}') {
          ++p;
          break;
        }
        open.push_back('}');
        if (!scanName(p, end)) return false;
        continue;
      case '[':
        ++p;
        skipSpace(p, end);
        if (p < end && *p == ']') {
          ++p;
          break;
        }
        open.push_back(']');
        continue;
      case '"':
        ++p;
        if (!scanString(p, end)) return false;
        break;
      case 't':
        if (!scanWord(p, end, "true")) return false;
        break;
      case 'f':
        if (!scanWord(p, end, "false")) return false;
        break;
      case 'n':
        if (!scanWord(p, end, "null")) return false;
        break;
      default:
        if (*p != '-' && (*p < '0' || *p > '9')) return false;
        if (!scanNumber(p, end)) return false;
        break;
    }
    // A value ended: close what it ends, or go on to the next one.
    for (;;) {
      skipSpace(p, end);
      // As the library does, a NUL byte ends the text.
      if (open.empty()) return p == end || *p == 0;
      if (p == end) return false;
      if (*p == ',') {
        ++p;
        if (open.back() == '}' && !scanName(p, end)) return false;
        break;
      }
      if (*p != static_cast<unsigned char>(open.back())) return false;
      ++p;
      open.pop_back();
    }
  }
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
  if (!isJsonText(*text)) throw FrameError("frame is not valid JSON");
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

bool SessionChannel::sendText(std::string_view json_text) { return sendTexts(json_text, {}); }

bool SessionChannel::sendTexts(std::string_view first, std::string_view second) {
  for (std::string_view text : {first, second})
    if (text.size() > kMaxFrameBytes) return false;  // the channel itself is still sound
  if (first.empty()) return false;
  // Headers and texts leave together, without copying the texts into frames first.
  std::string headers;
  putLength(headers, first.size());
  putLength(headers, second.size());
  iovec parts[4] = {{headers.data(), kFrameHeaderBytes},
                    {const_cast<char*>(first.data()), first.size()},
                    {headers.data() + kFrameHeaderBytes, kFrameHeaderBytes},
                    {const_cast<char*>(second.data()), second.size()}};
  int count = second.empty() ? 2 : 4;
  iovec* part = parts;
  std::lock_guard lock(send_mutex_);
  if (closed_) return false;
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = part;
    msg.msg_iovlen = static_cast<decltype(msg.msg_iovlen)>(count);
    ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      closed_ = true;
      return false;
    }
    // What went: whole parts dropped, a part sent in half moved on.
    auto sent = static_cast<std::size_t>(n);
    for (; count > 0 && sent >= part->iov_len; --count, ++part) sent -= part->iov_len;
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + sent;
      part->iov_len -= sent;
    }
  }
  return true;
}

std::optional<nlohmann::json> SessionChannel::receiveNow(bool read) {
  std::lock_guard lock(receive_mutex_);
  return takeNow(read);
}

std::optional<nlohmann::json> SessionChannel::takeNow(bool read) {
  char buf[65536];
  for (;;) {
    try {
      if (auto message = reader_.next()) return message;
    } catch (const FrameError&) {
      if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
      return std::nullopt;
    }
    if (closed_ || !read) return std::nullopt;
    read = false;
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) read = true;
      else if (errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
      continue;
    }
    if (n == 0) {
      closed_ = true;
      return std::nullopt;
    }
    reader_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<nlohmann::json> SessionChannel::receive(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  std::lock_guard lock(receive_mutex_);
  const bool forever = timeout.count() < 0;
  const auto deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
  for (;;) {
    if (auto message = takeNow(true)) return message;
    if (closed_) return std::nullopt;
    int wait_ms = -1;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left < 0) left = 0;
      wait_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, wait_ms);
    if (r < 0 && errno != EINTR) {
      closed_ = true;
      return std::nullopt;
    }
    if (r == 0) return std::nullopt;  // timed out; a partly read frame stays buffered
  }
}

}  // namespace crv::web
