/*
 * Gives the invoice tests a small company and short helpers that add or change its rows. Adding
 * helpers fill a table's global record buffer through TestCompany::add and read the new id back
 * from it; setters mostly run an SQL update. Helpers that read or change a row through the file
 * calls open the file only if it was closed and close it again only then, so a file the code under
 * test holds open stays open. They do overwrite that table's shared buffer, so a caller should not
 * count on its earlier contents.
 */
#include "invoices/tests/invoice_company.h"

#include <gtest/gtest.h>

#include <functional>

#include "invoices/tests/fresh_session.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace invtest {

using namespace crv;

namespace {

void addRow(const db::File& file, const std::function<void()>& fill) { TestCompany::add(file, fill); }

}  // namespace

Company::Company() {
  // The member base_ is built before this body runs, so its folder already exists for the control
  // path.
  invoicetests::freshSession(base_.dir());
  addRow(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
  });
  addRow(SYSTEMS, [] { SYS.CompanyName = "Test Contractors"; });
}

// The body runs before base_ is destroyed, so the shared fields stop naming the folder while it
// still belongs to this object.
Company::~Company() { invoicetests::freshSession(""); }

void Company::setNumbering(ULong next, bool autoNumber, bool checkDuplicates) {
  // No WHERE is needed here or in setAccounts, since the constructor adds a single settings row.
  exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = " + std::to_string(next) + ", \"AutoNumberARInvoices\" = " +
       (autoNumber ? "1" : "0") + ", \"CheckDuplicateInvoiceNo\" = " + (checkDuplicates ? "1" : "0"));
}

ULong Company::nextInvoice() const {
  bool wasOpen = db::isOpen(SYSTEMS);
  if (!wasOpen) OPEN(SYSTEMS);
  // Reads the first row in record order, which is the one settings row.
  SET(SYS.KEYRECORDID);
  NEXT(SYSTEMS);
  const ULong n = SYS.NextARInvoice;
  if (!wasOpen) CLOSE(SYSTEMS);
  return n;
}

void Company::setAccounts(std::string_view financeCharge, std::string_view misc, std::string_view receivable) {
  exec("UPDATE \"SYSTEMS\" SET \"FinanceChargeAccount\" = '" + std::string(financeCharge) +
       "', \"MiscIncomeAccount\" = '" + std::string(misc) + "', \"DefaultARAccount\" = '" + std::string(receivable) +
       "'");
}

Long Company::addCustomer(std::string_view name, const Decimal& financeRate, const Decimal& balance,
                          const Decimal& currentFinanceCharge) {
  addRow(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.Active = 1;
    ARC.FinanceCharge = financeRate;
    ARC.CurrentBalance = balance;
    ARC.CurrentFinanceCharge = currentFinanceCharge;
    ARC.DueType = "N";
    ARC.DueDays = 30;
    ARC.City = "Denver";
    ARC.State = "CO";
    ARC.Zip = "80202";
  });
  // The id is read from the buffer after the add, as the caller passes none in.
  return ARC.CustomerID;
}

void Company::setDueTerms(Long customer, std::string_view type, int days) {
  exec("UPDATE \"ARCUST\" SET \"DueType\" = '" + std::string(type) + "', \"DueDays\" = " + std::to_string(days) +
       " WHERE \"CustomerID\" = " + std::to_string(customer));
}

void Company::addBatch(int id, std::string_view description, std::string_view arAccount) {
  addRow(ARBATCH, [&] {
    ARB.BatchID = static_cast<UShort>(id);
    ARB.Description = description;
    ARB.ARAccount = arAccount;
    ARB.SortID = static_cast<ULong>(id);
  });
}

Long Company::addPosted(Long customer, const Decimal& amount, Date due, char status) {
  addRow(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.Posted = 1;
    ARI.PayStatusFlag = std::string(1, status);
    ARI.Amount = amount;
    // A paid invoice is reconciled in full; for any other status the reconciled amount is left
    // alone.
    if (status == 'P') ARI.AmountReconciled = amount;
    ARI.DueDate = due;
    ARI.InvoiceDate = due - 30;
    // The number is built from the due date's day value, so two invoices due on the same day get
    // the same number. Tests that look invoices up by number need different due dates.
    ARI.InvoiceNo = 'P' + std::to_string(due.value);
  });
  return ARI.InvoiceID;
}

