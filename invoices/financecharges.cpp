// "Finance Charges" of the invoice batch list: one finance-charge invoice in the highlighted
// batch for every customer whose overdue posted invoices, less the finance charges already
// billed, leave something to charge.
#include <optional>
#include <string>

#include "invoices/batchtags.h"
#include "invoices/invoicedata.h"
#include "invoices/invoicestate.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

namespace {

// Leaves an open file as it is and opens a closed one; false means that the open failed.
bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

// What the customer's overdue invoices hold (invoicedata.h); empty when they could not be read,
// the error state then saying why.
std::optional<Decimal> overdueNow(Long customer) {
  Decimal overdue;
  if (overdueOf(customer, TODAY(), overdue).failed()) return std::nullopt;
  return overdue;
}

}  // namespace

// Answers the number of invoices written (0 when the user stopped or nothing was due).
int createFinanceChargesIn(Long batch, bool ask) {
  if (batch == 0) {
    BEEP(SOUND::SystemExclamation);
    MESSAGE("You cannot enter invoices unless a valid |batch is created and highlighted.", "Missing Invoice Batch",
            ICON::Exclamation);
    return 0;
  }
  if (ask && MESSAGE("This will create finance charge invoices for all |customers with overdue invoices and a "
                     "finance |charge rate stored in the customer file. It will|place these invoices in the "
                     "highlighted batch.|Do you wish to proceed?",
                     "Create Finance Charge Invoices?", ICON::Question, "&Yes|&No") != 1)
    return 0;
  for (const db::File& f : {db::File(ARBATCH), db::File(ARCUST), db::File(SYSTEMS), db::File(ARINVB), db::File(ARDETB)})
    if (!ensureOpen(f)) return 0;
  CLEAR(ARB);
  ARB.BatchID = static_cast<UShort>(batch);
  if (!GET(ARBATCH, ARB.KEYBATCHID)) return 0;
  // Asks when the batch carries another user's name and is not tagged here. Proceed is the second
  // button, so an answer other than 2 stops the run.
  if (!ARB.InUseBy.blank() && ARB.InUseBy.clip() != USERID.clip() && !batchTagged(batch) &&
      MESSAGE("This invoice batch is flagged as being in use |by another user. If you are certain there are |no "
              "other users entering or posting in this batch, |you may select Proceed.",
              "Batch In Use", ICON::Exclamation, "&Cancel|&Proceed") != 2)
    return 0;
  // The claim is saved ahead of the transaction, and ARBATCH is not among its files, so a rollback
  // further down takes back the invoices but not the claim.
  ARB.InUseBy = USERID;
  invoiceEntry::pendingClaim = ARB.BatchID;
  if (!PUT(ARBATCH)) MESSAGE(ERROR() + " Saving ARBatch");
  const std::string batchNo = std::to_string(ARB.BatchID);
  const std::string batchAccount = ARB.ARAccount.clip();

  // SYSTEMS belongs in the transaction because it holds the next invoice number: the number and
  // the invoices that used it are saved or undone together.
  db::Transaction t({SYSTEMS, ARINVB, ARDETB});
  if (!t) {
    MESSAGE("The finance charges cannot be created now: another user is writing invoices.|Nothing was created.",
            "Invoices In Use", ICON::Exclamation);
    return 0;
  }
  SET(SYSTEMS);
  if (!NEXT(SYSTEMS)) return 0;
  int count = 0;
  std::string failure;
  // The customers run through a record of this function's own, which keeps the walk out of the
  // shared customer buffer.
  static thread_local ARCUST_Rec cust;
  const db::File customers(cust);
  ensureOpen(customers);
  SET(customers);
  const Date today = TODAY();
  while (failure.empty() && NEXT(customers)) {
    // No balance or no rate means no charge, decided before the customer's invoices are read.
    if (Decimal(cust.CurrentBalance).isZero() || Decimal(cust.FinanceCharge).isZero()) continue;
    const std::optional<Decimal> overdue = overdueNow(cust.CustomerID);
    if (!overdue) {
      failure = " Reading ARInv";
      break;
    }
    // Charges already billed do not bear charges themselves: 1500 overdue with 100 of finance
    // charges leaves 1400. Zero or less is skipped.
    const Decimal base = *overdue - Decimal(cust.CurrentFinanceCharge);
    if (base <= Decimal(0)) continue;
    CLEAR(ARIB);
    ARIB.BatchNo = batchNo;
    ARIB.EnterDate = today;
    ARIB.CustomerID = cust.CustomerID;
    // The first account that is filled in wins: the batch's, then the customer's, then that of the
    // settings.
    ARIB.ARAccount = !batchAccount.empty()        ? batchAccount
                     : !cust.ARAccount.blank()   ? cust.ARAccount.clip()
                                                 : SYS.ARAccount.clip();
    ARIB.Type = 0;
    // A number is drawn when automatic numbering is on and the next number is not 0. With 5001 the
    // invoice gets 5001 and SYS moves to 5002 in memory, which the PUT after the loop saves.
    if (SYS.AutoNumberARInvoices != 0 && SYS.NextARInvoice != 0) {
      ARIB.InvoiceNo = std::to_string(SYS.NextARInvoice);
      SYS.NextARInvoice = SYS.NextARInvoice + 1;
    } else {
      ARIB.InvoiceNo = "FinanceCharge";
    }
    ARIB.InvoiceDate = today;
    const int dueDays = static_cast<int>(Decimal(cust.DueDays).toInt64());
    // Type N counts days from today, so 30 days from 10 March is 9 April. Type D names a day of
    // the next month, so 10 on 15 March gives 10 April. Otherwise the due date stays as CLEAR left
    // it.
    if (cust.DueType.clip() == "N") ARIB.DueDate = today + dueDays;
    else if (cust.DueType.clip() == "D" && dueDays != 0) ARIB.DueDate = DATE(MONTH(today) + 1, dueDays, YEAR(today));
    ARIB.Terms = cust.DueTerms;
    ARIB.Description = "Finance Charge Billing";
    ARIB.IncomeAccount = !SYS.FinanceChargeAccount.blank() ? SYS.FinanceChargeAccount.clip()
                         : !SYS.MiscIncomeAccount.blank()  ? SYS.MiscIncomeAccount.clip()
                                                           : SYS.DefaultIncomeAccount.clip();
    // The invoice is added before its lines, as they take their InvoiceID from it.
    if (!ADD(ARINVB)) {
      failure = "Unable to Insert ARInvB.";
      break;
    }
    CLEAR(ARDB);
    ARDB.InvoiceID = ARIB.InvoiceID;
    ARDB.ItemID = "FINANCE";
    ARDB.Description = "Finance Charge";
    ARDB.Quantity = 1;
    // One month of the annual percentage: 1200 is 12 months times 100. A base of 1400 at 18
    // percent gives 25200 / 1200 = 21.00.
    Decimal unit = base * Decimal(cust.FinanceCharge);
    unit /= Decimal(1200);
    ARDB.UnitPrice = unit;
    // Rounded from the stored unit price, so that the quantity of 1 times that price agrees with
    // the amount to the cent.
    const Decimal amount = Decimal(ARDB.UnitPrice).rounded(2);
    ARDB.Amount = amount;
    ARDB.GLAccount = ARIB.IncomeAccount;
    ARDB.TotalAmount = amount.toString(2);
    ARDB.FinanceCharge = 1;
    ARDB.SequenceNo = 1;
    if (!ADD(ARDETB)) {
      failure = " Inserting ARDetB";
      break;
    }
    // A second line carrying text alone; clearing the buffer keeps the amounts of the first line
    // out of it.
    CLEAR(ARDB);
    ARDB.InvoiceID = ARIB.InvoiceID;
    ARDB.TextFlag = 1;
    ARDB.SequenceNo = 2;
    ARDB.Text = "Finance Charge is based on current outstanding balance of " +
                EDITCURRENCY(base, "Amount", "").clip() + " and an annual percentage rate of " +
                FORMAT(Decimal(cust.FinanceCharge), "@n6.2~%~") + ".";
    if (!ADD(ARDETB)) {
      failure = " Inserting ARDetB";
      break;
    }
    // The amount and the subtotal both: the print adds the lines up, the posting the amount.
    ARIB.PreTaxAmount = amount;
    ARIB.Amount = amount;
    // Saves the invoice a second time, since it was added before its amount was known.
    if (!PUT(ARINVB)) {
      failure = " Saving ARInvB";
      break;
    }
    ++count;
  }
  if (failure.empty() && count > 0 && !PUT(SYSTEMS)) failure = " Saving Systems";
  if (failure.empty() && !t.commit()) failure = " Committing";
  if (!failure.empty()) {
    // The error text is fetched before the rollback, which could replace it. The rollback undoes
    // the invoices counted so far, hence the answer 0.
    const std::string why = ERROR();
    t.rollback();
    MESSAGE(why + failure + "||No finance charge invoices were created.");
    return 0;
  }
  if (count == 1)
    MESSAGE("The system created one finance charge invoice|in the highlighted batch.", "Invoice Created");
  else if (count == 0)
    MESSAGE("No finance charge invoices were created.", "No Invoices Created", ICON::Information);
  else
    MESSAGE("The system created " + std::to_string(count) + " finance charge invoices|in the highlighted batch.",
            "Invoices Created");
  return count;
}

}  // namespace crv::ar
