// The statement work file: the user's own rows only, the lines and markers of each
// customer, full-width fields, the aging bands, and the one-customer build without limits.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arspcust.h"
#include "platform/suite/crvdata/ar/arspinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "reports/statements/statements.h"
#include "reports/statements/tests/statement_company.h"

namespace stmttest {
namespace {

using namespace crv;
using namespace crv::ui;

// Two customers of user ABC plus rows of another user, XYZ, already in both work tables. Northside
// has two invoices and a partly applied receipt, Acme one invoice and no receipt.
class StatementWorkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    northside = company.addCustomer("Builders;Northside", "ap@northside.com");
    // The description is 123 characters and ends in "end", so a field that cuts it short loses the
    // ending the width check looks for.
    const Long inv = company.addInvoice(northside, "INV-2026-000123", 1000, 45,
                                        [] { ARI.Description = std::string(120, 'd') + "end"; });
    company.addInvoice(northside, "INV-2026-000124", 250, -5);
    // Of the 500 received only 400 is linked to the first invoice below, which leaves 100
    // unapplied.
    const Long r = company.addReceipt(northside, 500, 10);
    company.addLink(r, inv, 400);
    acme = company.addCustomer("Acme Ltd");
    company.addInvoice(acme, "A-1", 300, 100);
    // The builds age to this date, not to today, so each overdue count comes out ten days lower
    // than the one given to addInvoice.
    ar::StatementPrintDate = TODAY() - 10;
    // Another user's statement in the making.
    TestCompany::add(ARSPCUST, [] {
      ARSC.UserID = "XYZ";
      ARSC.CustomerID = 77;
    });
    TestCompany::add(ARSPINV, [] {
      ARSI.UserID = "XYZ";
      ARSI.CustomerID = 77;
      ARSI.DetailType = "ID";
    });
  }

  // Passes the format through ReportFilter and the single customer through DECIMALVARIABLE; a
  // format of 0 leaves the filter blank.
  void build(Long format, Long oneCustomer = 0) {
    ReportFilter = format ? std::to_string(format) : std::string();
    DECIMALVARIABLE = oneCustomer;
    Script s;
    runWithScript(s, [] { ar::CreateARSCust(); });
    // Cleared because the value is global and would otherwise still name one customer after this
    // build.
    DECIMALVARIABLE = 0;
  }

  // Joins the customer's detail types in key order, each followed by a blank, reading ABC's rows
  // only. It returns an empty string when the view cannot be opened.
  std::string kinds(Long customer) {
    std::string out;
    db::View v(ARSPINV);
    v.setOrder(ARSI.KEYCUSTOMERID);
    v.addRange(ARSI.UserID, std::string("ABC"));
    v.addRange(ARSI.CustomerID, customer);
    EXPECT_TRUE(OPEN(ARSPINV));
    if (v.open())
      while (v.next()) out += ARSI.DetailType.clip() + " ";
    CLOSE(ARSPINV);
    return out;
  }

  StatementCompany company;
  Long northside = 0, acme = 0;
};

