// The attachments tab as another kind of record has it: a receipt's files, beside a customer
// of the same number.
#include "frame/attachmentstab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/browse.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;
using abc::Level;
using crv::ar::Column;

// Kept outside the procedure because each run uses a temporary ReceiptAttachments, which is gone
// when the test looks at the answer.
bool AnyAtClose = false;

// A small procedure around the tab: SetUp binds list, browse and view to the receipt's number,
// Opened prepares the open window, a file drop goes to Tab.Insert, and the two buttons delete the
// highlighted row or close.
class ReceiptAttachments {
 public:
  ReceiptAttachments() {
    Window& w = W;
    w.at(0, 0, 300, 180);
    w.list("?Browse:1").at(4, 4, 150, 150).from(List.source()).columns(List.formats());
    w.image("?Image").at(160, 4, 130, 150).hide();
    w.button("?Delete", "&Delete").at(4, 160, 45, 14);
    w.button("?Close", "Close").at(250, 160, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

  Long ReceiptID = 5;
  BrowseList List{"?Browse:1",
                  {
                      Column(IMG.Caption, "Caption", 110).pic("@s50"),
                      Column(IMG.ImageType, "Type", 40).pic("@s10"),
                  }};
  db::View View{IMAGES};
  abc::EntryLocatorClass Locator;
  // "ARRcpt" is the Type stored in the IMAGES rows and keeps them apart from a customer's "ARCust"
  // rows; "receipt" is the word used in the question to the user.
  AttachmentsTab Tab{{"ARRcpt", "receipt"}, "?Image"};
  Window W{"P1$RCPTATT", "Receipt Attachments"};
  abc::BrowseClass BRW;

  // Declared last in the outer class, since it is built on W and works on the other members
  // through p: they exist before it and outlive it.
  struct ThisWindowClass : ProcedureWindow {
    ReceiptAttachments& p;
    explicit ThisWindowClass(ReceiptAttachments& r) : ProcedureWindow(r.W, "ReceiptAttachments"), p(r) {
      relates({IMAGES});
    }
    Level SetUp() override {
      p.Tab.SetUpList(p.List, p.BRW, p.View, *this, p.ReceiptID, p.Locator);
      ownList(p.BRW, p.List, &p.Locator, false);
      return Level::Benign;
    }
    void Opened() override {
      p.Tab.Opened(p.W);
      // Lets files be dropped on the window; they arrive in TakeFieldEvent as EVENT::Drop with
      // their paths in ev.files.
      p.W.dropId("~FILE");
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.W.event();
      if (ev.event == EVENT::Drop && !ev.files.empty()) {
        p.Tab.Insert(p.W, p.BRW, p.ReceiptID, "Receipt 5", &ev.files);
        // A drop that carries files ends here with Notify and does not reach the base class; a
        // drop without files goes on to it.
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.W.feq("?Delete")) p.Tab.DeleteHighlighted(p.W, p.BRW);
      if (ACCEPTED() == p.W.feq("?Close")) {
        // Asked before the response closes the window, so it tells whether the receipt had files
        // at the moment of closing.
        AnyAtClose = p.Tab.Any(p.ReceiptID);
        SetResponse(RequestCancelled);
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

class AttachmentsTabTest : public ::testing::Test {
 protected:
  TestCompany company{"attachmentstab"};
  std::string makeFile(const std::string& relative) {
    const std::string path = company.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "content";
    return path;
  }
};

TEST_F(AttachmentsTabTest, ARecordsOwnFilesOnlyAskedInItsOwnWordsAndRemovedWithTheirStoredCopy) {
  // A customer of the same number has a file of its own: never shown, never touched.
  TestCompany::add(IMAGES, [] {
    IMG.Type = "ARCust";
    IMG.NumericID = 5;
    IMG.Caption = "Customer scan";
  });
  const std::string deposit = makeFile("in/deposit slip.pdf");
  AnyAtClose = false;
  Script s;
  s.expectWindow("Receipt Attachments")
      .expectRows("?Browse:1", 0)
      .dropFiles("", {deposit})
      .expectMessage("Would you like to attach this file|to this receipt?", "Attach?", ICON::Question)
      .answer(1)
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"deposit slip.pdf", "PDF"})
      .expect("?Image", PROP::Hide, 0)
      .run([] { EXPECT_EQ(topWindow()["?Image"].text(), "~pdf.gif") << "a PDF shows its kind's picture"; })
      .press("?Close");
  runWithScript(s, [] { ReceiptAttachments{}(); });
  EXPECT_TRUE(AnyAtClose);
  // An ASSERT, since the second run needs this row to delete.
  ASSERT_EQ(company.count("IMAGES", "\"Type\" = 'ARRcpt' AND \"NumericID\" = 5"), 1);

  Script d;
  // A new procedure object: the one row it shows comes from the table and not from the first run's
  // list.
  d.expectWindow("Receipt Attachments")
      .expectRows("?Browse:1", 1)
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted attachment?")
      .answer(1)
      .expectRows("?Browse:1", 0)
      .expect("?Image", PROP::Hide, 1)
      .press("?Close");
  runWithScript(d, [] { ReceiptAttachments{}(); });
  // The first run left this true, so false can only have been set by the second run, after its
  // delete.
  EXPECT_FALSE(AnyAtClose);
  EXPECT_EQ(company.count("IMAGES"), 1) << "the customer's row stays";
  std::size_t stored = 0;
  // Searched by file name through all subfolders, so the test does not depend on where in the
  // store the copy was put.
  for (const auto& e : std::filesystem::recursive_directory_iterator(attachmentStoreFolder())) {
    if (e.is_regular_file() && e.path().filename() == "deposit slip.pdf") ++stored;
  }
  EXPECT_EQ(stored, 0u) << "the stored copy goes with its row";
  EXPECT_TRUE(std::filesystem::exists(deposit)) << "the user's own file is left alone";
}

}  // namespace
