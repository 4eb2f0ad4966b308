/*
 * Runs the contact, phone, note and attachment forms under scripts and checks the rows they leave
 * in the files. Input reaches a form through globals: the request in GLOBALREQUEST, the record in
 * the table's buffer and, for notes, the owner in JOBFIELD and ReportFilter. The outcome comes
 * back in GLOBALRESPONSE. After a save the tests clear the buffer and read the row again, so that
 * the values compared come from the file and not from what the form left in memory.
 */
#include "platform/suite/crvmisc/recordforms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/abc/data.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/tests/misc2_company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using misc2test::contentsOf;

class RecordForms : public misc2test::MiscCompany {
 protected:
  // The form called as a list calls it.
  void call(Long request, Script& s, void (*form)()) {
    // The forms take no arguments, so the request must be set before the form starts.
    GLOBALREQUEST = request;
    runWithScript(s, [form] { form(); });
  }
};

TEST_F(RecordForms, ContactFormSavesACustomersContact) {
  CLEAR(CONTACT);
  CON.CustomerID = 7;  // what the customer's contact list primes
  // Comes after the priming and before the call; the 7 set above is expected in the saved row
  // although the script never types it.
  Access::get(CONTACT).KeepPrimedFields();
  Script s;
  // The form tidies what is typed: "mary" is saved as "Mary", and ten digits become "(555)
  // 123-4567". A bad email brings a message and leaves the form open, so the address can be typed
  // again.
  s.expectWindow("UPDATECONTACT")
      .type("?CON:FirstName", "mary")
      .type("?CON:LastName", "smith")
      .type("?CON:Phone", "555 123 4567")
      .expectText("?CON:Phone", "(555) 123-4567")
      .type("?CON:Email", "mary.example.com")
      .expectMessage("Please enter a valid email address.", "Invalid Email Address", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?CON:Email", "mary@example.com")
      .check("?CON:EmailStatements")
      .press("?OK");
  call(InsertRecord, s, &UPDATECONTACT);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);

  // Exactly one row must exist, because the read below takes the first one it meets.
  ASSERT_EQ(count("CONTACT"), 1);
  ASSERT_TRUE(OPEN(CONTACT));
  CLEAR(CONTACT);
  SET(CONTACT);
  ASSERT_TRUE(NEXT(CONTACT));
  EXPECT_EQ(CON.CustomerID, 7);
  EXPECT_EQ(CON.FirstName, "Mary");
  EXPECT_EQ(CON.LastName, "Smith");
  EXPECT_EQ(CON.Phone, "(555) 123-4567");
  EXPECT_EQ(CON.Email, "mary@example.com");
  EXPECT_EQ(CON.EmailStatements, 1);

  // Cancelled: nothing more is written.
  CLEAR(CONTACT);
  CON.CustomerID = 7;
  Access::get(CONTACT).KeepPrimedFields();
  Script cancel;
  cancel.expectWindow("UPDATECONTACT").type("?CON:LastName", "Jones").press("?Cancel");
  call(InsertRecord, cancel, &UPDATECONTACT);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(count("CONTACT"), 1);
  CLOSE(CONTACT);
}

TEST_F(RecordForms, PhoneFormChangesANumber) {
  ASSERT_TRUE(OPEN(PHONE));
  CLEAR(PHONE);
  PHO.CustomerID = 3;
  PHO.Type = "Office";
  PHO.Number = "555-0000";
  ASSERT_TRUE(ADD(PHONE));
  const Long id = PHO.RecordID;

  Script s;
  s.expectWindow("UPDATEPHONE")
      .expectText("?PHO:Number", "555-0000")
      .type("?PHO:Type", "Mobile")
      .type("?PHO:Number", "5559876")
      .expectText("?PHO:Number", "555-9876")
      .type("?PHO:Extension", "12")
      .press("?OK");
  // The change applies to the row that ADD left in the buffer, so nothing may clear PHONE before
  // this call.
  call(ChangeRecord, s, &UPDATEPHONE);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);

  CLEAR(PHONE);
  PHO.RecordID = id;
  ASSERT_TRUE(GET(PHONE, PHO.KEYRECORDID));
  // The script never touches the customer, so the 3 must survive the change.
  EXPECT_EQ(PHO.CustomerID, 3);
  EXPECT_EQ(PHO.Type, "Mobile");
  EXPECT_EQ(PHO.Number, "555-9876");
  EXPECT_EQ(PHO.Extension, "12");
  CLOSE(PHONE);
}

