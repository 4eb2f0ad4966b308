/*
 * Builds the company the entry tests run against and adds batches and invoices to it on request.
 * The constructor first resets the process-wide session fields, then writes settings, ledger,
 * period, tax, customer, job and user rows, and signs the user on last. Rows are written by
 * filling a table's global record buffer inside a callback, so after an add the buffer still holds
 * the new row and its id. The destructor resets the shared fields so that the next test does not
 * inherit them.
 */
#include "invoices/tests/entry_company.h"

#include <gtest/gtest.h>

#include "frame/module.h"
#include "frame/postingguard.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/fresh_session.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/miscservices.h"

namespace entrytest {

using namespace crv;

EntryCompany::EntryCompany(const std::string& url) : TestCompany("invoices", url) {
  invoicetests::freshSession(dir());
  registerMiscServices();
  // Must follow freshSession, which blanks COMPANYID.
  COMPANYID = "C1";
  (*ar::MOD.CustomerNames).FREE();
  add(SYSTEMS, [] {
    SYS.CompanyName = "Harbor Ridge Contracting";
    SYS.ARAccount = "1200";
    SYS.DefaultARAccount = "1200";
    SYS.CashAccount = "1000";
    SYS.DefaultCashAccount = "1000";
    SYS.DefaultIncomeAccount = "4000";
    SYS.SalesTaxAccount = "2200";
    SYS.AutoNumberARInvoices = 1;
    SYS.NextARInvoice = 1001;
    SYS.DefaultInvoiceMemo = "Thank you for your business.";
  });
  // These are the accounts the settings row above refers to, so each of its account fields has a
  // ledger row behind it.
  for (const char* a : {"1000", "1200", "2200", "4000"}) {
    add(GLMASTER, [a] {
      GLM.Account = a;
      GLM.Description = std::string("Account ") + a;
      GLM.AccountType = std::string(a) == "1200" ? "R" : std::string(a) == "1000" ? "A" : std::string(a) == "2200" ? "L" : "I";
    });
  }
  const int year = YEAR(TODAY());
  for (int m = 1; m <= 12; ++m) {
    add(GLFISCAL, [m, year] {
      GLF.FiscalPeriod = static_cast<Short>(m);
      GLF.PeriodLabel = 'P' + std::to_string(m);
      GLF.StartDate = DATE(m, 1, year);
      // Day 0 of the following month is the last day of month m: for m = 2 it is day 0 of March,
      // so leap years need no special case. For m = 12 it relies on DATE carrying month 13 into
      // the next January, which gives 31 December.
      GLF.EndDate = DATE(m + 1, 0, year);
    });
  }
  add(PRSTATE, [] {
    PRS.StateID = "CO";
    PRS.StateName = "Colorado";
    PRS.SalesTaxRate = 2.9;
  });
  add(ARTCODE, [] {
    ART.TaxCode = "CO";
    ART.Description = "Colorado";
    ART.StateID = "CO";
    // The rate is a percentage and equals the state's rate above: a taxable 1,000 carries 29.00 of
    // tax.
    ART.TaxRate = 2.9;
  });
  add(ARCUST, [] {
    ARC.CustomerID = 1;
    ARC.CustomerName = "Abbott Street Builders";
    ARC.Active = 1;
    ARC.City = "Denver";
    ARC.State = "CO";
    ARC.Zip = "80202";
  });
  add(ARCUST, [] {
    ARC.CustomerID = 2;
    ARC.CustomerName = "Baker Homes";
    ARC.Active = 1;
  });
  add(JCHEADER, [] {
    JCH.JobID = "J100";
    JCH.JobName = "Main Street";
  });
  add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FirstName = "Alex";
    USR.LastName = "Brown";
    USR.PostARInvoices = 1;
    USR.AttachmentAccess = 1;
  });
  signOn("ABC", "Alex", "Brown");
}

EntryCompany::~EntryCompany() {
  // Runs before the base class is destroyed, and takes the control path off this company's folder.
  invoicetests::freshSession("");
  POSTTYPE = 0;
  DECIMALVARIABLE = 0;
  (*ar::MOD.CustomerNames).FREE();
}

void EntryCompany::signOn(const std::string& user, const std::string& first, const std::string& last) {
  // As the server does when the user's session begins.
  EXPECT_TRUE(ar::signOn(user, "C1"));
  // The constructor has already written the row for ABC, with the right to post. Another user gets
  // a row here with a name only, so a test that needs rights for that user must set them itself.
  if (user != "ABC") {
    add(USERFILE, [&] {
      USR.UserID = user;
      USR.FirstName = first;
      USR.LastName = last;
    });
  }
}

void EntryCompany::addBatch(UShort id, const std::string& description, const std::string& owner, Byte secure,
                              const std::string& inUseBy) {
  add(ARBATCH, [&] {
    ARB.BatchID = id;
    ARB.Description = description;
    ARB.UserID = owner;
    ARB.Secure = secure;
    ARB.InUseBy = inUseBy;
    ARB.SortID = id;
    ARB.DefaultInvoiceType = "T";
  });
}

Long EntryCompany::addInvoice(UShort batch, Long customer, int amount, const std::string& number) {
  add(ARINVB, [&] {
    // The batch number is a number in ARBATCH but is stored as text on the invoice.
    ARIB.BatchNo = std::to_string(batch);
    ARIB.CustomerID = customer;
    ARIB.InvoiceNo = number;
    ARIB.InvoiceDate = TODAY();
    ARIB.ARAccount = "1200";
    ARIB.IncomeAccount = "4000";
    // Amount before tax and total are the same, so the invoice carries no tax, and its single line
    // of quantity 1 adds up to the header.
    ARIB.PreTaxAmount = amount;
    ARIB.Amount = amount;
    ARIB.Description = "Work";
  });
  // The new id is picked up from the buffer, because the detail row needs it as its link to the
  // invoice.
  const Long id = ARIB.InvoiceID;
  add(ARDETB, [&] {
    ARDB.InvoiceID = id;
    ARDB.Description = "Labour";
    ARDB.Quantity = 1;
    ARDB.UnitPrice = amount;
    ARDB.Amount = amount;
    ARDB.SequenceNo = 1;
  });
  return id;
}

}  // namespace entrytest