TEST_F(StatementWorkFile, ABuildReplacesOnlyTheUsersOwnRows) {
  const Long format = company.addFormat("U", false);
  build(format);
  build(format);  // again: the first build's rows go, not another user's
  EXPECT_EQ(company.count("ARSPCUST", "\"UserID\" = 'XYZ'"), 1);
  EXPECT_EQ(company.count("ARSPINV", "\"UserID\" = 'XYZ'"), 1);
  // Two rows after two builds, one per customer; rows left from the first build would make it
  // four.
  EXPECT_EQ(company.count("ARSPCUST", "\"UserID\" = 'ABC'"), 2);
  // Two ID rows for the two invoices and one RD row for the receipt with money left on it.
  EXPECT_EQ(kinds(northside), "IH ID ID IT RH RD RT ");
  EXPECT_EQ(kinds(acme), "IH ID IT ") << "no receipt lines, no receipt markers";

  EXPECT_EQ(company.count("ARSPINV", "\"InvoiceNo\" = 'INV-2026-000123'"), 1) << "the invoice number keeps its width";
  EXPECT_EQ(company.count("ARSPINV", "\"Description\" LIKE '%end'"), 1) << "the description keeps its width";
  // 45 days overdue today, less the ten days the statement date lies back, gives 35.
  EXPECT_EQ(company.count("ARSPINV", "\"InvoiceNo\" = 'INV-2026-000123' AND \"DaysPastDue\" = 35"), 1)
      << "days past due counted to the statement date";
  const std::string n = "\"CustomerID\" = " + std::to_string(northside);
  EXPECT_EQ(company.count("ARSPCUST", n + " AND \"CustomerName\" = 'Northside Builders'"), 1);
  ASSERT_TRUE(OPEN(ARSPCUST));
  db::View v(ARSPCUST);
  v.setOrder(ARSC.KEYUSERCUSTOMER);
  v.addRange(ARSC.UserID, std::string("ABC"));
  v.addRange(ARSC.CustomerID, northside);
  ASSERT_TRUE(v.open());
  // Fills the ARSC buffer that the checks below read, so a failure here must end the test.
  ASSERT_TRUE(v.next());
  // The first invoice, 1000 less the 400 applied, stands 35 days overdue and so falls in the 31 to
  // 60 band.
  EXPECT_EQ(Decimal(ARSC.Aging2), Decimal(600)) << "the bands as of the statement date";
  // The invoice not yet due, 250, less the 100 left on the receipt.
  EXPECT_EQ(Decimal(ARSC.Aging0), Decimal(150));
  EXPECT_EQ(Decimal(ARSC.Aging4), Decimal(0));
  // Open balances rather than billed amounts: 600 + 250 = 850, and less the unapplied 100 the
  // grand total is 750.
  EXPECT_EQ(Decimal(ARSC.InvoiceTotal), Decimal(850));
  EXPECT_EQ(Decimal(ARSC.ReceiptTotal), Decimal(100));
  EXPECT_EQ(Decimal(ARSC.GrandTotal), Decimal(750));
  EXPECT_EQ(ARSC.Aging2Desc.clip(), "31 to 60 Days");
  v.close();
  CLOSE(ARSPCUST);
  EXPECT_EQ(ar::CompanyName.clip(), "Northwind Contracting");
  EXPECT_EQ(ar::CompanyLine1.clip(), "1 Harbour Road");
  EXPECT_EQ(ar::CompanyLine2.clip(), "Portland, OR  97201");
  EXPECT_EQ(ar::CompanyLine3.clip(), "503-555-0100");
  EXPECT_EQ(ar::StatementProcess.clip(), "U");
}

TEST_F(StatementWorkFile, AOneCustomerBuildNeedsNoSavedLimits) {
  // Makes sure no format is stored, so the build below cannot be leaning on one.
  ASSERT_EQ(company.count("ARLIMITS"), 0);
  build(0, acme);
  EXPECT_EQ(company.count("ARSPCUST", "\"UserID\" = 'ABC'"), 1);
  EXPECT_EQ(company.count("ARSPCUST", "\"UserID\" = 'ABC' AND \"CustomerID\" = " + std::to_string(acme)), 1);
  // With no format to read it from, the process still comes out as "U".
  EXPECT_EQ(ar::StatementProcess.clip(), "U");
}

TEST_F(StatementWorkFile, DetailSortedByJobListsTheCustomersItemsInJobOrder) {
  const Long c = company.addCustomer("Job Co");
  // Entry order is B, C, A and overdue order, oldest first, is B, A, C. Neither matches the job
  // order A, B, C, so only a real sort by job passes.
  company.addInvoice(c, "LATE-B", 100, 40, [] { ARI.JobID = "B-JOB"; });
  company.addInvoice(c, "EARLY-C", 100, 5, [] { ARI.JobID = "C-JOB"; });
  company.addInvoice(c, "MID-A", 100, 20, [] { ARI.JobID = "A-JOB"; });
  const Long format = company.addFormat("U", false, [&] {
    ARL.SortDetailByJob = 1;
    // The range starts and ends at this customer, which keeps the fixture's other two out of the
    // build.
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = c;
    ARL.CustomerTo = c;
  });
  build(format);
  std::string order;
  ASSERT_TRUE(OPEN(ARSPINV));
  db::View v(ARSPINV);
  v.setOrder(ARSI.KEYCUSTOMERID);
  v.addRange(ARSI.UserID, std::string("ABC"));
  v.addRange(ARSI.CustomerID, c);
  ASSERT_TRUE(v.open());
  // Only the invoice lines count here; the header and total rows around them are skipped.
  while (v.next())
    if (ARSI.DetailType.clip() == "ID") order += ARSI.InvoiceNo.clip() + " ";
  v.close();
  CLOSE(ARSPINV);
  EXPECT_EQ(order, "MID-A LATE-B EARLY-C ");
}

}  // namespace
}  // namespace stmttest
