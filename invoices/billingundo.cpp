/*
 * Reverses what a billing wrote to job, payroll, payables and order records. invoiceSourceOf
 * classifies the invoice in ARIB, and each undo function takes its invoice, job, customer or order
 * from that same buffer, so ARIB must be loaded first. Most of them collect the ids of the
 * affected rows, then read, change and write the rows one at a time. The record buffers are
 * shared, so a call overwrites what JCP, ORD, ARI and the others held. A failure part way leaves
 * earlier rows already changed, which is why the caller's transaction is needed.
 */
#include "invoices/billingundo.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

namespace {

bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

// Shows the current error text followed by the action, and answers false so a caller can return it
// directly. It has to follow the failed operation at once, before another file call replaces the
// error.
bool failed(const std::string& action) {
  MESSAGE(ERROR() + action);
  return false;
}

// The ids are gathered before any phase is changed, because the callers read and write phases
// through the same JCP buffer that the scan tests for the job. An unopened file gives an empty
// list, the same as a job without phases.
std::vector<Long> phasesOf(const std::string& job) {
  std::vector<Long> ids;
  if (!ensureOpen(JCPHASE)) return ids;
  CLEAR(JCP, -1);
  JCP.JobID = job;
  SET(JCP.KEYJOBID, JCP.KEYJOBID);
  while (NEXT(JCPHASE) && JCP.JobID.clip() == job) ids.push_back(JCP.RecordID);
  // The scan may stop by running off the end of the file; the error that leaves must not be taken
  // for a real failure later.
  clearError();
  return ids;
}

// Replaces the whole JCP buffer, so changes not yet written to another phase are lost.
bool readPhase(Long id) {
  CLEAR(JCP);
  JCP.RecordID = id;
  return GET(JCPHASE, JCP.KEYRECORDID);
}

// Turns a record field into a Decimal, so that the sums below are done in exact decimal.
Decimal dec(const Decimal& d) { return d; }

}  // namespace

// The order of the tests decides when several marks are set. A draw of type 3 answers Draw, not
// FinalRetention, and undoDrawBilling then gives back its retention shares itself.
InvoiceSource invoiceSourceOf(bool card) {
  if (card) return InvoiceSource::Card;
  if (ARIB.AIADraw == 1) return InvoiceSource::Draw;
  if (ARIB.AutoBillPosition != 0) return InvoiceSource::AutoBilling;
  if (ARIB.TimeBillPosition != 0) return InvoiceSource::TimeBilling;
  if (ARIB.UnitPriceBilling != 0) return InvoiceSource::UnitPrice;
  if (ARIB.Type == 3) return InvoiceSource::FinalRetention;
  if (ARIB.ORHID != 0) return InvoiceSource::SalesOrder;
  return InvoiceSource::None;
}

bool drawStartedOnJob(const std::string& job) {
  // A negative current amount counts too. The search ends at the first such phase and leaves it in
  // JCP.
  for (Long id : phasesOf(job))
    if (readPhase(id) && !Decimal(JCP.CurrentBilled).isZero()) return true;
  return false;
}

bool askDrawBillingDelete(bool& keep) {
  keep = false;
  if (drawStartedOnJob(ARIB.JobID.clip())) {
    const int answer = MESSAGE(
        "This will delete the highlighted Draw Billing record.  |It can also restore the draw figures to their "
        "settings |prior to generating this billing; however, it has been |detected that another draw has been "
        "initiated on this job.||Please indicate whether you wish to RESET the draw |figures to their prior "
        "settings, KEEP the current settings, |or CANCEL...",
        "Confirm Draw Billing Delete", ICON::Question, "&Reset|&Keep|&Cancel");
    // MESSAGE answers with the position of the button: 1 resets, 2 keeps, and anything else stops
    // the delete.
    if (answer != 1 && answer != 2) return false;
    keep = answer == 2;
    return true;
  }
  return MESSAGE("This will delete the highlighted Draw Billing |record.  It will also restore the draw figures |to "
                 "their settings prior to generating this billing.||Are you sure you want to delete the "
                 "highlighted|record?",
                 "Confirm Draw Billing Delete", ICON::Question, "&Yes|&No") == 1;
}

