// File and relation managers over a real company: the managers of each thread, errors
// reported through the error object, auto-numbering, deletes and updates with the relations'
// rules in one transaction, and the changed-record check of a form's save.
#include <gtest/gtest.h>

#include <thread>

#include "platform/abc/tests/company_fixture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/script.h"

namespace abcdata {
namespace {

using namespace crv::ui;
using Managers = Company;

// The alias ARI1 has its own buffer and so its own manager, although it stands for the same file
// as ARINV.
TEST_F(Managers, EachThreadHasItsOwnManagerOfEachFileAndBuffer) {
  FileManager* mine = &Access::ARCUST;
  EXPECT_EQ(mine, &crv::Access::get(ARCUST));
  EXPECT_EQ(&Relate::ARCUST.Me(), mine);
  EXPECT_NE(&crv::Access::get(ARI1), &crv::Access::get(ARINV)) << "an alias buffer is a file of its own";
  EXPECT_EQ(crv::Access::get(ARI1).Name(), "ARINVALIAS");
  EXPECT_EQ(Access::ARCUST.TargetName(), "ARCust");
  FileManager* theirs = nullptr;
  std::thread([&] { theirs = &Access::ARCUST; }).join();
  // Only the address is compared. The thread that owned this manager has ended, so the pointer
  // must not be followed.
  EXPECT_NE(theirs, mine);
}

// Two opens need two closes. A fetch on a closed file opens it and counts as one opener, so a
// single Close afterwards shuts it again.
TEST_F(Managers, OpenIsCountedAndOperationsOpenOnDemand) {
  FileManager& m = Access::ARCUST;
  ASSERT_EQ(m.Open(), Level::Benign);
  ASSERT_EQ(m.Open(), Level::Benign);
  m.Close();
  EXPECT_TRUE(m.Opened()) << "still open for the first opener";
  m.Close();
  EXPECT_FALSE(m.Opened());
  ARC.CustomerID = 2;
  EXPECT_EQ(m.TryFetch(ARC.KEYCUSTOMERID), Level::Benign);
  EXPECT_EQ(ARC.CustomerName.clip(), "Acme Ltd");
  EXPECT_TRUE(m.Opened());
  m.Close();
  EXPECT_FALSE(m.Opened());
}

// The on-demand open leaves the manager with a claim on the file, and closing the connection makes
// that claim stale. If the manager still counted it after someone else reopened the file, its
// Close could shut a file it no longer owns.
TEST_F(Managers, AFileClosedBehindTheManagerIsNotClosedForItsNextOpener) {
  FileManager& m = Access::ARCUST;
  ARC.CustomerID = 2;
  ASSERT_EQ(m.TryFetch(ARC.KEYCUSTOMERID), Level::Benign) << "opened on demand";
  crv::db::closeConnection();  // the company closed, every file with it
  ASSERT_TRUE(OPEN(ARCUST)) << "another opener";
  ASSERT_EQ(m.Open(), Level::Benign);
  m.Close();
  EXPECT_TRUE(m.Opened()) << "the other opener's file stays open";
  // Undoes the direct OPEN above, which the manager's Close left alone.
  CLOSE(ARCUST);
}

// TryFetch and Fetch fail with the same level, but only Fetch shows a message. The script lists
// three messages for the three reporting calls, so one from TryFetch would upset the order.
TEST_F(Managers, FailuresAreReportedThroughTheErrorObjectUnlessTried) {
  Script s;
  s.expectMessage(
       "Error: (Record Not Found (35)) attempting to access a record from the ARCust file.||FileTest, message 2",
       "Record Retrieval Error", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectMessage(
          "Adding this record creates a duplicate entry for the key ART:KEYTAXCODE of the ARTCode "
          "file.",
          "Creates Duplicate Key")
      .answer(BUTTON::OK)
      .expectMessage("Record Not Found Saving ARBatch", "")
      .answer(BUTTON::OK);
  runWithScript(s, [] {
    // Becomes the "FileTest, message 2" signature of the first message.
    errorsInUse().SetProcedureName("FileTest");
    ARC.CustomerID = 999;
    EXPECT_EQ(Access::ARCUST.TryFetch(ARC.KEYCUSTOMERID), Level::Notify);
    EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
    EXPECT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Notify);
    db::CLEAR(ARTCODE);
    ART.TaxCode = "tx1";  // the key ignores case
    EXPECT_EQ(Access::ARTCODE.Insert(), Level::Notify);
    // ReportError describes the current error and adds the given text: "Record Not Found" and "
    // Saving ARBatch" make the message, so the argument brings its own leading space.
    setError(Err::RecordNotFound);
    EXPECT_EQ(Access::ARTCODE.ReportError(" Saving ARBatch"), Level::Notify);
    errorsInUse().SetProcedureName();
  });
  // The refused insert added no row.
  EXPECT_EQ(rows(ARTCODE), 3);
}

// Priming takes the next number, 30, before anything is typed. Cancelling clears it from the
// buffer and frees it, so the next priming gets 30 again rather than 31.
TEST_F(Managers, PrimedNumberIsShownAndACancelledOneIsTakenAgain) {
  FileManager& m = Access::ARCUST;
  ASSERT_EQ(m.PrimeRecord(), Level::Benign);
  EXPECT_EQ(ARC.CustomerID, 30);
  m.CancelAutoInc();
  EXPECT_EQ(ARC.CustomerID, 0);
  ASSERT_EQ(m.PrimeRecord(), Level::Benign);
  EXPECT_EQ(ARC.CustomerID, 30);
  ARC.CustomerName = "Primed Co";
  ASSERT_EQ(m.Insert(), Level::Benign);
  EXPECT_EQ(stored(30).CustomerName.clip(), "Primed Co");
  // A list hands a new child row over with its linking field filled in.
  Access::ARSHIPTO.KeepPrimedFields();
  // The link is filled in after the clear and before priming; the keep request then lets
  // CustomerID 30 survive while RecordID is still numbered.
  db::CLEAR(ARSHIPTO);
  ARS.CustomerID = 30;
  ASSERT_EQ(Access::ARSHIPTO.PrimeNew(), Level::Benign);
  EXPECT_EQ(ARS.CustomerID, 30);
  EXPECT_EQ(ARS.RecordID, 1);
  ASSERT_EQ(Access::ARSHIPTO.PrimeNew(), Level::Benign);
  EXPECT_EQ(ARS.CustomerID, 0) << "only the next new record keeps what it was handed";
  // Gives up the second primed row, which is never inserted.
  Access::ARSHIPTO.CancelNew();
}

// Adds related rows to the company: two addresses, a note and an attachment for customer 3, one
// address for customer 4 and an invoice for customer 2. So 3 can be deleted with its children, 4
// can be renumbered, and 2 is held by its invoice.
class Relations : public Company {
 protected:
  void SetUp() override {
    Company::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
    // by itself before it touches files that may not be open.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(db::OPEN(ARSHIPTO) && db::OPEN(NOTES) && db::OPEN(IMAGES) && db::OPEN(ARINV));
    auto shipTo = [](Long customer, const char* name) {
      db::CLEAR(ARSHIPTO);
      ARS.CustomerID = customer;
      ARS.Name = name;
      ASSERT_TRUE(db::ADD(ARSHIPTO));
    };
    shipTo(3, "Baker yard");
    shipTo(3, "Baker office");
    shipTo(4, "Baxter site");
    db::CLEAR(NOTES);
    NOTE.CustomerID = 3;
    NOTE.Heading = "Call back";
    ASSERT_TRUE(db::ADD(NOTES));
    auto image = [](const char* type, Long id) {
      db::CLEAR(IMAGES);
      IMG.Type = type;
      IMG.NumericID = id;
      IMG.FileName = std::string(type) + std::to_string(id) + ".pdf";
      ASSERT_TRUE(db::ADD(IMAGES));
    };
    image("ARCust", 3);
    // Differs from the customer's attachment only in Type, which shows that the relation matches
    // on both fields and not on the number alone.
    image("APVendor", 3);  // another owner's attachment with the same number
    db::CLEAR(ARINV);
    ARI.CustomerID = 2;
    ARI.InvoiceNo = "1001";
    ASSERT_TRUE(db::ADD(ARINV));
    // Closed again so the tests start without these opens and the managers do their own opening.
    for (const db::File& f : {db::File(ARSHIPTO), db::File(NOTES), db::File(IMAGES), db::File(ARINV)}) db::CLOSE(f);
  }
};

TEST_F(Relations, DeleteTakesWhatHangsOffTheRowAndRefusesWhatIsStillReferenced) {
  std::vector<std::string> removedFiles;
  // The hook gets each deleted IMAGES row as an untyped pointer. The cast names the record type of
  // that file, and the file name is copied out during the call.
  ASSERT_TRUE(SetRelationHook("ARCUST", "IMAGES", [&](const void* rec) {
    EXPECT_FALSE(db::inTransaction()) << "files go only after the commit";
    removedFiles.push_back(static_cast<const IMAGES_Rec*>(rec)->FileName.clip());
  }));
  Script s;
  s.expectMessage(
       "This record is referenced from the ARInv file.|It cannot be deleted while those references "
       "exist.",
       "Record In Use")
      .answer(BUTTON::OK);
  runWithScript(s, [] {
    RelationManager& r = Relate::ARCUST;
    ASSERT_EQ(r.Open(), Level::Benign);
    ARC.CustomerID = 3;
    ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
    ARC.Phone = "typed, not saved";
    // With false passed no confirmation appears: the only message the script expects is the
    // refusal for customer 2.
    EXPECT_EQ(r.Delete(false), Level::Benign);
    EXPECT_EQ(ARC.Phone.clip(), "typed, not saved") << "the buffer keeps what it held";
    ARC.CustomerID = 2;
    ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
    EXPECT_EQ(r.Delete(false), Level::Notify);
    // A refused delete must not leave its transaction open, or later work would fall inside it.
    EXPECT_FALSE(db::inTransaction());
    r.Close();
  });
  // An empty hook replaces the lambda, which refers to a local of this test and would dangle after
  // it.
  SetRelationHook("ARCUST", "IMAGES", {});
  EXPECT_FALSE(exists(3));
  EXPECT_TRUE(exists(2));
  EXPECT_EQ(rows(ARSHIPTO), 1) << "only Baxter's address is left";
  EXPECT_EQ(rows(NOTES), 0);
  EXPECT_EQ(rows(IMAGES), 1) << "the vendor's attachment stays";
  EXPECT_EQ(removedFiles, std::vector<std::string>{"ARCust3.pdf"});
}

// Changing the customer's number has to reach the rows that link to it. For 4 to 104 the address
// is rewritten along with the customer; for 2 to 102 the invoice forbids it and neither side
// changes.
TEST_F(Relations, ChangedLinkingFieldsCarryToTheChildRowsOrAreRefused) {
  Script s;
  s.expectMessage(
       "This record is referenced from the ARInv file.|Its linking fields cannot be changed while those "
       "references exist.",
       "Record In Use")
      .answer(BUTTON::OK);
  runWithScript(s, [] {
    RelationManager& r = Relate::ARCUST;
    ARC.CustomerID = 4;
    ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
    ARC.CustomerID = 104;
    EXPECT_EQ(r.Update(), Level::Benign);
    ARC.CustomerID = 2;
    ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
    ARC.CustomerID = 102;
    EXPECT_EQ(r.Update(), Level::Notify);
  });
  EXPECT_TRUE(exists(104));
  EXPECT_TRUE(exists(2)) << "refused as a whole";
  EXPECT_FALSE(exists(102));
  // The address of customer 4 was the third one added, so it is found by its own number, 3,
  // without relying on the link being tested.
  ARS.RecordID = 3;
  ASSERT_EQ(Access::ARSHIPTO.Fetch(ARS.KEYRECORDID), Level::Benign);
  EXPECT_EQ(ARS.CustomerID, 104) << "the address follows its customer";
}

// HoldCurrent fixes the reading of row 5 that UpdateCurrent later compares with the stored row.
// Neither the visit to row 6 nor restoring the buffer may move that reading, or the other user's
// new name would be overwritten unnoticed.
TEST_F(Managers, FormSaveRefusesToOverwriteAnotherUsersChangeWhateverWasReadMeanwhile) {
  RelationManager& form = Relate::ARCUST;
  ARC.CustomerID = 5;
  ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
  ASSERT_EQ(form.HoldCurrent(), Level::Benign);
  ARC.Phone = "5559999";
  // A look-up reads another customer into the buffer and hands the form's record back.
  {
    const BufferCopy mine = form.SaveBuffer();
    ARC.CustomerID = 6;
    ASSERT_EQ(Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Level::Benign);
    form.RestoreBuffer(mine);
  }
  changeByAnotherUser(5, "Carver Stone");
  EXPECT_EQ(form.UpdateCurrent(), UpdateTarget::UpdateResult::ChangedByOther);
  // The conflict was found before anything was written: the phone is still the old one.
  EXPECT_EQ(stored(5).Phone.clip(), "5550105");
  // Refreshing replaces the buffer with the stored row and makes it the new reading, so the typed
  // phone is lost and has to be entered again.
  ASSERT_EQ(form.RefreshCurrent(), Level::Benign);
  EXPECT_EQ(ARC.CustomerName.clip(), "Carver Stone");
  ARC.Phone = "5559999";
  EXPECT_EQ(form.UpdateCurrent(), UpdateTarget::UpdateResult::Saved);
  EXPECT_EQ(stored(5).CustomerName.clip(), "Carver Stone");
  EXPECT_EQ(stored(5).Phone.clip(), "5559999");
  EXPECT_EQ(stored(6).Phone.clip(), "5550106") << "the row read meanwhile is untouched";
  // Saved again without another change in between: the form's own write is the new reading.
  ARC.Phone = "5558888";
  EXPECT_EQ(form.UpdateCurrent(), UpdateTarget::UpdateResult::Saved);
  EXPECT_EQ(stored(5).Phone.clip(), "5558888");
}

}  // namespace
}  // namespace abcdata
