#include "platform/components/drawer/drawer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crv::drawer {

void DrawerSimulator::attach(int port) {
  std::lock_guard<std::mutex> l(m_);
  port_ = port;
}

int DrawerSimulator::port() const {
  std::lock_guard<std::mutex> l(m_);
  return port_;
}

Handle DrawerSimulator::getDrawerHandle(int port) {
  std::lock_guard<std::mutex> l(m_);
  // The test for a negative port comes first, so asking for -1 cannot match a simulator with
  // nothing attached.
  if (port < 0 || port > 8 || port != port_) return 0;
  Handle h = ++next_;
  if (h == 0) h = ++next_;  // after wrapping round, 0 is still never a handle
  handles_[h] = port;
  return h;
}

bool DrawerSimulator::openDrawer(Handle h) {
  std::lock_guard<std::mutex> l(m_);
  auto it = handles_.find(h);
  // A handle goes dead when the drawer moves: one given out for port 5 is refused after attach(2).
  if (h == 0 || it == handles_.end() || it->second != port_) return false;
  ++opens_;
  return true;
}

void DrawerSimulator::releaseDrawerHandle(Handle h) {
  std::lock_guard<std::mutex> l(m_);
  handles_.erase(h);
}

int DrawerSimulator::opens() const {
  std::lock_guard<std::mutex> l(m_);
  return opens_;
}

int DrawerSimulator::handlesHeld() const {
  std::lock_guard<std::mutex> l(m_);
  return static_cast<int>(handles_.size());
}

void DrawerSimulator::reset() {
  std::lock_guard<std::mutex> l(m_);
  port_ = -1;
  opens_ = 0;
  handles_.clear();
}

DrawerSimulator& simulator() {
  static DrawerSimulator s;
  return s;
}

namespace {

Kick kickDevice(const std::string& device) {
  if (device.empty()) return {KickResult::DeviceFailed, "No drawer device is set up."};
  const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND);
  if (fd < 0) return {KickResult::DeviceFailed, device + ": " + std::strerror(errno)};
  std::size_t done = 0;
  while (done < sizeof kEscPosKick) {
    const ssize_t n = ::write(fd, kEscPosKick + done, sizeof kEscPosKick - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The text is built before close, which may overwrite errno.
      const std::string why = device + ": " + std::strerror(errno);
      ::close(fd);
      return {KickResult::DeviceFailed, why};
    }
    done += static_cast<std::size_t>(n);
  }
  // A failed write may be reported only at close, so that counts as a failure too.
  if (::close(fd) != 0) return {KickResult::DeviceFailed, device + ": " + std::strerror(errno)};
  return {KickResult::Opened, {}};
}

}  // namespace

Kick openCashDrawer(const DrawerSettings& s, DrawerLibrary& library) {
  switch (s.kind) {
    case DrawerKind::None:
      return {};
    case DrawerKind::EscPos:
      return kickDevice(s.device);
    case DrawerKind::UsbLibrary:
      for (int port = 0; port <= 8; ++port) {
        const Handle h = library.getDrawerHandle(port);
        // The first port with a drawer decides: if its open fails, higher ports are not tried.
        if (h == 0) continue;
        const bool opened = library.openDrawer(h);
        library.releaseDrawerHandle(h);
        return {opened ? KickResult::Opened : KickResult::NotFound, {}};
      }
      return {KickResult::NotFound, {}};
  }
  return {};
}

}  // namespace crv::drawer