// Needs the invoice in ARIB. The phases go first, then the retention shares of a release, the job
// header and the history rows.
bool undoDrawBilling(bool keep) {
  const std::string job = ARIB.JobID.clip();
  const Long invoice = ARIB.InvoiceID;
  if (!ensureOpen(JCPHASE)) return false;
  // A retention release (the "Draw-Ret" invoice) posted its application as any draw billing
  // does: the figures it moved, the application number and the history row all go back, and
  // the retention it took from the posted invoices besides.
  const bool release = ARIB.Type == 3;
  for (Long id : phasesOf(job)) {
    if (!readPhase(id)) continue;
    // The prior figures drop the last billing whether or not the current ones are kept: 700 prior
    // with 200 last goes back to 500.
    JCP.PriorBilled = dec(JCP.PriorBilled) - dec(JCP.LastBilled);
    JCP.PriorStoredMaterial = dec(JCP.PriorStoredMaterial) - dec(JCP.LastStoredTransfer);
    JCP.PriorRetainage = dec(JCP.PriorRetainage) - dec(JCP.LastRetainage);
    JCP.PriorQuantity = dec(JCP.PriorQuantity) - dec(JCP.LastQuantity);
    JCP.PriorAmountDue = dec(JCP.PriorAmountDue) - dec(JCP.LastAmountDue);
    if (!keep) {
      // With 200 last billed, 50 of it transferred from stored material, the current billed amount
      // becomes 150 and the 50 returns to stored material. Billed, quantity and amount due are
      // overwritten, which discards a draw started since; stored material and retainage are added
      // to.
      JCP.CurrentBilled = dec(JCP.LastBilled) - dec(JCP.LastStoredTransfer);
      JCP.CurrentStoredMaterial = dec(JCP.CurrentStoredMaterial) + dec(JCP.LastStoredTransfer);
      // Retainage billed back that the billing left for a release of its own stays where it is.
      JCP.CurrentRetainage = dec(JCP.CurrentRetainage) + dec(JCP.LastRetainage);
      JCP.CurrentQuantity = JCP.LastQuantity;
      JCP.CurrentAmountDue = JCP.LastAmountDue;
    }
    // Cleared only after the steps above have used them. With zeros here, a second pass would take
    // nothing more from the prior figures.
    JCP.LastBilled = 0;
    JCP.LastStoredTransfer = 0;
    JCP.LastRetainage = 0;
    JCP.LastQuantity = 0;
    JCP.LastAmountDue = 0;
    if (!PUT(JCPHASE)) return failed(" Writing JCPhase (1)");
  }
  if (release && !giveBackRetentionShares()) return false;

  if (!ensureOpen(JCHEADER) || !ensureOpen(JCBILLHD)) return false;
  CLEAR(JCH);
  JCH.JobID = job;
  if (GET(JCHEADER, JCH.KEYJOBID)) {
    const long long app = std::atoll(JCH.AppNo.clip().c_str());
    // The number is held as text: "7" becomes "6", while "0", blank or text without a leading
    // number becomes "0".
    JCH.AppNo = std::to_string(app > 0 ? app - 1 : 0);
    JCH.LastAppDate = JCH.PrevAppDate;
    if (!PUT(JCHEADER)) return failed(" Writing JCHeader (2)");
  }
  clearError();
  std::vector<Long> history;
  CLEAR(JCBH, -1);
  JCBH.JobID = job;
  SET(JCBH.KEYJOBID, JCBH.KEYJOBID);
  // Rows marked UndoExempt keep their invoice. The ids are collected first because the update
  // below reloads JCBH and clears the InvoiceID that this test matches.
  while (NEXT(JCBILLHD) && JCBH.JobID.clip() == job)
    if (JCBH.UndoExempt == 0 && JCBH.InvoiceID == invoice) history.push_back(JCBH.BillingID);
  clearError();
  for (Long h : history) {
    CLEAR(JCBH);
    JCBH.BillingID = h;
    if (!GET(JCBILLHD, JCBH.KEYBILLINGID)) continue;
    JCBH.Posted = 0;
    JCBH.InvoiceID = 0;
    if (!PUT(JCBILLHD)) return failed(" Writing JCBillHd");
  }
  return true;
}

