// The drawer opened both ways: through the simulated USB library and by the ESC/POS pulse on
// a device file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/components/drawer/drawer.h"

namespace {

using namespace crv::drawer;

// The simulator is one object for the whole process, so each test resets it before and after,
// leaving no port, handle or count behind.
class DrawerTest : public ::testing::Test {
 protected:
  DrawerTest() { simulator().reset(); }
  ~DrawerTest() override { simulator().reset(); }
};

TEST_F(DrawerTest, TheLibraryFindsTheDrawerOnItsPortOpensItOnceAndReleasesTheHandle) {
  simulator().attach(5);
  // Ports 0 to 4 answer 0 and port 5 gives a handle, so the search ends there with a single open.
  const Kick k = openCashDrawer({DrawerKind::UsbLibrary, ""});
  EXPECT_EQ(k.result, KickResult::Opened);
  EXPECT_EQ(simulator().opens(), 1);
  EXPECT_EQ(simulator().handlesHeld(), 0);
}

TEST_F(DrawerTest, NoDrawerOnAnyPortIsNotFoundAndOpensNothing) {
  EXPECT_EQ(openCashDrawer({DrawerKind::UsbLibrary, ""}).result, KickResult::NotFound);
  simulator().attach(9);  // outside the ports the register asks
  EXPECT_EQ(openCashDrawer({DrawerKind::UsbLibrary, ""}).result, KickResult::NotFound);
  EXPECT_EQ(simulator().opens(), 0);
}

TEST_F(DrawerTest, HandleZeroAndReleasedHandlesNeverOpenTheDrawer) {
  simulator().attach(0);
  // A drawer is attached on port 0 here, so the refusal comes from the handle being 0 and not from
  // a missing drawer.
  EXPECT_FALSE(simulator().openDrawer(0));
  const Handle h = simulator().getDrawerHandle(0);
  ASSERT_NE(h, 0u);
  simulator().releaseDrawerHandle(h);
  EXPECT_FALSE(simulator().openDrawer(h));
  EXPECT_EQ(simulator().opens(), 0);
}

TEST_F(DrawerTest, NoneOpensNothing) {
  simulator().attach(0);
  EXPECT_EQ(openCashDrawer({DrawerKind::None, ""}).result, KickResult::NoDrawer);
  EXPECT_EQ(simulator().opens(), 0);
}

TEST_F(DrawerTest, TheEscPosPulseIsWrittenToTheDeviceFile) {
  // mkdtemp writes the folder's name over the six X, so this must be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/crv-drawer-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string device = std::string(dir) + "/lp0";
  { std::ofstream(device).put('X'); }
  EXPECT_EQ(openCashDrawer({DrawerKind::EscPos, device}).result, KickResult::Opened);
  std::ifstream in(device, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The X put there beforehand must still come first: it shows that the pulse is appended and the
  // file is not truncated.
  EXPECT_EQ(bytes, std::string("X") + std::string(reinterpret_cast<const char*>(kEscPosKick), sizeof kEscPosKick));
  std::remove(device.c_str());
  rmdir(dir);
}

TEST_F(DrawerTest, AMissingDeviceIsReportedAndNotCreated) {
  // The process id keeps test runs going on at the same time from sharing a name.
  const std::string device = "/tmp/crv-drawer-missing-device-" + std::to_string(getpid());
  const Kick k = openCashDrawer({DrawerKind::EscPos, device});
  EXPECT_EQ(k.result, KickResult::DeviceFailed);
  EXPECT_NE(k.error.find(device), std::string::npos);
  struct stat st{};
  EXPECT_NE(stat(device.c_str(), &st), 0);
}

}  // namespace
