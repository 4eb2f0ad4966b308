// A batch entered under its "Repetitive Insert": the invoice form stays open after each save on
// a fresh invoice, and every invoice so entered belongs to the batch the form's caption names.
// The batch list shows them all and posts them all, totals whole.
#include <gtest/gtest.h>

#include <string>

#include "invoices/browsearbatch.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/invoice_company.h"
#include "invoices/tests/line_standin.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/testing/books.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

struct Entered {
  const char* customer;  // as typed in the customer field
  LineToAdd line;
};

TEST(RepetitiveInsert, EveryInvoiceEnteredOneAfterAnotherIsListedAndPostedWithItsBatch) {
  struct Case {
    std::vector<Entered> invoices;
    const char* total;
    const char* posted;
  } cases[] = {
      {{{"abbott", {"", "Framing", 1000, false}}, {"baker", {"", "Roofing", 250, false}}},
       "1,250.00",
       "2 invoices totalling 1,250.00 were posted from batch 10."},
      {{{"abbott", {"", "Framing", 1000, false}}, {"baker", {"", "Roofing", 250, false}},
        {"abbott", {"", "Gutters", 75, false}}},
       "1,325.00",
       "3 invoices totalling 1,325.00 were posted from batch 10."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posted);
    EntryCompany company;
    LineStandIns standIns;
    const std::string form = "Adding a Trade Invoice in Batch (10) June billing";
    Script s;
    s.expectWindow("Accounts Receivable Invoices")
        .press("?BatchInsert")
        .expectWindow("Adding an AR Invoice Batch")
        .type("?ARB:BatchID", "10")
        .type("?ARB:Description", "June billing")
        .expect("?ARB:ReInsert", PROP::Value, 1)  // a new batch repeats its inserts
        .press("?OK")
        .expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:1", "June billing")
        .press("?Insert")
        .expectWindow(form);
    for (const Entered& e : c.invoices) {
      s.run([&e] { LineStandIns::queue().push_back(e.line); })
          .expectText("?EnteredCustomer", "")
          .type("?EnteredCustomer", e.customer)
          .press("?LineInsert")
          .press("?OK")
          .expectWindow(form);  // open again, on the next invoice of the batch
    }
    // The invoice begun after the last one is given up: nothing of it stays, its line neither.
    s.run([] { LineStandIns::queue().push_back({"", "Abandoned", 99, false}); })
        .type("?EnteredCustomer", "baker")
        .press("?LineInsert")
        .press("?Cancel")
        .expectWindow("Accounts Receivable Invoices")
        .expectRows("?Browse:2", static_cast<int>(c.invoices.size()))
        .expectText("?InvoiceTotal", c.total)
        .press("?Post")
        .expectMessage(c.posted, "Posting Complete")
        .answer(BUTTON::OK)
        .expectRows("?Browse:2", 0)
        .press("?Close");
    runWithScript(s, [] { ar::BrowseARBatch(); });
    EXPECT_EQ(company.count("ARINVB"), 0) << "nothing is left behind unposted";
    EXPECT_EQ(company.count("ARINV"), static_cast<std::int64_t>(c.invoices.size()));
    EXPECT_EQ(company.count("ARDETAIL"), static_cast<std::int64_t>(c.invoices.size()));
    EXPECT_EQ(company.count("ARDETB"), 0);
    EXPECT_TRUE(crvtest::booksAgree());
  }
}

// Invoices already on file in no batch (a blank batch number, as the repeated insert once saved
// them, or the number of a batch that is gone): the list's repairs as it opens never delete
// them; they go into a batch made for them, which the list shows, and the clerk is told once.
TEST(RepetitiveInsert, InvoicesInNoBatchAreKeptAndShownInABatchOfTheirOwn) {
  EntryCompany company;
  EntryCompany::addBatch(10, "June billing");
  EntryCompany::addInvoice(10, 1, 1000, "1001");
  const Long blank = EntryCompany::addInvoice(10, 2, 250, "1002");
  const Long gone = EntryCompany::addInvoice(10, 1, 75, "1003");
  company.exec("UPDATE \"ARINVB\" SET \"BatchNo\" = '' WHERE \"InvoiceID\" = " + std::to_string(blank));
  company.exec("UPDATE \"ARINVB\" SET \"BatchNo\" = '77' WHERE \"InvoiceID\" = " + std::to_string(gone));
  Script s;
  s.expectMessage("2 unposted invoices were found in no batch: no batch list showed, printed or posted them.|"
                  "They are now in batch 1 (Found Without a Batch), hidden from other users; please check them and "
                  "move them to their own batch.",
                  "Invoices Without a Batch")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:1", 2)
      .pickRow("?Browse:1", "June billing")
      .expectRows("?Browse:2", 1)
      .expectText("?InvoiceTotal", "1,000.00")
      .pickRow("?Browse:1", "Found Without a Batch")
      .expectRows("?Browse:2", 2)
      .expectText("?InvoiceTotal", "325.00")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseARBatch(); });
  EXPECT_EQ(company.count("ARINVB"), 3) << "no invoice is deleted";
  EXPECT_EQ(company.count("ARDETB"), 3) << "nor any of their lines";
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1'"), 2);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 1 AND \"UserID\" = 'ABC' AND \"Secure\" = 2 AND \"SortID\" = 11"), 1);
  EXPECT_EQ(company.count("USERLOG", "\"Activity\" LIKE '%moved to batch 1 of ABC'"), 2) << "each move is logged";

  // Opened again, nothing is left to place and nothing is said.
  Script again;
  again.expectWindow("Accounts Receivable Invoices").expectRows("?Browse:1", 2).press("?Close");
  runWithScript(again, [] { ar::BrowseARBatch(); });
  EXPECT_EQ(company.count("ARBATCH"), 2);
}