// Works in two passes: the transactions are released while their amounts are summed by cost code,
// then each sum is taken off its cost code once.
bool undoAutoBilling() {
  const Long invoice = ARIB.InvoiceID;
  const std::string job = ARIB.JobID.clip();
  // What the billing added to each cost code, as its transactions' billed amounts add up.
  std::map<std::string, Decimal> byCost;
  const db::Read marks = db::updateEach(
      &GLTRANS_Rec::KEYJOBID, [&](GLTRANS_Rec& k) { k.JobID = job; },
      [&](const GLTRANS_Rec& g) { return g.JobID.clip() == job; },
      [&](GLTRANS_Rec& g) {
        if (g.Billed != 2 || g.BillingInvoiceID != invoice) return false;
        // Has to come before BillingAmount is zeroed, or the cost codes would have nothing to give
        // back.
        byCost[g.SubsidiaryCode.clip()] += Decimal(g.BillingAmount);
        g.Billed = 0;
        g.BillingInvoiceID = 0;
        g.BillingAmount = 0;
        return true;
      });
  if (marks.failed()) return failed(" Saving GLTrans");
  for (const auto& [code, amount] : byCost) {
    // Plain copies, because a lambda cannot capture structured bindings before C++20.
    const std::string key = code;
    const Decimal billed = amount;
    const db::Read r = db::update(&JCCOST_Rec::KEYRECORDID, [&](JCCOST_Rec& k) { k.RecordID = key; },
                                  [&](JCCOST_Rec& c) {
                                    c.BilledToDate = Decimal(c.BilledToDate) - billed;
                                    // The current billing is this one's until a later run starts
                                    // the code's next; that one's figure stays.
                                    const Decimal current = c.CurrentBilling;
                                    // With 300 to take off, a current billing of 500 becomes 200,
                                    // while one of 100 is left at 100.
                                    if (current >= billed) c.CurrentBilling = current - billed;
                                    return true;
                                  });
    if (r.failed()) return failed(" Saving JCCost");
  }
  return true;
}

// Walks the customer's lines with Billed at 1 and releases those that carry this invoice; lines
// billed on other invoices are passed over.
bool undoTimeBilling() {
  const Long invoice = ARIB.InvoiceID;
  const Long customer = ARIB.CustomerID;
  const db::Read r = db::updateEach(
      &PRDETAIL_Rec::KEYCUSTOMERBILLED,
      [&](PRDETAIL_Rec& k) {
        k.CustomerID = customer;
        k.Billed = 1;
      },
      [&](const PRDETAIL_Rec& d) { return d.CustomerID == customer && d.Billed == 1; },
      [&](PRDETAIL_Rec& d) {
        if (d.InvoiceID != invoice) return false;
        d.Billed = 0;
        d.BilledAmount = 0;
        d.InvoiceID = 0;
        return true;
      });
  if (r.failed()) return failed(" Saving PRDetail");
  return true;
}

