/*
 * Checks the code that sends the user to web pages and help topics: training videos, a map of an
 * address, and the HTML help. The tests read back what was offered from abc::OfferedDocuments(), a
 * list shared by the whole program, so the fixture empties it around each test. Settings go into
 * the QYSetup.ini of a temporary company, and a Script states which messages and windows must
 * appear and how they are answered while the code under test runs. The map tests also fill global
 * record buffers and JOBFIELD before they call anything.
 */
#include "platform/suite/crvmisc/openers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/abc/opendocument.h"
#include "platform/abc/window.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class Openers : public ::testing::Test {
 protected:
  void SetUp() override { abc::ClearOfferedDocuments(); }
  void TearDown() override {
    abc::ClearOfferedDocuments();
    // mapAddress reads this global to choose its record, so a value left here would carry over
    // into the next test.
    JOBFIELD = "";
  }
  // A failed ASSERT_TRUE leaves only this helper, not the calling test, which would go on without
  // the setting.
  void setting(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(PUTINI(section, key, value, company.file("QYSetup.ini")));
  }
  // Built anew for each test and destroyed only after TearDown has run, so settings written by one
  // test are not seen by another.
  crvtest::TempCompany company;
};

// A space must become %20 and not a plus sign, while the tilde passes through unchanged.
TEST_F(Openers, UrlEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(urlEncode("12 Main St, Apt #4 & Co~"), "12%20Main%20St%2C%20Apt%20%234%20%26%20Co~");
  // Encoding works byte by byte: the accented letter is the two UTF-8 bytes C3 A9 and comes out as
  // %C3%A9.
  EXPECT_EQ(urlEncode("Caf\xC3\xA9/?="), "Caf%C3%A9%2F%3F%3D");
}

// A topic with its own key under "Training Videos" uses that address as it stands. Otherwise the
// page is built from the TrainingVideos base, the topic and ".htm".
TEST_F(Openers, TrainingVideosOpenWhenConfigured) {
  setting("Training Videos", "ARCust", "https://videos.example.com/customers");
  setting("Quillon Corvane", "TrainingVideos", "https://videos.example.com/ar/");
  EXPECT_EQ(PLAYTRAINING("ARCust"), "https://videos.example.com/customers");
  // The trailing blanks of the topic must be dropped before ".htm" is added, or they would end up
  // inside the address.
  EXPECT_EQ(PLAYTRAINING("ARRecEnt  "), "https://videos.example.com/ar/ARRecEnt.htm");
  EXPECT_EQ(abc::OfferedDocuments(), (std::vector<std::string>{"https://videos.example.com/customers",
                                                              "https://videos.example.com/ar/ARRecEnt.htm"}));
}

TEST_F(Openers, ATopicWithoutAVideoSaysSo) {
  Script s;
  s.expectMessage("No training video is available for ARAIA.", "Training Video", ICON::Information).answer(BUTTON::OK);
  // Starts filled so that a blank answer can only come from PLAYTRAINING.
  Str<255> answer = "x";
  runWithScript(s, [&] { answer = PLAYTRAINING("ARAIA"); });
  EXPECT_TRUE(answer.blank());
  EXPECT_TRUE(abc::OfferedDocuments().empty());
}

TEST_F(Openers, MapsTheAddressOfTheRecordJobfieldNames) {
  ARC.Address = "12 Main St";
  ARC.Address2 = "Suite 4";
  ARC.City = "Springfield";
  ARC.State = "IL";
  ARC.Zip = "62701";
  ARS.Address1 = "7 Dock Rd";
  ARS.City = "Peoria";
  CMM.Address1 = "";
  struct Case {
    const char* jobfield;
    const char* address;
  };
  // Parts are joined by commas, with a space between state and zip. Blank parts leave no stray
  // comma, as the ship-to address with only a street and a city shows.
  const Case cases[] = {
      {"Customer", "12 Main St, Suite 4, Springfield, IL 62701"},
      {"ShipTo", "7 Dock Rd, Peoria"},
  };
  for (const Case& c : cases) {
    JOBFIELD = c.jobfield;
    EXPECT_EQ(mapAddress(), c.address);
    // The comparison below is with the whole list, so the page of the preceding case has to go
    // first.
    abc::ClearOfferedDocuments();
    DISPLAYMAP();
    EXPECT_EQ(abc::OfferedDocuments(),
              (std::vector<std::string>{"https://www.openstreetmap.org/search?query=" + urlEncode(c.address)}));
  }

  // This setting replaces the default map address; the encoded postal address is simply added to
  // its end.
  setting("Quillon Corvane", "MapSearchURL", "https://maps.example.com/?q=");
  JOBFIELD = "ShipTo";
  EXPECT_EQ(mapPage(), "https://maps.example.com/?q=7%20Dock%20Rd%2C%20Peoria");

  // A page address too long for the opener leaves out the least needed parts first.
  ARC.Address = std::string(50, 'A');
  ARC.Address2 = std::string(50, '#');  // each one %23 in the page address
  ARC.Province = std::string(30, 'P');
  ARC.Country = std::string(30, 'C');
  JOBFIELD = "Customer";
  const std::string page = mapPage();
  EXPECT_LE(page.size(), 255u);
  EXPECT_NE(page.find("Springfield"), std::string::npos);
  EXPECT_EQ(page.find("PPP"), std::string::npos);
}

