/*
 * Checks that a window lying partly off a desktop of a given size is moved back onto it, and that
 * a file's written date and time can be read.
 */
#include "platform/suite/crvdata/desktop.h"

#include <gtest/gtest.h>

#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/filedate.h"
#include "platform/ui/window.h"

namespace {

using namespace crv;

TEST(Desktop, WindowsAreMovedWhollyOntoTheVisibleDesktop) {
  struct Case {
    int desktopW, desktopH;  // 0: the default 1024 x 768
    int x, y, w, h;
    int wantX, wantY;
  };
  // A unit is 1.5 px across and 1.625 px down, and results are cut to whole units: 724 / 1.5 =
  // 482.67 gives 482, 605.5 / 1.625 = 372.6 gives 372. At 1920 px wide the last window ends at
  // 1500 px and stays.
  const Case cases[] = {
      {0, 0, 10, 10, 200, 100, 10, 10},       // already on it
      {0, 0, 800, 10, 200, 100, 482, 10},     // 1200 px + 300 px wide: back to 1024 - 300
      {0, 0, -20, -5, 200, 100, 0, 0},        // off the top-left
      {0, 0, 100, 450, 200, 100, 100, 372},   // 731 px + 162.5 px high: back to 768 - 162.5
      {0, 0, 50, 50, 800, 600, 0, 0},         // larger than the desktop
      {1920, 1080, 800, 10, 200, 100, 800, 10},
  };
  for (const Case& c : cases) {
    ds_SetDesktopSize(c.desktopW, c.desktopH);
    ui::Window w("DESKTOP", "Desktop");
    w.at(c.x, c.y, c.w, c.h);
    ds_VisibleOnDesktop(w);
    EXPECT_EQ(w.x(), c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(w.y(), c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(w.width(), c.w);
    EXPECT_EQ(w.height(), c.h);
  }
  ds_SetDesktopSize(0, 0);
  EXPECT_EQ(ds_DesktopSize().width, 1024);

  ui::Window centred("DESKTOP2", "Centred");
  // 900 units is 1350 px, past the default 1024, so only a skipped move leaves x unchanged.
  centred.at(900, 900, 100, 100).center();
  ds_VisibleOnDesktop(centred);
  EXPECT_EQ(centred.x(), 900) << "the front end places a centred window";
  EXPECT_NE(ds_GetHModule(), 0);
}

TEST(FileDate, ReadsWhenAFileWasWritten) {
  const std::string file = uniqueTempName("filedate", "txt");
  ASSERT_TRUE(writeFileAtomic(file, "x"));
  const Date today = TODAY();
  EXPECT_EQ(GETFILEDATE(file), today);
  const Time t = GETFILETIME(file);
  EXPECT_GT(t, 0);
  EXPECT_LE(t, CLOCK());
  // A missing file gives 0 for both, which is why the time above must exceed 0.
  EXPECT_EQ(GETFILEDATE(file + ".missing"), 0);
  EXPECT_EQ(GETFILETIME(file + ".missing"), 0);
  REMOVE(file);
}

}  // namespace
