#pragma once
// A web server of the tool's own on 127.0.0.1, and connections to it from loopback addresses of
// the tool's choosing, so a tool can play many addresses (the server counts its limits by
// address).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/web/server.h"

namespace crv::bench {

// The server's settings with everything it keeps in the folder `root` (made by the tool), on
// any free port.
inline web::WebConfig serverIn(const std::string& root) {
  web::WebConfig config;
  config.port = 0;
  config.company_folder = root;
  config.static_folder = root;
  config.session_files = root + "/sessions";
  return config;
}

// The connected socket, or -1.
inline int connectFrom(const std::string& from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in own{};
  own.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &own.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One answer on the socket: its head and as much body as its Content-Length says, or what came
// before the server closed the connection or `until` passed.
inline std::string readAnswer(int fd, std::chrono::steady_clock::time_point until) {
  std::string text;
  char buf[4096];
  for (int rounds = 0; rounds < 1000; ++rounds) {
    const std::size_t head = text.find("\r\n\r\n");
    if (head != std::string::npos) {
      const std::size_t at = text.find("Content-Length: ");
      const std::size_t length = at != std::string::npos && at < head ? std::stoul(text.substr(at + 16)) : 0;
      if (text.size() >= head + 4 + length) break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// The status of an answer ("HTTP/1.1 401 ..." → 401), 0 for none.
inline int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
}

}  // namespace crv::bench
