// The statement work file for the designer's statement form: one ARSPCUST row per customer
// with something to show, its invoice and receipt lines in ARSPINV, all of them the
// signed-on user's own.
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arspcust.h"
#include "platform/suite/crvdata/ar/arspinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "reports/statements/statementcore.h"
#include "reports/statements/statements.h"

namespace crv::ar {

namespace {

// Rebuilds the signed-on user's statement rows in ARSPCUST and ARSPINV from posted invoices and
// receipts. CreateARSCust takes its orders from globals (ReportFilter, DECIMALVARIABLE,
// StatementPrintDate), clears the user's old rows and calls Build::customer for each chosen
// customer, all in one transaction. The record buffers ARL, ARC, ARI and ARR are the shared state:
// a row must be in its buffer before the code that reads it runs. Errors do not stop the loops;
// the first one is kept in failure and makes the whole build roll back at the end. Process 'C'
// writes no statement and only collects items to mark once the commit is through.
struct Build {
  long limitId = 0;
  char process = 'U';
  Date asOf = 0;  // days past due and the aging bands
  Date today = 0; // the aging range
  statement::AgingDays days;
  std::array<std::string, 4> captions;
  std::vector<Long> markInvoices, markReceipts;
  std::string failure;  // the first row that could not be written

  // The customer in hand.
  std::array<Decimal, 5> bands{};
  Decimal retention, invoiceTotal, receiptTotal;
  int invoiceRows = 0, receiptRows = 0;

  // SelectedJobs 1 takes a range with both ends included, 2 takes the jobs picked in the limit
  // list, and other values let each job through. The limits come from the ARL buffer, which has to
  // stay loaded for the whole build.
  bool jobPasses(std::string_view job) {
    if (ARL.SelectedJobs == 1)
      return compareText(job, ARL.JobFrom.view()) >= 0 && compareText(job, ARL.JobTo.view()) <= 0;
    if (ARL.SelectedJobs == 2) return picked(statement::limitListHas(limitId, "JobID", job));
    return true;
  }
  // A pick the database could not confirm fails the build rather than leaving a row out.
  bool picked(const db::Read& r) {
    // The loop goes on after a failed read, but the recorded text makes CreateARSCust roll back.
    // Only the first failure is kept, so the user sees the cause and not what followed from it.
    if (r.failed() && failure.empty()) failure = r.error + " Reading LimList";
    return static_cast<bool>(r);
  }
  void readFailed(const std::string& why, const char* table) {
    if (!why.empty() && failure.empty()) failure = why + " Reading " + table;
  }

  // Stamps the row with the user and adds it. The caller fills the rest of ARSI first; the user ID
  // is what later limits clearing and dropping to this user's rows.
  bool insertLine(std::string_view what) {
    ARSI.UserID = USERID;
    if (ADD(ARSPINV)) return true;
    if (failure.empty()) failure = ERROR() + " " + std::string(what);
    return false;
  }
  // Writes a row that has only a type, a customer and a user. These rows bracket the detail rows,
  // giving the order IH, ID rows, IT, RH, RD rows, RT.
  void marker(const char* kind) {
    CLEAR(ARSI);
    ARSI.DetailType = kind;
    ARSI.CustomerID = ARC.CustomerID;
    insertLine("InsertingARSPInv");
  }