// A user with no rights opens the list over another clerk's strays: nobody gains sight or hold of
// them. An invoice whose number names its hidden batch but for a leading zero goes home to it;
// one whose batch is gone goes to a batch of the administrator hidden from everyone else, and
// the opener is told nothing, sees neither, and the user log says what moved where; the
// administrator is told as they next open the list.
TEST(RepetitiveInsert, InvoicesInNoBatchNeverGoToWhoeverOpensTheList) {
  EntryCompany company;
  EntryCompany::addBatch(5, "Kim's own", "KL", 2);
  EntryCompany::addBatch(10, "June billing");
  const Long zero = EntryCompany::addInvoice(5, 1, 4200, "1001");
  const Long gone = EntryCompany::addInvoice(5, 2, 61800, "1002");
  company.exec("UPDATE \"ARINVB\" SET \"BatchNo\" = '05' WHERE \"InvoiceID\" = " + std::to_string(zero));
  company.exec("UPDATE \"ARINVB\" SET \"BatchNo\" = '9' WHERE \"InvoiceID\" = " + std::to_string(gone));
  company.signOn("NOR", "Nora", "Rights");
  USERID = "NOR";
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:1", 3)
      .pickRow("?Browse:1", "Found Without a Batch")
      .expect("?Browse:2", PROP::Hide, 1)
      .press("?Close");
  runWithScript(s, [] { ar::BrowseARBatch(); });
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '5' AND \"InvoiceID\" = " + std::to_string(zero)), 1);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 5 AND \"UserID\" = 'KL' AND \"Secure\" = 2"), 1);
  EXPECT_EQ(company.count("ARBATCH", "\"Description\" = 'Found Without a Batch' AND \"UserID\" = 'ABC' AND \"Secure\" = 2 "
                                     "AND \"BatchID\" = 1"), 1)
      << "the administrator's, hidden from the others";
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1' AND \"InvoiceID\" = " + std::to_string(gone)), 1);
  EXPECT_EQ(company.count("ARBATCH", "\"UserID\" = 'NOR'"), 0);
  EXPECT_EQ(company.count("USERLOG", "\"UserID\" = 'NOR' AND \"Area\" = 'AR Invoices' AND \"Activity\" LIKE "
                                    "'%for $4,200.00 under batch number \"05\" moved to batch 5'"), 1);
  EXPECT_EQ(company.count("USERLOG", "\"Activity\" LIKE '%for $61,800.00 under batch number \"9\" moved to batch 1 of ABC'"), 1);

  // The keeper hears of it the next time they open the list, once.
  USERID = "ABC";
  Script keeper;
  keeper.expectMessage("An unposted invoice was found in no batch: no batch list showed, printed or posted it.|"
                       "It is now in batch 1 (Found Without a Batch), hidden from other users; please check it and "
                       "move it to its own batch.",
                       "Invoices Without a Batch")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Found Without a Batch")
      .expectRows("?Browse:2", 1)
      .press("?Close");
  runWithScript(keeper, [] { ar::BrowseARBatch(); });
  Script again;
  again.expectWindow("Accounts Receivable Invoices").press("?Close");
  runWithScript(again, [] { ar::BrowseARBatch(); });
}

// Progress billings entered one after another: each in the batch the caption names, and the
// list shows them all.
TEST(RepetitiveInsert, ProgressBillingsEnteredOneAfterAnotherAreListedInTheirBatch) {
  invtest::Company company;
  company.addAccount("1200", "R", "Receivables");
  company.setAccounts("4900", "4100", "1200");
  company.setNumbering(1005, true);
  const Long customer = company.addCustomer("Acme Builders");
  company.addJob("J1", "Main Street", customer, Decimal(10000), Decimal(2500), 10);
  company.addJob("J2", "Oak Lane", customer, Decimal(4000), Decimal(0), 10);
  company.addBatch(1, "Billing");
  company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 1");
  const std::string form = "Adding a Progress Billing in Batch (1) Billing";
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Billing")
      .press("?Insert")
      .expectWindow("Invoice Type")
      .press("?Progress")
      .expectWindow(form);
  for (const char* job : {"J1", "J2"}) {
    s.expectText("?EnteredCustomer", "")
        .type("?EnteredCustomer", std::to_string(customer))
        .type("?ARIB:JobID", job)
        .type("?ARIB:PercentBilled", "50")
        .press("?OK")
        .expectWindow(form);  // open again, on the next billing of the batch
  }
  s.press("?Cancel")
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:2", 2)
      .expectText("?InvoiceTotal", "4,500.00")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseARBatch(); });
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1' AND \"Type\" = 2"), 2);
  EXPECT_EQ(company.count("ARINVB"), 2);
}

}  // namespace
}  // namespace entrytest
