// The customer form's buttons that hand the customer to another procedure: what each one
// leaves in the hand-off globals for the procedure it calls, and what it puts back afterwards.
// Procedures of modules not written yet are stood in for by small recorders below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "customers/tests/custform_company.h"
#include "customers/updatearcust.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/abc/window.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"

namespace custformtest {
namespace {

using namespace crv;
using namespace crv::ui;

// What a stood-in procedure found in the globals when it was called.
struct Seen {
  std::string procedure;
  Long request = 0;
  std::string filter;
  Decimal decimalVariable;
  Byte preview = 0;
  Long customer = 0;
  std::string customerName;
  Long order = 0;
  Long quote = 0;
};
std::vector<Seen> gSeen;

void record(const char* procedure) {
  Seen s;
  s.procedure = procedure;
  s.request = GLOBALREQUEST;
  s.filter = ReportFilter.clip();
  s.decimalVariable = Decimal(DECIMALVARIABLE);
  s.preview = GLO.PRINTPREVIEW;
  s.customer = ARC.CustomerID;
  s.customerName = ARC.CustomerName.clip();
  s.order = ORH.OrderID;
  s.quote = ORQH.QuoteID;
  gSeen.push_back(s);
}

void updateOrder() { record("UpdateOrder"); }
void updateQuote() { record("UpdateQuote"); }

class CustomerHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PUTINI(SuiteSection, "ARCustomerEntryWizard", "0", suiteSetupFile());
    // The order and quote forms are the orders folder's: stand-ins record what they are handed.
    for (const auto& p : {abc::makeExport("UpdateOrder", &updateOrder), abc::makeExport("UpdateQuote", &updateQuote)})
      standIns_.push_back(std::make_unique<abc::StandInProcedure>(p));
    gSeen.clear();
    abc::ClearOfferedDocuments();
  }
  void TearDown() override {
    standIns_.clear();
    abc::ClearOfferedDocuments();
    GLO.PRINTPREVIEW = 1;
    JOBFIELD = "";
    ReportFilter = "";
  }

  std::vector<std::unique_ptr<abc::StandInProcedure>> standIns_;

  // Opens the form on a stored customer and runs the script.
  void change(Script& s, Long customer) {
    ARCUST_Rec row{};
    ASSERT_TRUE(company.customer(customer, row));
    ARC = row;
    GLOBALREQUEST = ChangeRecord;
    runWithScript(s, [] { ar::UpdateARCust(); });
    EXPECT_EQ(GLOBALREQUEST, 0);
  }

  Long acme(const char* address = "12 Main St") {
    return company.addCustomer("Acme Ltd", [&] {
      ARC.Address = address;
      ARC.City = "Springfield";
      ARC.State = "IL";
    });
  }

  FormCompany company;
};

TEST_F(CustomerHandOffTest, PrintStatementHandsOverTheCustomerAndTheFirstLimitsRowAndPutsThemBack) {
  struct Case {
    const char* name;
    int limitRows;
    Byte leftPreview;
  } cases[] = {{"no saved limits, printed without preview", 0, 0}, {"two saved limits, previewed", 2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    company.exec("DELETE FROM \"ARLIMITS\"");
    company.exec("DELETE FROM \"ARCUST\"");
    Long firstLimit = 0;
    for (int i = 0; i < k.limitRows; ++i) {
      FormCompany::add(ARLIMITS, [&] { ARL.Report = i == 0 ? "Aging" : "Statement"; });
      if (i == 0) firstLimit = ARL.LimitID;
    }
    const Long id = acme();
    gSeen.clear();
    DECIMALVARIABLE = 7;
    ReportFilter = "untouched";
    Script s;
    // The real statement run asks its date first; what it was handed is read there, and a
    // run that printed without preview is stood for by leaving GLO:PRINTPREVIEW at 0.
    s.expectWindow("Changing a Customer  (Acme Ltd)")
        .type("?ARC:CustomerName", "Acme Holdings")  // taken from the window before the call
        .press("?Tab:5")
        .press("?PRINTSTATEMENT")
        .expectWindow("Statement Date")
        .run([&] {
          record("PrintARStatementServer");
          GLO.PRINTPREVIEW = k.leftPreview;
        })
        .press("?CANCEL")
        .press("?Cancel");
    change(s, id);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].decimalVariable, Decimal(id));
    EXPECT_EQ(gSeen[0].customerName, "Acme Holdings");
    EXPECT_EQ(gSeen[0].filter, k.limitRows ? std::to_string(firstLimit) : "") << "the first limits row in record order";
    EXPECT_EQ(gSeen[0].preview, 1);
    EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal(0)) << "reset after the run";
    EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "a run that printed directly leaves preview on again";
  }
}