  void customer();
};

// Works on the customer now in ARC, which must not be moved until this returns, as the caller may
// be walking a view over ARCUST. Bands, totals and counts belong to one customer and are therefore
// reset first.
void Build::customer() {
  bands = {};
  retention = invoiceTotal = receiptTotal = 0;
  invoiceRows = receiptRows = 0;
  MOD_CustomerName = statementName(ARC.CustomerName.view());

  marker("IH");
  {
    db::View v(ARINV);
    statement::customerInvoices(v);
    if (v.open()) {
      while (v.next()) {
        if (ARI.CustomerID != ARC.CustomerID || ARI.Posted != 1) continue;
        // The range test counts from today, while the band below counts from asOf, so with an
        // earlier statement date the two can see different ages for the same invoice. Receipts
        // further down get no such range test.
        if (!statement::inAgingRange(ARL.HistoricalAging, agingDate(ARI), today, days, true)) continue;
        if (!jobPasses(ARI.JobID.view())) continue;
        const statement::InvoiceAmounts a = statement::invoiceAmounts();
        readFailed(a.failure, "ARInvRec");
        // The band is added to before the choice of what to show, which does no harm to the
        // totals: an invoice left out below has a zero balance and zero retention.
        bands[statement::agingBand(agingDate(ARI), asOf, days)] += a.balance;
        retention += a.retained;
        if (process == 'C') {
          // Only an invoice that is fully settled, retention included, and not yet flagged as
          // printed is collected. The IDs are kept in memory because the marks are written after
          // the commit.
          if (a.balance.isZero() && a.retained.isZero() && ARI.StatementPrinted == 0) markInvoices.push_back(ARI.InvoiceID);
          continue;
        }
        // Open items show under each process that gets here. A settled invoice with
        // StatementPrinted 0 shows under 'R' and 'H' but not under 'U'; with StatementPrinted 1 it
        // shows under 'H' alone.
        const bool shows = !a.balance.isZero() || !a.retained.isZero() ||
                           (process == 'R' && ARI.StatementPrinted == 0) || process == 'H';
        if (!shows) continue;
        // The buffer is shared by all kinds of line, so without the clear an invoice row would
        // keep values from the row written before it.
        CLEAR(ARSI);
        ARSI.DetailType = "ID";
        ARSI.InvoiceID = ARI.InvoiceID;
        ARSI.BatchNo = ARI.BatchNo;
        ARSI.FPPosted = std::to_string(ARI.FPPosted);
        ARSI.FPPostedLabel = ARI.FPPostedLabel;
        ARSI.CustomerID = ARI.CustomerID;
        ARSI.WorkOrder = ARI.WorkOrder;
        ARSI.PurchaseOrderID = ARI.PurchaseOrderID;
        ARSI.Terms = ARI.Terms;
        ARSI.EnterDate = ARI.EnterDate;
        ARSI.Type = ARI.Type;
        ARSI.AIADraw = ARI.AIADraw;
        ARSI.InvoiceNo = ARI.InvoiceNo;
        ARSI.InvoiceDate = ARI.InvoiceDate;
        ARSI.PayStatusFlag = ARI.PayStatusFlag;
        ARSI.DuePaidHist = ARI.DuePaidHist;
        ARSI.DiscountFlag = ARI.DiscountFlag;
        ARSI.PartialPayment = ARI.PartialPayment;
        ARSI.DueDate = ARI.DueDate;
        ARSI.DueDays = ARI.DueDays;
        ARSI.DiscountDays = ARI.DiscountDays;
        ARSI.JobID = ARI.JobID;
        ARSI.CostCode = ARI.CostCode;
        ARSI.GLAccount = ARI.GLAccount;
        ARSI.FPPaid = ARI.FPPaid;
        ARSI.FPPaidLabel = ARI.FPPaidLabel;
        ARSI.Discount = ARI.Discount;
        ARSI.Retention = ARI.Retention;
        ARSI.DiscountExpires = ARI.DiscountExpires;
        ARSI.Description = ARI.Description;
        ARSI.Freight = ARI.Freight;
        ARSI.MiscCharge = ARI.MiscCharge;
        ARSI.DiscTerms = ARI.DiscTerms;
        ARSI.Amount = ARI.Amount;
        ARSI.PercentBilled = ARI.PercentBilled;
        ARSI.PreTaxAmount = ARI.PreTaxAmount;
        ARSI.Memo = ARI.Memo;
        ARSI.TaxCode = ARI.TaxCode;
        ARSI.AutoBillPosition = ARI.AutoBillPosition;
        ARSI.TaxOnFreight = ARI.TaxOnFreight;
        ARSI.UnitPriceBilling = ARI.UnitPriceBilling;
        ARSI.DaysPastDue = static_cast<UShort>(statement::daysPastDue(ARI.DueDate, ARI.InvoiceDate, asOf, a.balance));
        ARSI.AmountBilled = a.billed;
        ARSI.Retained = a.retained;
        ARSI.Paid = a.paid;
        ARSI.Balance = a.balance;
        // Counts and totals move only when the row was really added, so invoiceRows tells below
        // whether the section has any detail.
        if (insertLine("InsertingARSPInv")) {
          ++invoiceRows;
          invoiceTotal += a.balance;
        }
      }
    }
  }
  marker("IT");
  marker("RH");
  {
    db::View v(ARRCPT);
    statement::customerReceipts(v);
    if (v.open()) {
      while (v.next()) {
        // Miscellaneous receipts are left out altogether: they neither show nor reduce a band.
        if (ARR.CustomerID != ARC.CustomerID || ARR.Posted != 1 || ARR.MiscReceipt == 1) continue;
        if (!jobPasses(ARR.JobID.view())) continue;
        const statement::ReceiptAmounts a = statement::receiptAmounts();
        readFailed(a.failure, "ARInvRec");
        // What is left of a receipt lowers the band of its own date, not that of an invoice. An
        // invoice balance of 500.00 and a receipt balance of 120.00 in the same band leave 380.00;
        // in different bands the receipt's band goes to -120.00.
        bands[statement::agingBand(ARR.ReceiptDate, asOf, days)] -= a.balance;
        if (process == 'C') {
          if (a.balance.isZero() && ARR.StatementPrinted == 0) markReceipts.push_back(ARR.ReceiptNumber);
          continue;
        }
        const bool shows =
            !a.balance.isZero() || (process == 'R' && ARR.StatementPrinted == 0) || process == 'H';
        if (!shows) continue;
        CLEAR(ARSI);
        ARSI.DetailType = "RD";
        ARSI.CustomerID = ARR.CustomerID;
        ARSI.JobID = ARR.JobID;
        ARSI.Balance = a.balance;
        ARSI.ReceiptNumber = ARR.ReceiptNumber;
        ARSI.ReceiptDate = ARR.ReceiptDate;
        ARSI.ReceiptAmount = ARR.Amount;
        ARSI.DiscountTaken = ARR.DiscountTaken;
        ARSI.RetentionPaid = ARR.RetentionPaid;
        ARSI.CheckNumber = ARR.CheckNumber;
        ARSI.DepositRef = ARR.DepositRef;
        ARSI.DiscountAllowed = statement::workFileDiscountAllowed(a);
        // A refund counts as used money: 300.00 allocated and 50.00 refunded give 350.00.
        ARSI.Allocated = a.allocated + Decimal(ARR.RefundAmount);
        if (insertLine("InsertingARSPInv")) {
          ++receiptRows;
          receiptTotal += a.balance;
        }
      }
    }
  }
  marker("RT");

  // Under 'C' both counts stay 0, so no customer row is written and the markers are all dropped
  // further down.
  if (process != 'C' && (invoiceRows > 0 || receiptRows > 0)) {
    CLEAR(ARSC);
    ARSC.CustomerID = ARC.CustomerID;
    ARSC.OneTimeCustomer = ARC.OneTimeCustomer;
    ARSC.CustomerName = MOD_CustomerName.clip();
    ARSC.Address = ARC.Address;
    ARSC.Address2 = ARC.Address2;
    ARSC.City = ARC.City;
    ARSC.State = ARC.State;
    ARSC.Zip = ARC.Zip;
    ARSC.Phone = ARC.Phone;
    ARSC.Fax = ARC.Fax;
    ARSC.Email = ARC.Email;
    ARSC.WebSite = ARC.WebSite;
    ARSC.Contact = ARC.Contact;
    ARSC.Type = ARC.Type;
    ARSC.Active = ARC.Active;
    ARSC.CurrentBalance = ARC.CurrentBalance;
    ARSC.AmountLastPayment = ARC.AmountLastPayment;
    ARSC.DateLastPayment = ARC.DateLastPayment;
    ARSC.DueTerms = ARC.DueTerms;
    ARSC.DueType = ARC.DueType;
    ARSC.DueDays = ARC.DueDays;
    ARSC.DiscountTerms = ARC.DiscountTerms;
    ARSC.DiscountType = ARC.DiscountType;
    ARSC.DiscountDays = ARC.DiscountDays;
    ARSC.DiscountRate = ARC.DiscountRate;
    ARSC.FinanceCharge = ARC.FinanceCharge;
    ARSC.CreditLimit = ARC.CreditLimit;
    ARSC.QualifierField = ARC.QualifierField;
    ARSC.PriceLevel = static_cast<int>(ARC.PriceLevel);
    ARSC.Comment1 = ARC.Comment1;
    ARSC.Comment2 = ARC.Comment2;
    ARSC.Aging0 = bands[0];
    ARSC.Aging1 = bands[1];
    ARSC.Aging2 = bands[2];
    ARSC.Aging3 = bands[3];
    ARSC.Aging4 = bands[4];
    // There are five bands, 0 to 4, so the sixth column is set to zero.
    ARSC.Aging5 = 0;
    ARSC.UD1 = ARC.UD1;
    ARSC.UD2 = ARC.UD2;
    ARSC.UD3 = ARC.UD3;
    ARSC.UD4 = ARC.UD4;
    ARSC.UD5 = ARC.UD5;
    ARSC.UD6 = ARC.UD6;
    ARSC.UD7 = ARC.UD7;
    ARSC.UD8 = ARC.UD8;
    ARSC.UD9 = ARC.UD9;
    ARSC.UD10 = ARC.UD10;
    ARSC.ShipToName = ARC.ShipToName;
    ARSC.ShipToAddress1 = ARC.ShipToAddress1;
    ARSC.ShipToAddress2 = ARC.ShipToAddress2;
    ARSC.ShipToCity = ARC.ShipToCity;
    ARSC.ShipToState = ARC.ShipToState;
    ARSC.ShipToZip = ARC.ShipToZip;
    ARSC.TaxCode = ARC.TaxCode;
    ARSC.UserID = USERID;
    // The customer's address block; an address alone is followed by the phone.
    const bool cityCounts = !ARC.City.blank() || !ARC.State.blank() || !ARC.Zip.blank();
    const std::string city = statement::cityLine(ARC.City.view(), ARC.State.view(), ARC.Zip.view(), false);
    std::array<std::string, 4> lines;
    // With only a first address line filled in, the phone takes the second line. Once a second
    // address line or any of city, state and zip is present, the phone is not part of the block.
    if (!ARC.Address.blank() && ARC.Address2.blank() && !cityCounts)
      lines = {ARC.Address.clip(), ARC.Phone.clip(), "", ""};
    else
      lines = statement::closeUp({ARC.Address.clip(), ARC.Address2.clip(), cityCounts ? city : std::string()});
    ARSC.AddressLine1 = lines[0];
    ARSC.AddressLine2 = lines[1];
    ARSC.AddressLine3 = lines[2];
    ARSC.InvoiceTotal = invoiceTotal;
    ARSC.ReceiptTotal = receiptTotal;
    // The five bands add up to this same figure, because both take in invoice balances and
    // subtract receipt balances: 500.00 less 120.00 is 380.00 either way.
    ARSC.GrandTotal = invoiceTotal - receiptTotal;
    ARSC.Aging1Desc = captions[0];
    ARSC.Aging2Desc = captions[1];
    ARSC.Aging3Desc = captions[2];
    ARSC.Aging4Desc = captions[3];
    ARSC.Retention = retention;
    if (!ADD(ARSPCUST) && failure.empty()) failure = ERROR() + " Inserting ARSPCust";
  }
  // A section without lines keeps no markers.
  if (invoiceRows == 0 || receiptRows == 0) {
    // The IDs are gathered first and deleted afterwards, since the view and the delete share the
    // ARSI buffer. The first letter of the type tells the section: a customer with three invoices
    // and no receipts keeps IH, the ID rows and IT, and loses RH and RT.
    std::vector<std::int64_t> drop;
    db::View v(ARSPINV);
    v.setOrder(ARSI.KEYCUSTOMERID);
    v.addRange(ARSI.UserID, USERID.clip());
    v.addRange(ARSI.CustomerID, ARC.CustomerID);
    if (v.open()) {
      while (v.next()) {
        // The test for an empty type comes first because taking the first character of an empty
        // view is undefined.
        const char kind = ARSI.DetailType.view().empty() ? ' ' : ARSI.DetailType.view()[0];
        if ((kind == 'I' && invoiceRows == 0) || (kind == 'R' && receiptRows == 0)) drop.push_back(ARSI.RecordID);
      }
    }
    for (const auto id : drop) {
      CLEAR(ARSI);
      ARSI.RecordID = static_cast<Long>(id);
      if (GET(ARSPINV, ARSI.KEYRECORDID) && !DELETE(ARSPINV) && failure.empty()) failure = ERROR() + " Deleting ARSPInv";
    }
  }
}

}  // namespace

void CreateARSCust() {
  struct Opened {
    std::vector<const db::File*> files;
    // Closes, in reverse order, just the files this call opened; those the caller already had open
    // stay open. As opened is declared before the transaction, it is destroyed after it, on each
    // way out.
    ~Opened() {
      for (auto it = files.rbegin(); it != files.rend(); ++it) CLOSE(**it);
    }
  } opened;
  const std::pair<const db::File*, const char*> tables[] = {
      {&ARLIMITS, "ARLimits"}, {&ARINV, "ARInv"},   {&ARRCPT, "ARRcpt"},     {&ARINVREC, "ARInvRec"}, {&ARSPCUST, "ARSPCust"},
      {&ARSPINV, "ARSPInv"},   {&ARCUST, "ARCust"}, {&ARDETAIL, "ARDetail"}, {&SYSTEMS, "Systems"}};
  for (const auto& [f, name] : tables) {
    if (db::isOpen(*f)) continue;
    if (OPEN(*f))
      opened.files.push_back(f);
    else
      ui::MESSAGE(std::string("Error Accessing ") + name, "Statements", ui::ICON::Exclamation);
  }

  Build b;
  b.today = TODAY();
  // A statement date of 0 means none was given, and ages are then counted from today.
  b.asOf = StatementPrintDate != 0 ? StatementPrintDate : b.today;
  try {
    // std::stol throws on text that does not start with a number or is out of range; either case
    // ends as 0, which stands for no saved limits.
    b.limitId = ReportFilter.blank() ? 0 : std::stol(ReportFilter.clip());
  } catch (...) {
    b.limitId = 0;
  }

  // The whole build is one transaction: the user's earlier rows go, the new ones come, all
  // or nothing.
  db::Transaction t({ARSPCUST, ARSPINV});
  if (!t) {
    ui::MESSAGE("The statement work file is in use and could not be prepared.|" + ERROR(), "Statements",
                ui::ICON::Exclamation);
    return;
  }
  const std::string user = USERID.clip();
  bool ok = true;
  for (const db::File* f : {&ARSPCUST, &ARSPINV}) {
    db::View v(*f);
    // Again the IDs are read in full before the first delete, as both steps use the same record
    // buffer. A user without earlier rows passes straight through with ok still true.
    std::vector<Long> ids;
    if (f == &ARSPCUST) {
      v.setOrder(ARSC.KEYUSERCUSTOMER);
      v.addRange(ARSC.UserID, user);
    } else {
      v.setOrder(ARSI.KEYCUSTOMERID);
      v.addRange(ARSI.UserID, user);
    }
    if (v.open())
      while (v.next()) ids.push_back(f == &ARSPCUST ? ARSC.RecordID : ARSI.RecordID);
    for (const Long id : ids) {
      if (f == &ARSPCUST) {
        CLEAR(ARSC);
        ARSC.RecordID = id;
        ok = GET(ARSPCUST, ARSC.KEYRECORDID) && DELETE(ARSPCUST);
      } else {
        CLEAR(ARSI);
        ARSI.RecordID = id;
        ok = GET(ARSPINV, ARSI.KEYRECORDID) && DELETE(ARSPINV);
      }
      if (!ok) break;
    }
    if (!ok) break;
  }
  if (!ok) {
    t.rollback();
    ui::MESSAGE("The statement work file could not be cleared.|" + ERROR(), "Statements", ui::ICON::Exclamation);
    return;
  }

  CLEAR(ARL);
  ARL.LimitID = static_cast<Long>(b.limitId);
  // A nonzero DECIMALVARIABLE is the number of the single customer wanted; zero means the
  // customers are chosen by the saved limits.
  const bool oneCustomer = !Decimal(DECIMALVARIABLE).isZero();
  const bool haveLimits = b.limitId != 0 && GET(ARLIMITS, ARL.KEYLIMITID);
  // A one-customer statement needs no saved limits.
  if (!haveLimits) CLEAR(ARL);
  // With neither limits nor a single customer nothing is built, yet the commit below still goes
  // through and leaves the user's earlier rows deleted.
  if (haveLimits || oneCustomer) {
    CLEAR(SYS);
    SET(SYSTEMS);
    if (!NEXT(SYSTEMS)) CLEAR(SYS);
    b.days = statement::agingDaysFromSettings();
    b.captions = statement::bandCaptions(b.days);
    CompanyName = SYS.CompanyName.clip();
    const auto company = statement::closeUp({SYS.Address1.clip(), SYS.Address2.clip(),
                                             statement::cityLine(SYS.City.view(), SYS.State.view(), SYS.Zip.view(), false),
                                             SYS.Phone.clip()});
    CompanyLine1 = company[0];
    CompanyLine2 = company[1];
    CompanyLine3 = company[2];
    CompanyLine4 = company[3];
    if (oneCustomer) {
      // A single customer is always done as 'U', whatever the saved limits say, and skips the
      // customer pick and the PrintStatements test. Job and aging limits still apply if a limits
      // row was found.
      ARL.StatementProcess = "U";
      b.process = 'U';
      CLEAR(ARC);
      ARC.CustomerID = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
      if (GET(ARCUST, ARC.KEYCUSTOMERID)) b.customer();
    } else {
      b.process = ARL.StatementProcess.blank() ? 'U' : ARL.StatementProcess.view()[0];
      db::View v(ARCUST);
      statement::formatCustomers(v);
      if (v.open()) {
        while (v.next()) {
          if (ARL.SelectedCustomers == 2 &&
              !b.picked(statement::limitListHas(b.limitId, "CustomerID", static_cast<double>(ARC.CustomerID))))
            continue;
          if (ARC.PrintStatements == 0) continue;
          b.customer();
        }
      }
    }
  }
  // Hands the process actually used to whatever runs next, including the 'U' put in for a blank
  // setting.
  StatementProcess = std::string(1, b.process);

  if (!b.failure.empty()) {
    t.rollback();
    ui::MESSAGE("The statement work file could not be prepared; nothing was written.|" + b.failure, "Statements",
                ui::ICON::Exclamation);
    return;
  }
  if (!t.commit()) {
    ui::MESSAGE("The statement work file could not be saved.|" + ERROR(), "Statements", ui::ICON::Exclamation);
    return;
  }
  // The marks come after the commit and outside its transaction. If they fail, the work file stays
  // as committed, which under 'C' means without rows for this user.
  if (b.process == 'C') {
    std::string why;
    if (!statement::writeStatementMarks(b.markInvoices, b.markReceipts, why)) {
      ui::MESSAGE("The reconciled items could not be cleared from future statements; nothing was changed.|" + why,
                  "Statements", ui::ICON::Exclamation);
      return;
    }
    ui::MESSAGE("Reconciled Items have been|cleared from future statements", "Statements", ui::ICON::Asterisk);
  }
}

}  // namespace crv::ar
