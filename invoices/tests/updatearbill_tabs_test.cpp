// The billing form's attachments and notes tabs, Print Billing and the text case of its fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "invoices/updatearbill.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"
#include "platform/ui/layoutcheck.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

// Fixture for the tabs, printing and text case of the billing form. It stores a customer, job J1
// and batch 1, then fills the global buffers the form works from, so a test only has to write a
// script and hand it to run.
class BillingTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company.addAccount("1200", "R", "Receivables");
    company.setAccounts("4900", "4100", "1200");
    company.setNumbering(1005, true);
    customer = company.addCustomer("Acme Builders");
    company.addJob("J1", "Main Street", customer, Decimal(10000), Decimal(2500), 10);
    company.addBatch(1, "Billing");
    // There is no WHERE, so every user gets both rights. The captions test sets AttachmentAccess
    // back to 0 to stand for a clerk without it.
    company.exec("UPDATE \"USERFILE\" SET \"AttachmentAccess\" = 1, \"Commission\" = 1");
    CLEAR(ARB);
    ARB.BatchID = 1;
    ARB.Description = "Billing";
    INVMOD = InvoiceModGroup{};
  }
  // The tag queue and the preview switch are globals that outlive the fixture. Tags left over
  // would upset the record counts of a later test, and a preview switched off would stay off.
  void TearDown() override {
    TAGQUE2.FREE();
    GLO.PRINTPREVIEW = 1;
  }

  // Opens the form as the invoice list would: type, request and record buffer are set first, then
  // the form is called. Type 2 gives a progress billing and 3 a retention billing. For anything
  // but an insert, id must name a stored row, as the form then works on the record loaded into
  // ARIB; an insert starts from a cleared buffer and ignores id.
  void run(Script& s, Long request, Long id = 0, Byte type = 2) {
    runWithScript(s, [request, id, type] {
      INVMOD.InvoiceType = type;
      GLOBALREQUEST = request;
      CLEAR(ARIB);
      if (request != InsertRecord) {
        OPEN(ARINVB);
        ARIB.InvoiceID = id;
        GET(ARINVB, ARIB.KEYINVOICEID);
      }
      UpdateARBill();
    });
  }
  // Writes a small file under the company's directory, making the folders on the way, and returns
  // its full path. The stream is a temporary that closes at the end of its statement, so the
  // content is on disk before the path is used.
  std::string makeFile(const std::string& relative) {
    const std::string path = company.dir() + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "content";
    return path;
  }

  Company company;
  Long customer = 0;
};

// The tab headings turn bold when the tab holds something: Notes is bold from the start because
// two notes are stored before the form opens, while Attachments turns bold only after the drop.
TEST_F(BillingTabsTest, AttachmentsAndTaggedNotesHangOnTheBillingsInvoiceId) {
  const Long id = company.addBatchInvoice(1, customer, TODAY(), TODAY());
  // The stored invoice is made a progress billing of J1, to agree with the type 2 that run passes
  // by default.
  company.exec("UPDATE \"ARINVB\" SET \"Type\" = 2, \"JobID\" = 'J1' WHERE \"InvoiceID\" = " + std::to_string(id));
  for (const char* heading : {"Retainage", "Lien waiver"}) {
    // A note belongs to the billing by the pair of file name and invoice id, the id being held as
    // text here.
    TestCompany::add(NOTES, [&] {
      NOTE.FileName = "ARInvB";
      NOTE.EntityID = std::to_string(id);
      NOTE.Heading = heading;
    });
  }
  // The folder and the space are deliberate test data: the caption expected below is "pay
  // app.pdf", without the folder and with the space kept.
  const std::string pdf = makeFile("scan/pay app.pdf");
  Script s;
  s.expectWindow("Changing a Progress Billing in Batch (1) Billing")
      .expect("?Tab:Notes", PROP::FontStyle, FONT::Bold)
      .expect("?Tab:Attachments", PROP::FontStyle, FONT::Regular)
      .press("?Tab:Attachments")
      .dropFiles("", {pdf})
      .expectMessage("Would you like to attach this file|to this invoice?", "Attach?", ICON::Question)
      .answer(1)
      .expectRows("?Browse:Attachments", 1)
      .expect("?Tab:Attachments", PROP::FontStyle, FONT::Bold)
      .press("?Tab:Notes")
      .expectRows("?Browse:Notes", 2)
      .press("?TagAll")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 2); })
      .press("?UntagAll")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 0); })
      .press("?Cancel");
  run(s, ChangeRecord, id);
  // The form was cancelled, yet the attachment row is there: an attachment is stored when it is
  // dropped and does not wait for the billing's save.
  EXPECT_EQ(company.count("IMAGES", "\"Type\" = 'ARInvB' AND \"NumericID\" = " + std::to_string(id) +
                                        " AND \"ImageType\" = 'PDF' AND \"Caption\" = 'pay app.pdf'"),
            1);
}

