/*
 * Drives the envelope, label and note prints through scripted windows and checks the text that
 * reaches the page files. The fixture stores a company address; each print test then seeds rows,
 * names what to print through ReportFilter, JOBFIELD or a global queue, and runs the procedure
 * under a script. The pages are read by a step inside the script while the preview is open,
 * because the files are gone once the print ends. The last test looks up procedures by name after
 * registration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/autoentrystore.h"
#include "platform/suite/crvmisc/envelope.h"
#include "platform/suite/crvmisc/miscservices.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/tests/misc2_company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
namespace fs = std::filesystem;

// A text printed on a page, where it stands.
struct Printed {
  // One item can hold several lines joined by \n, so a whole address block is a single text.
  std::string text;
  int32_t x = 0, y = 0;
};

// The texts of the page files a print has written so far, by the prefix it names them with.
std::vector<Printed> printedTexts(const std::string& prefix) {
  std::vector<Printed> out;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty result instead of an exception.
  // Directory order is unspecified, so only texts of the same page have a dependable order.
  for (const auto& e : fs::directory_iterator(tempFolder(), ec)) {
    // rfind from position 0 matches at the start only: for "Envelope" the name must begin with
    // "Envelope-".
    if (e.path().filename().string().rfind(prefix + "-", 0) != 0) continue;
    report::Page page;
    if (!report::readPageFile(e.path().string(), page)) continue;
    for (const auto& item : page.items)
      if (const auto* t = std::get_if<report::TextItem>(&item)) out.push_back({t->text, t->box.x, t->box.y});
  }
  return out;
}

// Compares the whole text, so an address has to be given with all its lines.
bool printedText(const std::vector<Printed>& texts, const std::string& text) {
  for (const Printed& p : texts)
    if (p.text == text) return true;
  return false;
}

class Prints : public misc2test::MiscCompany {
 protected:
  void SetUp() override {
    MiscCompany::SetUp();
    // The scripts below wait for the Print Preview window and read the pages while it is up.
    GLO.PRINTPREVIEW = 1;
    for (const db::TableDef* t : {&CMMASTER_Rec::def(), &ARSHIPTO_Rec::def()}) ASSERT_TRUE(db::ensureSchema(*t));
    // This row is where the return address expected on the envelope comes from.
    ASSERT_TRUE(OPEN(SYSTEMS));
    CLEAR(SYSTEMS);
    SYS.CompanyName = "Corvane Builders";
    SYS.Address1 = "1 Mill Road";
    SYS.City = "Lancaster";
    SYS.State = "PA";
    SYS.Zip = "17601";
    ASSERT_TRUE(ADD(SYSTEMS));
    CLOSE(SYSTEMS);
  }
  void TearDown() override {
    // Both queues are global and outlive a test; entries left here would reach the next one's
    // prints.
    GLOGroupQue.FREE();
    TAGQUE2.FREE();
    MiscCompany::TearDown();
  }
  // Leaves ARCUST open and the new row in its buffer, which the envelope test then edits without
  // saving.
  Long addCustomer(const char* name, const char* contact) {
    if (!db::isOpen(ARCUST)) {
      EXPECT_TRUE(OPEN(ARCUST));
    }
    CLEAR(ARCUST);
    ARC.CustomerName = name;
    ARC.Contact = contact;
    ARC.Address = "12 High St";
    ARC.City = "York";
    ARC.State = "PA";
    ARC.Zip = "17401";
    EXPECT_TRUE(ADD(ARCUST));
    return ARC.CustomerID;
  }
  Long addContact(const char* name, const char* city) {
    if (!db::isOpen(CMMASTER)) {
      EXPECT_TRUE(OPEN(CMMASTER));
    }
    CLEAR(CMMASTER);
    CMM.Name = name;
    CMM.Address1 = "5 Elm Way";
    CMM.City = city;
    CMM.State = "PA";
    CMM.Zip = "19001";
    EXPECT_TRUE(ADD(CMMASTER));
    return CMM.RecordID;
  }
};

TEST_F(Prints, AnEnvelopeOfTheFormsCustomerPreviews) {
  const Long id = addCustomer("Acme Ltd", "Jane Roe");
  // The form has put its window's values into the buffer: an edit not saved yet prints.
  ARC.CustomerName = "Acme Limited";
  // The table name is padded to ten characters and the id follows, so customer 7 gives "ARCust
  // 7".
  ReportFilter = "ARCust    " + std::to_string(id);
  std::vector<Printed> texts;
  Script s;
  s.expectWindow("BROWSEENVELOPE")
      .expectRows("?List", 1)
      .expectRow("?List", 1, {"Acme Limited", "Attn: Jane Roe, 12 High St", "York, PA  17401"})
      .press("?Print")
      .expectWindow("Print Preview")
      .expectText("?PageCount", "of 1")
      .run([&] { texts = printedTexts("Envelope"); })
      .press("?Close");
  runWithScript(s, [] { BROWSEENVELOPE(); });
  EXPECT_TRUE(printedText(texts, "Acme Limited\nAttn: Jane Roe\n12 High St\nYork, PA  17401"));
  EXPECT_TRUE(printedText(texts, "Corvane Builders\n1 Mill Road\nLancaster, PA  17601")) << "the return address";
  EXPECT_TRUE(printedTexts("Envelope").empty()) << "the pages are removed after the print";

  // No row has this id, and the CLEAR below drops the customer still in the buffer, so neither
  // source can supply an address.
  ReportFilter = "ARCust    " + std::to_string(id + 100);
  CLEAR(ARCUST);
  Script none;
  none.expectMessage("There is no address to print.", "Print Envelope / Label", ICON::Information).answer(BUTTON::OK);
  runWithScript(none, [] { BROWSEENVELOPE(); });
}

TEST_F(Prints, AGroupsMembersPrintOnLabelsFromTheChosenLabel) {
  const Long york = addContact("Baker Brothers", "York");
  const Long erie = addContact("Carver Masonry", "Erie");
  for (Long id : {york, erie, york + 50}) {  // the last one is no longer on file
    // Starts from a fresh entry so that no field carries over from the member before.
    GGQ = GroupMemberEntry{};
    GGQ.EntityID = id;
    GGQ.EntityType = "CMMaster";
    GLOGroupQue.ADD();
  }
  CLEAR(CMMASTER);
  // No id follows the name here: the members come from GLOGroupQue.
  ReportFilter = "CMGroup";
  std::vector<Printed> texts;
  Script s;
  s.expectWindow("BROWSEENVELOPE")
      .expectRows("?List", 2)
      .choose("?Form", "Labels (Avery 5160)")
      .expect("?ReturnAddress", PROP::Disable, 1)
      .type("?StartLabel", "3")
      .press("?Print")
      .expectWindow("Print Preview")
      .expectText("?PageCount", "of 1")
      .run([&] { texts = printedTexts("Envelope"); })
      .press("?Close");
  runWithScript(s, [] { BROWSEENVELOPE(); });
  // Two texts from three members: the missing one takes no label, and no return address is
  // printed. The assert also guards the indexing below.
  ASSERT_EQ(texts.size(), 2u);
  // Label 3 ends the first row of three; label 4 begins the second.
  EXPECT_EQ(texts[0].text, "Baker Brothers\n5 Elm Way\nYork, PA  19001");
  // Label 3 is two columns in, so x is 188 + 5500 + 150 = 5838; label 4 is back in the first
  // column at 338, one row of 1000 lower.
  EXPECT_EQ(texts[0].x, 188 + 2 * 2750 + 150);
  EXPECT_EQ(texts[1].text, "Carver Masonry\n5 Elm Way\nErie, PA  19001");
  EXPECT_EQ(texts[1].x, 188 + 150);
  EXPECT_EQ(texts[1].y, texts[0].y + 1000);
}

TEST_F(Prints, NotesPrintTheOwnersTaggedNotesWithinTheDates) {
  ASSERT_TRUE(OPEN(NOTES));
  Long tagged = 0;
  struct Seed {
    const char* owner;
    const char* id;
    Date date;
    const char* text;
  };
  // The third note shares owner type and date with the second, so only its id, 1006, can keep it
  // out.
  const Seed seeds[] = {
      {"ARRcptB", "1005", DATE(3, 1, 2024), "Deposit taken by Ann."},
      {"ARRcptB", "1005", DATE(3, 9, 2024), "Check was post-dated."},
      {"ARRcptB", "1006", DATE(3, 9, 2024), "Another receipt's note."},
  };
  for (const Seed& n : seeds) {
    CLEAR(NOTES);
    NOTE.FileName = n.owner;
    NOTE.EntityID = n.id;
    NOTE.Date = n.date;
    NOTE.Heading = "Receipt";
    NOTE.Note = n.text;
    ASSERT_TRUE(ADD(NOTES));
    // The id has to be taken now, as the CLEAR of the next round wipes the buffer.
    if (std::string(n.text) == "Check was post-dated.") tagged = NOTE.RecordID;
  }
  CLOSE(NOTES);

  // The owner is passed in two globals: its type in JOBFIELD and its id in ReportFilter.
  JOBFIELD = "ARRcptB";
  ReportFilter = "1005";
  std::vector<Printed> texts;
  // With TAGQUE2 empty the tagged-only box is disabled and both notes of receipt 1005 print.
  Script all;
  all.expectWindow("LIMITPRINTNOTES")
      .expect("?TaggedOnly", PROP::Disable, 1)
      .press("?OK")
      .expectWindow("Print Preview")
      .run([&] { texts = printedTexts("Notes"); })
      .press("?Close");
  runWithScript(all, [] { LIMITPRINTNOTES(); });
  EXPECT_TRUE(printedText(texts, "Deposit taken by Ann."));
  EXPECT_TRUE(printedText(texts, "Check was post-dated."));
  EXPECT_FALSE(printedText(texts, "Another receipt's note."));

  // One tag is enough for the box to come up ticked, which limits the print to that note.
  TAG2.ID = tagged;
  TAGQUE2.ADD();
  Script taggedOnly;
  taggedOnly.expectWindow("LIMITPRINTNOTES")
      .expectText("?TaggedOnly", "1")
      .press("?OK")
      .expectWindow("Print Preview")
      .run([&] { texts = printedTexts("Notes"); })
      .press("?Close");
  // The run step assigns texts afresh, so the first print's notes cannot satisfy or spoil the
  // checks below.
  runWithScript(taggedOnly, [] { LIMITPRINTNOTES(); });
  EXPECT_TRUE(printedText(texts, "Check was post-dated."));
  EXPECT_FALSE(printedText(texts, "Deposit taken by Ann."));

  // The tag is still queued, so the box is unticked to leave the dates as the only limit. The
  // later note is of 3/9/2024, one day before the From date. The window stays open after the
  // message and has to be cancelled.
  Script outside;
  outside.expectWindow("LIMITPRINTNOTES")
      .check("?TaggedOnly", false)
      .type("?FromDate", "3/10/2024")
      .press("?OK")
      .expectMessage("Your Limits have excluded both records!", "Nothing to Print...", ICON::Exclamation)
      .answer(1)
      .press("?Cancel");
  runWithScript(outside, [] { LIMITPRINTNOTES(); });
}

TEST_F(Prints, TheProceduresAreInTheTableAndStartUpSetsTheCompanyStore) {
  registerMiscServices();
  // The lookup is by string and gives null for an unknown name; the streamed name tells which one
  // failed.
  for (const char* name : {"BROWSEENVELOPE", "BrowseNote", "BROWSETEXT", "LIMITPRINTNOTES", "UPDATECONTACT",
                           "UPDATEPHONE", "UPDATENOTES", "UPDATEIMAGES", "OVVIEWARINV", "OVVIEWARRCPT",
                           "CODETYPELOOKUP", "UPDATELIMLIST", "BROWSELIMLISTUD"})
    EXPECT_NE(abc::findProcedure(name), nullptr) << name;
  EXPECT_EQ(autoEntryStore(), companyAutoEntryStore());
}

}  // namespace