TEST_F(RecordForms, NoteFormTiesANewNoteToTheOwnerItIsGiven) {
  struct Case {
    const char* name;
    const char* jobField;
    const char* filter;
    Long primedCustomer;
    const char* fileName;
    const char* entityId;
    Long customerId;
  };
  // Each case gives the owner in another way. In the second the id is followed by a title, and
  // only "42" may reach EntityID. "Customer" fills CustomerID with 12 and leaves the other two
  // empty; with both globals empty the primed 9 stands.
  const Case cases[] = {
      {"receipt", "ARRcptB", "1005", 0, "ARRcptB", "1005", 0},
      {"contact", "CMMaster", "42             Notes for Contact: Acme Ltd", 0, "CMMaster", "42", 0},
      {"customer print owner", "Customer", "12", 0, "", "", 12},
      {"primed by the list", "", "", 9, "", "", 9},
  };
  ASSERT_TRUE(OPEN(NOTES));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JOBFIELD = c.jobField;
    // Both globals are set on every round, if only to empty text, so that no owner is left over
    // from the case before.
    ReportFilter = c.filter;
    CLEAR(NOTES);
    NOTE.CustomerID = c.primedCustomer;
    Access::get(NOTES).KeepPrimedFields();
    Script s;
    s.expectWindow("UPDATENOTES")
        .type("?NOTE:Heading", "Called")
        .type("?NOTE:Note", "Asked for a copy of the contract.")
        .choose("?NOTE:RemindType", "Show on Invoice Entry")
        .press("?OK");
    call(InsertRecord, s, &UPDATENOTES);
    ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);

    // Read before the CLEAR below, which would lose the key needed to fetch the row.
    const Long id = NOTE.RecordID;
    if (!db::isOpen(NOTES)) {
      ASSERT_TRUE(OPEN(NOTES));
    }
    CLEAR(NOTES);
    NOTE.RecordID = id;
    ASSERT_TRUE(GET(NOTES, NOTE.KEYRECORDID));
    EXPECT_EQ(NOTE.FileName, c.fileName);
    EXPECT_EQ(NOTE.EntityID, c.entityId);
    EXPECT_EQ(NOTE.CustomerID, c.customerId);
    EXPECT_EQ(NOTE.Heading, "Called");
    EXPECT_EQ(NOTE.Note, "Asked for a copy of the contract.");
    // The list choice is stored as a number: "Show on Invoice Entry" is 1.
    EXPECT_EQ(NOTE.RemindType, 1);
    // The script types neither date nor user; both are filled in during the insert.
    EXPECT_EQ(NOTE.Date, TODAY());
    EXPECT_EQ(NOTE.UserID, "ABC");
  }
  CLOSE(NOTES);
}

TEST_F(RecordForms, AttachmentFormStoresTheChosenFileAndDeletesItWithTheRow) {
  const std::string picked = pickedFile("Deposit slip.jpg", "JFIF bytes");
  CLEAR(IMAGES);
  IMG.Type = "ARRcptB";  // what the receipt's attachment list primes
  IMG.NumericID = 77;
  Access::get(IMAGES).KeepPrimedFields();
  // The first OK is refused because no file is chosen, and the form stays open. Picking one then
  // fills the caption with the file's name.
  Script s;
  s.expectWindow("UPDATEIMAGES")
      .press("?OK")
      .expectMessage("Please choose the file to attach.", "Attachment", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?SelectFile")
      .expectFileDialog("Select a File to Attach")
      .answer(picked)
      .expectText("?IMG:Caption", "Deposit slip.jpg")
      .expectText("?FileShown", "Deposit slip.jpg")
      .press("?OK");
  call(InsertRecord, s, &UPDATEIMAGES);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);

  const Long id = IMG.RecordID;
  // The copy lies in a folder named by the row's id, so the path is known only after the insert.
  const std::string stored = dir() + "/Attachments/" + std::to_string(id) + "/Deposit slip.jpg";
  EXPECT_EQ(contentsOf(stored), "JFIF bytes");
  ASSERT_TRUE(OPEN(IMAGES));
  CLEAR(IMAGES);
  IMG.RecordID = id;
  // Also puts the row back in the buffer, where the delete request below finds it.
  ASSERT_TRUE(GET(IMAGES, IMG.KEYRECORDID));
  EXPECT_EQ(IMG.Type, "ARRcptB");
  EXPECT_EQ(IMG.NumericID, 77);
  EXPECT_EQ(IMG.ImageType, "Bitmap");
  EXPECT_EQ(IMG.FileName.clip(), stored);
  EXPECT_NE(IMG.FileDate, 0);

  // A delete shows no form window, only the question.
  Script del;
  del.expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete").answer(BUTTON::Yes);
  call(DeleteRecord, del, &UPDATEIMAGES);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(count("IMAGES"), 0);
  // The folder must be gone under its own name and under the ".removed" one as well.
  EXPECT_FALSE(std::filesystem::exists(dir() + "/Attachments/" + std::to_string(id)));
  EXPECT_FALSE(std::filesystem::exists(dir() + "/Attachments/" + std::to_string(id) + ".removed"));
  CLOSE(IMAGES);
}

}  // namespace