// Every clerk sees the Attachments tab, the groups carry their captions, and nothing on any
// tab is drawn over anything else.
TEST_F(BillingTabsTest, TheGroupsAreCaptionedTheAttachmentsShowAndNothingOverlaps) {
  company.exec("UPDATE \"USERFILE\" SET \"AttachmentAccess\" = 0");
  // Returns a step for the script instead of checking at once. The check runs when the script
  // reaches it, so it measures the window and tab showing at that moment. Only the pointer to the
  // name is kept, which is enough because the names passed are string literals.
  const auto clear = [](const char* where) {
    return [where] {
      const std::vector<std::string> crossed = overlappingControls(topWindow());
      std::string all;
      for (const std::string& c : crossed) all += " " + c + ";";
      EXPECT_TRUE(crossed.empty()) << where << ":" << all;
    };
  };
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expect("?Tab:Attachments", PROP::Hide, false)
      .expectText("?Group:Customer", "Customer Information")
      .expectText("?Group:Current", "Current Billing")
      .expectText("?Group:Contract", "Contract && Billing Information")
      .run(clear("Billing Information"));
  // This only queues steps, each tab being pressed before it is measured. The tab that shows on
  // opening was already checked above.
  for (const char* tab : {"?Tab:Commission", "?Tab:Attachments", "?Tab:Notes"}) s.press(tab).run(clear(tab));
  s.press("?Cancel");
  run(s, InsertRecord);

  Script r;
  r.expectWindow("Adding a Retention Billing in Batch (1) Billing")
      .expectText("?Group:ToBeBilled", "Retention To Be Billed")
      .expectText("?Group:Summary", "Contract and Billing Summary")
      .run(clear("Final Retention Billing Information"))
      .press("?Cancel");
  run(r, InsertRecord, 0, 3);
}

