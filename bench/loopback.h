#pragma once
// A web server of the tool's own on 127.0.0.1, and connections to it from loopback addresses of
// the tool's choosing, so a tool can play many addresses (the server counts its limits by
// address).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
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

}  // namespace crv::bench
