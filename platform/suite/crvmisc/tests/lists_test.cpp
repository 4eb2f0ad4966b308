/*
 * Runs the suite's list, chooser and viewer windows against scripts of expected windows, rows,
 * messages and key presses, then checks the tables and the globals they leave behind. The windows
 * take their input from shared globals and record buffers, such as JOBFIELD, ReportFilter and ARL,
 * so a test fills those and adds its rows before it calls runWithScript. Results come back the
 * same way, in GLOBALRESPONSE, a record buffer or the global that was handed over. Saved rows are
 * read back through buffers local to the test, apart from the shared ones the windows use.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvmisc/codetypelookup.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/tests/misc2_company.h"
#include "platform/suite/crvmisc/viewers.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;

// Adds to the base company the tables these windows need beyond the ones it makes itself, and a
// helper to put rows in them.
class Lists : public misc2test::MiscCompany {
 protected:
  void SetUp() override {
    // Must come first: it points the engine at the fresh database in which the schemas below are
    // made.
    MiscCompany::SetUp();
    for (const db::TableDef* t : {&LIMLIST_Rec::def(), &USERDEF_Rec::def(), &JCCODE_Rec::def(), &JCHEADER_Rec::def(),
                                  &ARINV_Rec::def(), &ARDETAIL_Rec::def(), &ARRCPT_Rec::def(), &ARINVREC_Rec::def()})
      ASSERT_TRUE(db::ensureSchema(*t));
  }
  // A row added through a buffer of the test's own (the thread's buffers stay as they are).
  template <class Rec, class Fill>
  Rec add(Fill fill) {
    // Each lambda has a type of its own, so each call site gets its own buffer, kept between
    // calls. CLEAR must therefore run before fill, or the second row of a loop would start from
    // the values of the first. The copy returned includes the number the row was given on ADD,
    // which later rows use to link to it.
    static thread_local Rec rec;
    const db::File f(rec);
    EXPECT_TRUE(OPEN(f));
    CLEAR(rec);
    fill(rec);
    EXPECT_TRUE(ADD(f)) << ERROR();
    CLOSE(f);
    return rec;
  }
};

TEST_F(Lists, ANotesListKeepsItsOwnersNotes) {
  add<NOTES_Rec>([](NOTES_Rec& n) {
    n.FileName = "CMMaster";
    n.EntityID = "42";
    n.Heading = "Met";
    n.Note = "Lunch meeting.";
  });
  add<NOTES_Rec>([](NOTES_Rec& n) {
    n.FileName = "CMMaster";
    n.EntityID = "43";
    n.Heading = "Other";
  });
  // The owner is handed over in two parts: JOBFIELD names the file, and ReportFilter holds the id,
  // padded with spaces, followed by the window's title.
  JOBFIELD = "CMMaster";
  const std::string given = "42             Notes for Contact: Acme Ltd";
  ReportFilter = given;
  Script s;
  // One row at first, because the note of contact 43 is left out; two after the insert.
  s.expectWindow("Notes for Contact: Acme Ltd")
      .expectRows("?Browse:1", 1)
      .press("?Insert")
      .expectWindow("UPDATENOTES")
      .type("?NOTE:Heading", "Called")
      .type("?NOTE:Note", "Wants a quote.")
      .press("?OK")
      .expectWindow("BROWSENOTE")
      .expectRows("?Browse:1", 2)
      .press("?Close");
  runWithScript(s, [] { BROWSENOTE(); });
  EXPECT_EQ(JOBFIELD, "CMMaster");
  EXPECT_EQ(ReportFilter, given) << "the caller's hand-off is as it left it";

  static thread_local NOTES_Rec n;
  const db::File f(n);
  ASSERT_TRUE(OPEN(f));
  CLEAR(n);
  n.FileName = "CMMaster";
  n.EntityID = "42";
  SET(n.KEYENTITYID, n.KEYENTITYID);
  int owned = 0;
  while (NEXT(f) && n.EntityID == "42") ++owned;
  // The script types only a heading and a text, so a count of 2 shows that the form gave the new
  // note its owner from the hand-off.
  EXPECT_EQ(owned, 2);
  CLOSE(f);
}

TEST_F(Lists, AStandardTextIsChosenWhole) {
  // Makes the note 308 characters long, so that a text cut short on its way through the list would
  // show.
  const std::string longText(300, 'x');
  add<NOTES_Rec>([&](NOTES_Rec& n) {
    n.FileName = kStandardTextOwner;
    n.EntityID = "ARInv";
    n.Heading = "Terms";
    n.Note = "Net 30. " + longText;
  });
  add<NOTES_Rec>([](NOTES_Rec& n) {
    n.FileName = kStandardTextOwner;
    n.EntityID = "ARInv";
    n.Heading = "Thanks";
    n.Note = "Thank you for your business.";
  });
  // Belongs to another document type, so the list for ARInv shows two rows and not three.
  add<NOTES_Rec>([](NOTES_Rec& n) {
    n.FileName = kStandardTextOwner;
    n.EntityID = "ORDetail";
    n.Heading = "Order text";
  });
  ReportFilter = "ARInv";
  GLOBALREQUEST = SelectRecord;
  Script s;
  s.expectWindow("BROWSETEXT").expectRows("?Browse:1", 2).pickRow("?Browse:1", "Terms").press("?Select");
  runWithScript(s, [] { BROWSETEXT(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  // The chosen text is handed back in the shared NOTE buffer, not in a global of its own.
  EXPECT_EQ(NOTE.Note.clip(), "Net 30. " + longText);

  // GLOBALRESPONSE still says completed from the first run, so the cancelled answer below can only
  // come from closing this one.
  GLOBALREQUEST = SelectRecord;
  Script cancel;
  cancel.expectWindow("BROWSETEXT").press("?Close");
  runWithScript(cancel, [] { BROWSETEXT(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

TEST_F(Lists, ACustomerListTakesCustomersOnFileOnce) {
  // Numbers are given in order in a fresh database: Acme Ltd is 1 and Baker Brothers 2, the
  // numbers the script types.
  for (const char* name : {"Acme Ltd", "Baker Brothers"})
    add<ARCUST_Rec>([name](ARCUST_Rec& c) { c.CustomerName = name; });
  CLEAR(ARLIMITS);
  // Only the buffer is filled; no report format is stored. The list takes its LimitID from here.
  ARL.LimitID = 5;
  JOBFIELD = "ARLimits";
  ReportFilter = "CustomerID";
  Script s;
  // Customer 2 goes in, 99 is refused as unknown and the second 2 as a duplicate, then 1 goes in.
  // Removing Baker Brothers leaves customer 1 alone, which is the row read back below.
  s.expectWindow("Edit Customer List")
      .type("?Typed", "2")
      .press("?Add")
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"2", "Baker Brothers"})
      .type("?Typed", "99")
      .press("?Add")
      .expectMessage("Customer 99 is not on file.", "Edit Customer List", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?Typed", "2")
      .press("?Add")
      .expectMessage("Customer 2 is in the list already.", "Edit Customer List", ICON::Information)
      .answer(BUTTON::OK)
      .type("?Typed", "1")
      .press("?Add")
      .expectRows("?Browse:1", 2)
      .pickRow("?Browse:1", "Baker Brothers")
      .press("?Remove")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runWithScript(s, [] { UPDATELIMLIST(); });

  ASSERT_EQ(count("LIMLIST"), 1);
  static thread_local LIMLIST_Rec l;
  const db::File f(l);
  ASSERT_TRUE(OPEN(f));
  SET(f);
  ASSERT_TRUE(NEXT(f));
  EXPECT_EQ(l.Owner, "ARLimits");
  EXPECT_EQ(l.LimitID, 5);
  EXPECT_EQ(l.FieldName, "CustomerID");
  EXPECT_EQ(l.NumericValue, 1);
  CLOSE(f);

  // A LimitID of 0 stands for a format not yet saved, which has no number for list rows to belong
  // to, so the message comes up instead of the window.
  ARL.LimitID = 0;
  Script unsaved;
  unsaved.expectMessage("Please save the report format before you edit its list.", "Edit Customer List");
  unsaved.answer(BUTTON::OK);
  runWithScript(unsaved, [] { UPDATELIMLIST(); });
}

TEST_F(Lists, UserDefinedConditionsAreShownByTheirLabels) {
  add<USERDEF_Rec>([](USERDEF_Rec& u) {
    u.File = "ARCust";
    // Only the third user-defined field has a label. The user chooses it as Region, and the row
    // stores its position, 3, in NumericValue and the text to match in StringValue.
    u.U3 = "Region";
  });
  JOBFIELD = "ARLimits";
  // This list takes its LimitID from DECIMALVARIABLE, where the customer list reads it from the
  // ARL buffer.
  DECIMALVARIABLE = Decimal(7);
  ReportFilter = "ARCustUD";
  Script s;
  s.expectWindow("BROWSELIMLISTUD")
      .press("?Insert")
      .expectWindow("UPDATELIMLISTUD")
      .choose("?LL:NumericValue", "Region")
      .type("?LL:StringValue", "North")
      .press("?OK")
      .expectWindow("BROWSELIMLISTUD")
      .expectRow("?Browse:1", 1, {"Region", "North"})
      .press("?Close");
  runWithScript(s, [] { BROWSELIMLISTUD(); });

  static thread_local LIMLIST_Rec l;
  const db::File f(l);
  ASSERT_TRUE(OPEN(f));
  SET(f);
  ASSERT_TRUE(NEXT(f));
  EXPECT_EQ(l.Owner, "ARLimits");
  EXPECT_EQ(l.LimitID, 7);
  EXPECT_EQ(l.FieldName, "ARCustUD");
  EXPECT_EQ(l.NumericValue, 3);
  EXPECT_EQ(l.StringValue, "North");
  CLOSE(f);
}

TEST_F(Lists, TheCostCodeChooserAnswersCodeAndCategory) {
  add<JCCODE_Rec>([](JCCODE_Rec& c) {
    c.CostCode = "100";
    c.Description = "Concrete";
  });
  add<JCCODE_Rec>([](JCCODE_Rec& c) {
    c.CostCode = "200";
    c.Description = "Framing";
  });
  // One field carries both parts, the cost code padded with spaces and then the category letter.
  // The chooser opens on that category and writes its answer back in the same layout.
  CODETYPEGROUPFIELD = "200       M";
  Script s;
  s.expectWindow("CODETYPELOOKUP")
      .expectText("?Category", "M  Material")
      .pickRow("?Browse:1", "Concrete")
      .choose("?Category", "L  Labor")
      .press("?Select");
  runWithScript(s, [] { CODETYPELOOKUP(); });
  EXPECT_EQ(CODETYPEGROUPFIELD, "100       L");

  Script cancel;
  // Framing is code 200, so the field would change if Cancel let the picked row through.
  cancel.expectWindow("CODETYPELOOKUP").pickRow("?Browse:1", "Framing").press("?Cancel");
  runWithScript(cancel, [] { CODETYPELOOKUP(); });
  EXPECT_EQ(CODETYPEGROUPFIELD, "100       L");
  // The base TearDown does not reset this global, so it is emptied here for the tests that follow.
  CODETYPEGROUPFIELD = "";
}

TEST_F(Lists, PostedDocumentsAreShownAndNothingIsWritten) {
  const ARCUST_Rec cust = add<ARCUST_Rec>([](ARCUST_Rec& c) { c.CustomerName = "Acme Ltd"; });
  const ARINV_Rec inv = add<ARINV_Rec>([&](ARINV_Rec& i) {
    i.CustomerID = cust.CustomerID;
    i.InvoiceNo = "1005";
    i.InvoiceDate = DATE(3, 1, 2024);
    i.Amount = Decimal::fromText("1000.00");
    i.AmountReconciled = Decimal::fromText("600.00");
    i.PayStatusFlag = "O";
  });
  for (const char* d : {"Footings", "Slab"})
    add<ARDETAIL_Rec>([&](ARDETAIL_Rec& l) {
      l.InvoiceID = inv.InvoiceID;
      l.Description = d;
      l.Amount = Decimal::fromText("500.00");
    });
  const ARRCPT_Rec rcpt = add<ARRCPT_Rec>([&](ARRCPT_Rec& r) {
    r.CustomerID = cust.CustomerID;
    r.ReceiptDate = DATE(3, 20, 2024);
    r.CheckNumber = "4471";
    r.Amount = Decimal::fromText("600.00");
  });
  add<ARINVREC_Rec>([&](ARINVREC_Rec& l) {
    l.ReceiptNumber = rcpt.ReceiptNumber;
    l.InvoiceID = inv.InvoiceID;
    l.CustomerID = cust.CustomerID;
    l.AmountReceived = Decimal::fromText("600.00");
  });

  // The viewer shows the invoice held in the shared buffer, so the stored row, with its number, is
  // copied there first.
  ARI = inv;
  GLOBALREQUEST = ChangeRecord;
  Script s;
  // The lines and the receipt are found through the invoice's number, and the open balance is
  // 1000.00 less the 600.00 reconciled, 400.00.
  s.expectWindow("OVVIEWARINV")
      .expectText("?Customer", "(" + std::to_string(cust.CustomerID) + ") Acme Ltd")
      .expectRows("?Lines", 2)
      .expectRow("?Receipts", 1, {std::to_string(rcpt.ReceiptNumber), "3/20/2024", "4471", "600.00", "0.00", "0.00"})
      .expectText("?OpenBalance", "400.00")
      .press("?Close");
  runWithScript(s, [] { OVVIEWARINV(); });
  EXPECT_EQ(ARI.InvoiceNo, "1005");

  // The same link row is now followed the other way, from the receipt to invoice 1005.
  ARR = rcpt;
  GLOBALREQUEST = ChangeRecord;
  Script r;
  r.expectWindow("OVVIEWARRCPT")
      .expectRow("?Applied", 1, {"1005", "3/01/2024", "600.00", "0.00", "0.00"})
      .press("?Close");
  runWithScript(r, [] { OVVIEWARRCPT(); });
  EXPECT_EQ(ARR.CheckNumber, "4471");

  // Both viewers were opened with ChangeRecord, yet the tables hold just the rows the test added.
  EXPECT_EQ(count("ARINV"), 1);
  EXPECT_EQ(count("ARDETAIL"), 2);
  EXPECT_EQ(count("ARINVREC"), 1);
}

}  // namespace