void Company::setRetention(Long invoice, const Decimal& retention) {
  const bool wasOpen = db::isOpen(ARINV);
  if (!wasOpen) OPEN(ARINV);
  ARI.InvoiceID = invoice;
  // The whole row is fetched before the change, so PUT writes the other columns back as they were.
  EXPECT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  ARI.Retention = retention;
  EXPECT_TRUE(PUT(ARINV)) << ERROR();
  if (!wasOpen) CLOSE(ARINV);
}

Long Company::addRetained(Long customer, std::string_view job, const Decimal& retention, Byte type) {
  addRow(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.Posted = 1;
    ARI.PayStatusFlag = "O";
    ARI.JobID = job;
    ARI.Type = type;
    // Retention is set as a tenth of the invoice: a retention of 250 gives an amount of 2,500 and
    // the number R250.
    ARI.Amount = retention * Decimal(10);
    ARI.Retention = retention;
    ARI.InvoiceNo = 'R' + retention.toString(0);
    // A fixed date, unlike addPosted, so results do not depend on the day the test runs or on a
    // due date.
    ARI.InvoiceDate = DATE(3, 1, 2026);
    ARI.Description = "Progress billing";
  });
  return ARI.InvoiceID;
}

Decimal Company::toBePosted(Long invoice) const {
  const bool wasOpen = db::isOpen(ARINV);
  if (!wasOpen) OPEN(ARINV);
  ARI.InvoiceID = invoice;
  const bool found = GET(ARINV, ARI.KEYINVOICEID);
  // A missing invoice answers -999999, which keeps it apart from an invoice with 0 to be posted.
  const Decimal v = found ? Decimal(ARI.RetentionToBePosted) : Decimal(-999999);
  if (!wasOpen) CLOSE(ARINV);
  return v;
}

Long Company::addBatchInvoice(int batch, Long customer, Date invoiceDate, Date dueDate) {
  addRow(ARINVB, [&] {
    ARIB.BatchNo = std::to_string(batch);
    ARIB.CustomerID = customer;
    ARIB.InvoiceDate = invoiceDate;
    ARIB.DueDate = dueDate;
  });
  return ARIB.InvoiceID;
}

std::vector<Long> Company::invoiceDates(Long invoice) const {
  const bool wasOpen = db::isOpen(ARINVB);
  if (!wasOpen) OPEN(ARINVB);
  ARIB.InvoiceID = invoice;
  // Stays empty when the invoice is not found, so a caller must check the size before indexing.
  std::vector<Long> out;
  if (GET(ARINVB, ARIB.KEYINVOICEID)) out = {ARIB.InvoiceDate, ARIB.DueDate, ARIB.DiscountExpires};
  if (!wasOpen) CLOSE(ARINVB);
  return out;
}

void Company::addJob(std::string_view id, std::string_view name, Long customer, const Decimal& contract,
                     const Decimal& billed, double retainage) {
  addRow(JCHEADER, [&] {
    JCH.JobID = id;
    JCH.JobName = name;
    JCH.CustomerID = customer;
    // Original and current contract start equal, so the job begins with no change to its contract
    // sum.
    JCH.OriginalContract = contract;
    JCH.CurrentContract = contract;
    JCH.Billed = billed;
    JCH.Active = 1;
    JCH.DefaultAIARetainage = retainage;
    JCH.IncomeControl = "4000";
    JCH.Salesman = "Sam Seller";
  });
}

void Company::addAccount(std::string_view account, std::string_view type, std::string_view description) {
  addRow(GLMASTER, [&] {
    GLM.Account = account;
    GLM.AccountType = type;
    GLM.Description = description;
  });
}

}  // namespace invtest