TEST_F(Openers, NoAddressNoMap) {
  for (const char* jobfield : {"Contact", "Vendor"}) {
    JOBFIELD = jobfield;
    // The buffer is global and could still hold an address, which would open a map instead of
    // giving the message.
    CMM.Address1 = "";
    Script s;
    s.expectMessage("There is no address to show on a map.", "Map", ICON::Information).answer(BUTTON::OK);
    runWithScript(s, [] { DISPLAYMAP(); });
  }
  EXPECT_TRUE(abc::OfferedDocuments().empty());
}

TEST_F(Openers, HelpTopicsOpenFromTheHelpFolder) {
  const std::string help = company.file("Help");
  ASSERT_TRUE(makeFolders(help + "/html"));
  ASSERT_TRUE(writeFileAtomic(help + "/html/AR_Customers.htm", "<html></html>"));
  ASSERT_TRUE(writeFileAtomic(help + "/html/UpdateCSAuth.htm", "<html></html>"));

  tagHTMLHelp h;
  h.Init("");  // no help file named: the settings folder's "Help"
  EXPECT_EQ(h.HelpFolder(), help);
  // An anchor such as #email is no part of a file name, so it is cut off when the topic is looked
  // up on disk.
  EXPECT_EQ(h.TopicTarget("html/AR_Customers.htm#email"), help + "/html/AR_Customers.htm");
  // A bare topic name is looked up in the html folder with ".htm" added.
  EXPECT_EQ(h.TopicTarget("UpdateCSAuth"), help + "/html/UpdateCSAuth.htm");
  EXPECT_EQ(h.TopicTarget("html/AR_Missing.htm"), "");
  EXPECT_EQ(h.TopicTarget("../company.db"), "") << "a topic never leaves the help folder";

  h.Init(help + "/Corvane.chm");  // a help file names its folder
  EXPECT_EQ(h.HelpFolder(), help);

  // With a help address set, the file need not exist in the folder and the anchor is kept. The
  // setting is written after Init, yet the next TopicTarget call must already follow it.
  setting("Quillon Corvane", "HelpURL", "https://help.example.com/ar/");
  EXPECT_EQ(h.TopicTarget("html/AR_Missing.htm#email"), "https://help.example.com/ar/html/AR_Missing.htm#email");
}

TEST_F(Openers, F1ShowsTheWindowsTopicOrSaysItIsMissing) {
  const std::string help = company.file("Help");
  ASSERT_TRUE(makeFolders(help + "/html"));
  ASSERT_TRUE(writeFileAtomic(help + "/html/AR_Customers.htm", "<html></html>"));

  // The first topic has a file in the help folder and the second has none, so one round opens a
  // page and the other gives a message.
  for (const char* topic : {"html/AR_Customers.htm", "html/AR_Invoices.htm#ar_trade_invoice_screen"}) {
    tagHTMLHelp h;
    h.Init(help);
    h.SetTopic(topic);
    Str<20> name;
    Window w("HELPTEST", "Help Test");
    w.entry("?Name", name, "@s20").at(4, 4, 80, 10);
    w.button("?Close", "Close").at(4, 20, 40, 14);
    // Holds references only, so the window and the help object must outlive it; both are declared
    // before it in the loop body.
    struct ThisWindow : abc::WindowManager {
      Window& win;
      tagHTMLHelp& help;
      ThisWindow(Window& w, tagHTMLHelp& h) : win(w), help(h) {}
      abc::Level Init() override {
        // The base class is set up first. The help object is then added before the window opens,
        // so that F1 on a field can reach it.
        WindowManager::Init();
        CancelControl = win.feq("?Close");
        AddItem(help);
        Open(win);
        return abc::Level::Benign;
      }
    } thisWindow(w, h);

    Script s;
    s.expectWindow("Help Test").key("?Name", KEY::F1);
    if (std::string(topic).find("Invoices") != std::string::npos) {
      s.expectMessage("The help topic html/AR_Invoices.htm#ar_trade_invoice_screen is not available.", "Help",
                      ICON::Information)
          .answer(BUTTON::OK);
    }
    s.press("?Close");
    runWithScript(s, [&] { thisWindow.Run(); });
  }
  // The list is not cleared between the rounds, so a single entry also proves that the missing
  // topic offered nothing.
  EXPECT_EQ(abc::OfferedDocuments(), (std::vector<std::string>{help + "/html/AR_Customers.htm"}));
}

}  // namespace