TEST_F(BillingTabsTest, PrintBillingPrintsTheBillingAsItStandsOnScreen) {
  static std::function<void()> print;
  std::string printedDescription;
  Decimal printedId;
  Real preview = -1;
  print = [&] {
    printedId = DECIMALVARIABLE;
    preview = GLO.PRINTPREVIEW;
    // A record buffer of its own lets the stored row be read without touching ARIB, which the open
    // form is still editing.
    static thread_local ARINVB_Rec row;
    const db::File f(row);
    OPEN(f);
    row.InvoiceID = ARIB.InvoiceID;
    if (GET(f, row.KEYINVOICEID)) printedDescription = row.Description.clip();
    CLOSE(f);
  };
  // Stays in place to the end of the test, so the second script's print comes here too.
  abc::StandInProcedure server(abc::makeExport("ARInvoiceServer", +[] { print(); }));
  Long id = 0;
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?ARIB:Description", "Phase 1")
      .run([&] { id = ARIB.InvoiceID; })
      .press("?PrintBilling")
      .run([&] {
        EXPECT_EQ(printedDescription, "Phase 1") << "written before the print";
        // The report is told which billing to print by its id plus 0.9: billing 12 is passed as
        // 12.9.
        EXPECT_EQ(printedId, Decimal(id) + Decimal::fromText("0.9"));
        EXPECT_EQ(preview, 1);
      })
      .key("?PrintBilling", KEY::MouseRight)
      .expectPopup("[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default "
                   "Printer|[~cross.ico]Cancel")
      .answer(2)
      .run([&] {
        EXPECT_EQ(preview, 0) << "straight to the printer";
        EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "and the preview back on afterwards";
      })
      .expectText("?ARIB:Description", "Phase 1")
      .press("?Cancel");
  run(s, InsertRecord);
  EXPECT_EQ(company.count("ARINVB"), 0) << "a billing printed and cancelled leaves no row";

  // Printed, then saved: the row is added once, as on screen.
  Script t;
  t.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .type("?ARIB:PercentBilled", "40")
      .type("?ARIB:Description", "Phase 2")
      .press("?PrintBilling")
      .press("?OK");
  run(t, InsertRecord);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  // The print already stored this row. A count of one shows that OK completes that row and does
  // not add a second.
  EXPECT_EQ(company.count("ARINVB", "\"Description\" = 'Phase 2'"), 1);
}

TEST_F(BillingTabsTest, CtrlClickChoosesTheCaseOfATextField) {
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .key("?ARIB:Description", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\xE2\x80\xA2 small text|   Capitalized Text|   ALL CAPS")
      .answer(2)
      .type("?ARIB:Description", "phase one")
      .expectText("?ARIB:Description", "Phase One")
      .press("?Cancel");
  run(s, InsertRecord);
  // The choice is kept under the field's name and outlasts the form, even though the form was
  // cancelled.
  EXPECT_EQ(GETCASE("000ARIB:Description").clip(), "CAP");
}

// The steps go from the customer group to the header group to the last step, where Next is
// disabled and Finish enabled. Finish without a customer is refused and enables the customer group
// again. Unchecking the wizard frees the whole sheet.
TEST_F(BillingTabsTest, TheWizardEnablesOneGroupAtATimeAndARefusalGoesBackToItsStep) {
  // Must be stored before the form opens, as the script expects the wizard's state from the first
  // window on.
  PUTINI(SuiteSection, "ARBillingEntryWizard", "1", suiteSetupFile());
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expect("?OK", PROP::Text, "&Finish")
      .expect("?OK", PROP::Disable, 1)
      .expect("?Legend", PROP::Hide, 0)
      .expect("?Group:Customer", PROP::FontStyle, FONT::Bold)
      .expect("?Group:Header", PROP::Disable, 1)
      .expectFocus("?EnteredCustomer")
      .press("?Next")
      .expect("?Group:Header", PROP::Disable, 0)
      .expect("?Group:Header", PROP::FontStyle, FONT::Bold)
      .expect("?Group:Customer", PROP::Disable, 1)
      .expectFocus("?ARIB:InvoiceNo")
      .press("?Next")
      .expect("?OK", PROP::Disable, 0)
      .expect("?Next", PROP::Disable, 1)
      .press("?OK")
      .expectMessage("This invoice cannot be saved without a customer.", "No Customer Entered", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expect("?Group:Customer", PROP::Disable, 0)
      .expectFocus("?EnteredCustomer")
      .check("?Wizard", false)
      .expect("?OK", PROP::Text, "&OK")
      .expect("?Sheet", PROP::Disable, 0)
      .expect("?Group:Customer", PROP::FontStyle, FONT::Regular)
      .press("?Cancel");
  run(s, InsertRecord);
  // Unchecking the wizard is remembered although the billing was cancelled. The empty default
  // makes a missing entry fail as well.
  EXPECT_EQ(GETINI(SuiteSection, "ARBillingEntryWizard", "", suiteSetupFile()), "0");
}

}  // namespace
}  // namespace invtest
