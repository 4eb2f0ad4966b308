#pragma once
// The register's cash drawer. A drawer opens in one of two ways, chosen by the station's
// setting:
//   - through the USB drawer library (its three calls: a handle for a port, open by handle,
//     release the handle). This platform has no such library of its own: the simulator below
//     stands in for it, a configured port holding one drawer, a table of the handles given
//     out and a count of the times the drawer opened;
//   - by the ESC/POS drawer kick written to the receipt printer's device file (the drawer
//     hangs on the printer's drawer port and opens on the pulse).
//
// A handle is never 0: 0 is the library's answer for "no drawer on this port", and nothing
// here opens a drawer with it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace crv::drawer {

using Handle = std::uint32_t;

// The USB drawer library's calls.
class DrawerLibrary {
 public:
  virtual ~DrawerLibrary() = default;
  // A handle for the drawer on `port` (0 to 8); 0 when there is none.
  virtual Handle getDrawerHandle(int port) = 0;
  // Opens the drawer of a handle given out and not yet released; false otherwise.
  virtual bool openDrawer(Handle h) = 0;
  virtual void releaseDrawerHandle(Handle h) = 0;
};

// The stand-in for the library: one drawer on a configured port (none at first).
class DrawerSimulator final : public DrawerLibrary {
 public:
  // The port the drawer hangs on; -1: no drawer attached.
  void attach(int port);
  int port() const;

  Handle getDrawerHandle(int port) override;
  bool openDrawer(Handle h) override;
  void releaseDrawerHandle(Handle h) override;

  // How often the drawer opened, and the handles given out and not yet released.
  int opens() const;
  int handlesHeld() const;
  // Back to no drawer, no handles, no opens.
  void reset();

 private:
  mutable std::mutex m_;
  int port_ = -1;
  int opens_ = 0;
  Handle next_ = 0;
  std::map<Handle, int> handles_;  // handle -> port
};

// The process's simulator (the library the register calls).
DrawerSimulator& simulator();

// How the station opens its drawer.
enum class DrawerKind { None, UsbLibrary, EscPos };

struct DrawerSettings {
  DrawerKind kind = DrawerKind::None;
  std::string device;  // EscPos: the receipt printer's device file
};

enum class KickResult { NoDrawer, Opened, NotFound, DeviceFailed };
struct Kick {
  KickResult result = KickResult::NoDrawer;
  std::string error;  // DeviceFailed: why the device could not take the pulse
};

// The ESC/POS pulse on drawer pin 2 ("ESC p 0 t1 t2").
inline constexpr unsigned char kEscPosKick[] = {0x1B, 0x70, 0x00, 0x19, 0xFA};

// Opens the drawer as the settings say: the library asked for ports 0 to 8 in turn and the
// first drawer found opened, its handle released after; or the pulse written to the device
// (an existing file only: a mistyped setting never creates one).
Kick openCashDrawer(const DrawerSettings& s, DrawerLibrary& library = simulator());

}  // namespace crv::drawer