// Unlike a draw reset, this adds the last billing to the current figures instead of replacing
// them: 5 entered since plus 20 billed gives 25.
bool undoUnitPriceBilling() {
  const std::string job = ARIB.JobID.clip();
  const Long invoice = ARIB.InvoiceID;
  if (!ensureOpen(JCPHASE) || !ensureOpen(APINVB)) return false;
  for (Long id : phasesOf(job)) {
    if (!readPhase(id)) continue;
    JCP.PriorBilled = dec(JCP.PriorBilled) - dec(JCP.LastBilled);
    JCP.PriorQuantity = dec(JCP.PriorQuantity) - dec(JCP.LastQuantity);
    // Quantities entered for the next period since the billing stay; the billed ones join them.
    JCP.CurrentBilled = dec(JCP.CurrentBilled) + dec(JCP.LastBilled);
    JCP.CurrentQuantity = dec(JCP.CurrentQuantity) + dec(JCP.LastQuantity);
    JCP.LastBilled = 0;
    JCP.LastQuantity = 0;
    if (!PUT(JCPHASE)) return failed(" Writing JCPhase (1)");
  }
  std::vector<Long> subcontracts;
  CLEAR(APIB, -1);
  APIB.JobID = job;
  SET(APIB.KEYJOBID, APIB.KEYJOBID);
  // The scan goes by job, so the ARInvoiceID test is what spares subcontract invoices raised by
  // other billings.
  while (NEXT(APINVB) && APIB.JobID.clip() == job)
    if (APIB.ARInvoiceID == invoice) subcontracts.push_back(APIB.InvoiceID);
  clearError();
  for (Long s : subcontracts) {
    CLEAR(APIB);
    APIB.InvoiceID = s;
    // A row that can no longer be read is passed over; only a failed delete stops the undo.
    if (GET(APINVB, APIB.KEYINVOICEID) && !DELETE(APINVB)) return failed(" Deleting APInvB");
  }
  return true;
}

namespace {

// Items that stay out of the order's billing count.
bool exemptItem(const std::string& item) {
  // A row buffer of its own, kept per thread, so the lookup does not disturb a record the caller
  // is working on. A blank or unknown item counts as not exempt.
  static thread_local INMASTER_Rec row;
  const db::File f(row);
  if (item.empty() || !ensureOpen(f)) return false;
  CLEAR(row);
  row.ItemID = item;
  const bool found = GET(f, row.KEYITEMID);
  clearError();
  return found && row.SerialExempt != 0;
}

// The order's billing status from its lines and bundles: 2 billed in full, 1 in part, 0 not.
Byte orderBillingStatus(Long order) {
  // Starts as full and is only ever lowered: lines with status 3 and 2 give 1, lines all at 3 or
  // above give 2. An order with nothing to count therefore answers 2.
  bool full = true;
  bool part = false;
  CLEAR(ORD, -1);
  ORD.OrderID = order;
  SET(ORD.KEYORDERID, ORD.KEYORDERID);
  std::vector<std::pair<std::string, Byte>> lines;
  while (NEXT(ORDETAIL) && ORD.OrderID == order)
    if (ORD.TextFlag == 0) lines.push_back({ORD.ItemID.clip(), ORD.Status});
  clearError();
  for (const auto& [item, status] : lines) {
    if (exemptItem(item)) continue;
    if (status < 3) full = false;
    if (status > 2) part = true;
  }
  CLEAR(ORA, -1);
  ORA.OrderID = order;
  SET(ORA.KEYORDERID, ORA.KEYORDERID);
  while (NEXT(ORASHD) && ORA.OrderID == order) {
    // A bundle counts as billed as soon as it names an invoice, whichever one it is.
    if (ORA.InvoiceID != 0) part = true;
    else full = false;
  }
  clearError();
  return full ? 2 : part ? 1 : 0;
}

}  // namespace