TEST_F(CustomerHandOffTest, MapShowsTheAddressOrOnlyReturnsToItWhenBlank) {
  struct Case {
    const char* address;
    const char* jobfield;
    std::vector<std::string> pages;
  } cases[] = {{"", "untouched", {}},
               {"12 Main St", "Customer", {"https://www.openstreetmap.org/search?query=12%20Main%20St%2C%20Springfield%2C%20IL"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.address);
    company.exec("DELETE FROM \"ARCUST\"");
    const Long id = acme(k.address);
    abc::ClearOfferedDocuments();
    JOBFIELD = "untouched";
    Script s;
    // A blank address calls no map at all: the map would tell the user there is nothing to show.
    s.expectWindow("Changing a Customer  (Acme Ltd)")
        .press("?MAPADDRESS")
        .expectFocus("?ARC:Address")
        .press("?Cancel");
    change(s, id);
    EXPECT_EQ(JOBFIELD.clip(), k.jobfield);
    EXPECT_EQ(abc::OfferedDocuments(), k.pages);
  }
}

TEST_F(CustomerHandOffTest, EnvelopeNamesTheCustomerInTheFilter) {
  const Long id = acme();
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?PRINTENVELOPE")
      .expectWindow("BROWSEENVELOPE")
      .run([&] { EXPECT_EQ(ReportFilter.clip(), "ARCust    " + std::to_string(id)); })
      .expectRows("?List", 1)
      .run([] { EXPECT_EQ(topWindow()["?List"].cellText(1, 1), "Acme Ltd"); })
      .press("?Close")
      .expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Cancel");
  change(s, id);
}

TEST_F(CustomerHandOffTest, HelpOpensTheTopicOfTheTabOnView) {
  PUTINI(SuiteSection, "HelpURL", "https://help.example.com/ar", suiteSetupFile());
  const Long id = acme();
  const std::string page = "https://help.example.com/ar/html/AR_Customers.htm#";
  const std::vector<std::string> topics = {
      "ar_customer_general_information", "ar_terms_and_miscellaneous_tab", "ar_terms_and_miscellaneous_tab",
      "ar_user_defined_tab",             "ar_invoice_history_tab",         "ar_cust_ship_to_tab",
      "ar_insert_or_change_a_customer_"};  // attachments: the form's own topic
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)");
  // Backwards as well, so a tab never shows the topic of the one pressed before it.
  for (int tab : {1, 2, 3, 4, 5, 6, 7, 6, 5, 7}) s.press("?Tab:" + std::to_string(tab)).press("?Help");
  s.press("?Cancel");
  change(s, id);
  std::vector<std::string> expected;
  for (int tab : {1, 2, 3, 4, 5, 6, 7, 6, 5, 7}) expected.push_back(page + topics[tab - 1]);
  EXPECT_EQ(abc::OfferedDocuments(), expected);
}

TEST_F(CustomerHandOffTest, ReprintIsCalledWithTheCustomerInTheBuffer) {
  const Long id = acme();
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:5")
      .press("?REPRINT")
      .expectWindow("Select Invoices to Reprint")
      .expectText("?LOC:CustomerName", "(" + std::to_string(id) + ") Acme Ltd")
      .press("?Cancel")
      .press("?Cancel");
  change(s, id);
}

TEST_F(CustomerHandOffTest, ViewHighlightedOpensTheReceiptOrderOrQuoteOfItsSubTab) {
  const Long id = acme();
  const Long other = company.addCustomer("Other Co");
  company.addReceipt(id, Decimal(100));
  const Long receipt = company.addReceipt(id, Decimal(250));
  company.addReceipt(other, Decimal(999));
  Long order = 0;
  for (const char* number : {"SO-1", "SO-2"}) {
    FormCompany::add(ORHEADER, [&] {
      ORH.CustomerID = id;
      ORH.OrderNumber = number;
    });
    if (std::string(number) == "SO-1") order = ORH.OrderID;  // listed second, not the last added
  }
  FormCompany::add(ORQHEAD, [&] {
    ORQH.CustomerID = id;
    ORQH.QuoteNumber = "Q-7";
  });
  const Long quote = ORQH.QuoteID;

  struct Case {
    const char* subTab;
    const char* list;
    const char* row;        // null: nothing highlighted (the list is emptied first)
    const char* procedure;  // null: the posted-receipt viewer, a window of its own
    Long request;           // of a stood-in procedure (the viewer takes its request as it opens)
  } cases[] = {{"?HistTab:3", "?Browse:5", "250.00", nullptr, 0},
               {"?HistTab:4", "?Browse:6", "SO-1", "UpdateOrder", ViewRecord},
               {"?HistTab:5", "?Browse:7", "Q-7", "UpdateQuote", ViewRecord},
               {"?HistTab:5", "?Browse:7", nullptr, "UpdateQuote", ViewRecord}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.subTab) + (k.row ? k.row : " nothing highlighted"));
    if (!k.row) company.exec("DELETE FROM \"ORQHEAD\"");
    gSeen.clear();
    Long seenReceipt = 0;
    Script s;
    s.expectWindow("Changing a Customer  (Acme Ltd)").press("?Tab:5").press(k.subTab);
    if (k.row) s.pickRow(k.list, k.row);
    s.press("?VIEWINVOICE");
    if (!k.procedure) {
      s.expectWindow("OVVIEWARRCPT")
          .run([&] { seenReceipt = ARR.ReceiptNumber; })
          .press("?Close")
          .expectWindow("Changing a Customer  (Acme Ltd)");
    }
    s.run([] { EXPECT_EQ(GLOBALREQUEST, 0) << "no request is left for the next procedure"; }).press("?Cancel");
    change(s, id);
    if (!k.procedure) {
      EXPECT_EQ(seenReceipt, receipt) << "the highlighted receipt, not the last one read";
    } else if (!k.row) {
      EXPECT_TRUE(gSeen.empty());
    } else {
      ASSERT_EQ(gSeen.size(), 1u);
      EXPECT_EQ(gSeen[0].procedure, k.procedure);
      EXPECT_EQ(gSeen[0].request, k.request);
      if (gSeen[0].procedure == "UpdateOrder") {
        EXPECT_EQ(gSeen[0].order, order) << "the highlighted order is in the buffer";
      } else {
        EXPECT_EQ(gSeen[0].quote, quote);
      }
    }
  }
}

}  // namespace
}  // namespace custformtest