// The order lines and bundles have to be written before the order's own status, which is counted
// from them.
bool undoSalesOrderBilling() {
  const Long invoice = ARIB.InvoiceID;
  const Long order = ARIB.ORHID;
  if (!ensureOpen(ORDETAIL) || !ensureOpen(ORASHD) || !ensureOpen(ORHEADER)) return false;
  struct Billed {
    Long orderLine;
    double quantity;
  };
  std::vector<Billed> billed;
  {
    static thread_local ARDETB_Rec line;
    const db::File f(line);
    if (!ensureOpen(f)) return false;
    CLEAR(line, -1);
    line.InvoiceID = invoice;
    SET(line.KEYINVOICEID, line.KEYINVOICEID);
    // Text lines and lines that name no order line have no quantity to give back.
    while (NEXT(f) && line.InvoiceID == invoice)
      if (line.TextFlag == 0 && line.ORDID != 0) billed.push_back({line.ORDID, Decimal(line.Quantity).toDouble()});
    clearError();
  }
  for (const Billed& b : billed) {
    CLEAR(ORD);
    ORD.DetailID = b.orderLine;
    // The line is read afresh for each entry, so two invoice lines for the same order line both
    // come off its billed quantity.
    if (!GET(ORDETAIL, ORD.KEYDETAILID)) continue;
    ORD.QuantityBilled = ORD.QuantityBilled - b.quantity;
    // Back to the fill state of its shipments: filled, partly filled, or (nothing shipped) not.
    ORD.Status = ORD.ExtQuantity == ORD.QuantityShipped ? 2 : ORD.QuantityShipped == 0 ? 0 : 1;
    if (!PUT(ORDETAIL)) return failed(" Saving ORDetail");
  }
  clearError();
  CLEAR(ORH);
  ORH.OrderID = order;
  // An order that can't be read is no failure: its lines are already set back, and there is no
  // header to update.
  if (!GET(ORHEADER, ORH.KEYORDERID)) {
    clearError();
    return true;
  }
  std::vector<Long> bundles;
  CLEAR(ORA, -1);
  ORA.OrderID = order;
  SET(ORA.KEYORDERID, ORA.KEYORDERID);
  while (NEXT(ORASHD) && ORA.OrderID == order)
    if (ORA.InvoiceID == invoice) bundles.push_back(ORA.AssemblyID);
  clearError();
  for (Long a : bundles) {
    CLEAR(ORA);
    ORA.AssemblyID = a;
    if (!GET(ORASHD, ORA.KEYASSEMBLYID)) continue;
    ORA.InvoiceID = 0;
    if (!PUT(ORASHD)) return failed(" Saving ORAsHd");
  }
  // Reads the lines and bundles back from their files, so bundles still billed by another invoice
  // keep the order at least partly billed.
  const Byte status = orderBillingStatus(order);
  CLEAR(ORH);
  ORH.OrderID = order;
  if (!GET(ORHEADER, ORH.KEYORDERID)) return true;
  ORH.Billed = status;
  if (!PUT(ORHEADER)) return failed(" Saving ORHeader");
  return true;
}

bool giveBackRetentionShares() {
  const Long invoice = ARIB.InvoiceID;
  if (!ensureOpen(ARRETRECB) || !ensureOpen(ARINV)) return false;
  // Holds copies of what is needed from each row, since the loop below reloads ARRRB.
  struct Share {
    Long row;
    Long applied;
    Decimal amount;
  };
  std::vector<Share> shares;
  CLEAR(ARRRB, -1);
  ARRRB.InvoiceID = invoice;
  SET(ARRRB.KEYINVOICEID, ARRRB.KEYINVOICEID);
  while (NEXT(ARRETRECB) && ARRRB.InvoiceID == invoice)
    shares.push_back({ARRRB.RecordID, ARRRB.AppliedInvoiceID, Decimal(ARRRB.Amount)});
  clearError();
  for (const Share& s : shares) {
    CLEAR(ARI);
    ARI.InvoiceID = s.applied;
    if (GET(ARINV, ARI.KEYINVOICEID)) {
      // With 500 waiting to be posted and a share of 200, 300 stays. The invoice is read again for
      // each share, so several shares on one invoice add up, and the result is held at zero or
      // above.
      Decimal left = Decimal(ARI.RetentionToBePosted) - s.amount;
      if (left < Decimal(0)) left = Decimal(0);
      ARI.RetentionToBePosted = left;
      if (!PUT(ARINV)) return failed(" Saving ARInv");
    }
    clearError();
    CLEAR(ARRRB);
    ARRRB.RecordID = s.row;
    // The share row goes even when its invoice was not found.
    if (GET(ARRETRECB, ARRRB.KEYRECORDID) && !DELETE(ARRETRECB)) return failed(" Deleting ARRetRecB");
  }
  return true;
}

}  // namespace crv::ar
