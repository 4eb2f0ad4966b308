// The trade invoice form's OK: its checks, and what is written with the invoice in its
// transaction (the lines' account from the job, the stock the lines hold, the next invoice
// number, the lines a caller handed over), then the activity line and the word to the caller.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "invoices/invoicedata.h"
#include "invoices/invoicelines.h"
#include "invoices/invoicestate.h"
#include "invoices/updatearinv_form.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::invoiceform {

namespace {

// The quantities the relieving lines hold, by item, location and area.
struct Held {
  std::string item, location, bin;
  Decimal quantity;
};
void addHeld(std::vector<Held>& held, const LineSnapshot& lines, int sign) {
  for (const ARDETB_Rec& l : lines) {
    if (l.RelieveInventory == 0 || l.ItemID.blank()) continue;
    Decimal q = l.Quantity;
    if (sign < 0) q = Decimal(0) - q;
    bool found = false;
    for (Held& h : held) {
      if (h.item == l.ItemID.clip() && h.location == l.LocationID.clip() && h.bin == l.BinID.clip()) {
        h.quantity += q;
        found = true;
      }
    }
    if (!found) held.push_back({l.ItemID.clip(), l.LocationID.clip(), l.BinID.clip(), q});
  }
}

// The lines take the job's income account.
// Why the save was refused, told once its transaction has ended: nobody else waits on it.
thread_local std::string saveRefusal;
Level refuseSave(std::string text) {
  saveRefusal = std::move(text);
  return Level::Notify;
}

Level lineAccountsFromJob(const LineSnapshot& lines) {
  JCHEADER_Rec job;
  const db::Read found = db::find(job, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = ARIB.JobID; });
  if (found.failed()) return refuseSave(found.error + " Reading JCHeader");
  if (!found) return Level::Benign;
  for (const ARDETB_Rec& l : lines) {
    if (l.GLAccount.clip() == job.IncomeControl.clip()) continue;
    const db::Read r = db::update(&ARDETB_Rec::KEYDETAILID, [&l](ARDETB_Rec& k) { k.DetailID = l.DetailID; },
                                  [&job](ARDETB_Rec& row) {
                                    row.GLAccount = job.IncomeControl;
                                    return true;
                                  });
    if (r.failed()) return refuseSave(r.error + " Saving ARDetB");
  }
  return Level::Benign;
}

// What the relieving lines hold more (or less) is committed on the item's location and area
// and on the item; an item or area the inventory does not know holds nothing.
Level commitStock(const Held& h) {
  const db::Read area = db::update(
      &INITEM_Rec::KEYITEMLOCBIN,
      [&h](INITEM_Rec& k) {
        k.ItemID = h.item;
        k.LocationID = h.location;
        k.BinID = h.bin;
      },
      [&h](INITEM_Rec& row) {
        row.QuantityCommitted = Decimal(row.QuantityCommitted) + h.quantity;
        return true;
      });
  if (area.failed()) return refuseSave(area.error + " Saving INItem");
  const db::Read item = db::update(&INMASTER_Rec::KEYITEMID, [&h](INMASTER_Rec& k) { k.ItemID = h.item; },
                                   [&h](INMASTER_Rec& row) {
                                     row.QuantityCommitted = Decimal(row.QuantityCommitted) + h.quantity;
                                     return true;
                                   });
  if (item.failed()) return refuseSave(item.error + " Saving INMaster");
  return Level::Benign;
}

}  // namespace

// OK's checks come before the frame's pass over every field; the tabs take their own controls
// before the form's rules.
Level InvoiceForm::ThisWindowClass::TakeAccepted() {
  Window& w = p.QuickWindow;
  const int f = ACCEPTED();
  if (!AcceptingAll() && p.Tabs.TakeAccepted(w, f)) return ProcedureWindow::TakeAccepted();
  if (f == w.feq("?OK") && Request != ViewRecord) {
    Update();
    if (!p.checksPass()) return Level::Notify;
  }
  return ProcedureWindow::TakeAccepted();
}

Level InvoiceForm::ThisWindowClass::SaveCompanions(bool) {
  const Level rv = p.saveWithInvoice();
  p.CardSaved = rv == Level::Benign;
  return rv;
}

// Closing with a card payment on an invoice that was not saved: a payment taken here is
// reversed once the clerk agrees; one the invoice had before is kept by saving.
Level InvoiceForm::ThisWindowClass::TakeCloseEvent() {
  if (p.Card.CloseStopped(p.CardSaved, OriginalRequest)) return Level::Notify;
  return ProcedureWindow::TakeCloseEvent();
}

Level InvoiceForm::ThisWindowClass::TakeCompleted() {
  const Long request = Request;
  const bool changed = RecordChanged() && RequiredFieldsFilled();
  const std::string text = p.logText(request == InsertRecord);
  saveRefusal.clear();
  const Level rv = ProcedureWindow::TakeCompleted();
  if (!saveRefusal.empty()) MESSAGE(std::exchange(saveRefusal, std::string()));
  if (Response == RequestCompleted || (request == InsertRecord && InsertAction == InsertMode::Batch && !Dead)) {
    if (request == InsertRecord) invoiceEntry::reloadBatches = 1;
    // The next invoice of a batch entered one after another starts at the wizard's first step.
    if (request == InsertRecord && InsertAction == InsertMode::Batch) p.Wizard.Go(1);
    if (request == InsertRecord || changed) logInvoiceActivity(text);
  }
  if (p.Handed && Response == RequestCompleted) {
    p.Handed->saved = true;
    p.Handed->invoiceId = ARIB.InvoiceID;
  }
  // Why the handing procedure refused the save, told now that its transaction has ended.
  if (p.Handed && !p.Handed->refusal.empty()) {
    MESSAGE(p.Handed->refusal, p.Handed->refusalCaption, ICON::Exclamation);
    p.Handed->refusal.clear();
    p.Handed->refusalCaption.clear();
  }
  if (!p.Notice.empty()) {
    MESSAGE(p.Notice, "Invoice Number Change", ICON::Information);
    p.Notice.clear();
  }
  return rv;
}

bool InvoiceForm::checksPass() {
  Window& w = QuickWindow;
  if (ARIB.CustomerID == 0 && !(Handed && !Handed->customerToMake.empty())) {
    tellCustomerMissing();
    Wizard.Go(1);
    // An invoice from a sales order opens with its customer fixed; one whose order names no
    // customer on file would otherwise never be saved.
    if (ARIB.ORHID != 0) {
      CustomerFreed = true;
      w["?CustomerGroup"].enable();
    }
    SELECT("?EnteredCustomer");
    return false;
  }
  companySettings();
  if (!ARIB.Prepaid) {
    GLM.Account = ARIB.ARAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      Wizard.Go(2);
      SELECT("?ARIB:ARAccount");
      return false;
    }
    if (!isReceivableAccount(ARIB.ARAccount.clip(), GLM.AccountType.str())) {
      Wizard.Go(2);
      SELECT("?ARIB:ARAccount");
      return false;
    }
  } else {
    GLM.Account = ARIB.CheckingAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      SELECT("?ARIB:CheckingAccount");
      return false;
    }
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(std::atoi(ARIB.BatchNo.clip().c_str()));
    if (Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign && ARB.WarnPrepaid == 1) {
      const int a = MESSAGE("This invoice has been flagged as having been pre-paid.|Do you wish to proceed with "
                            "saving the invoice?",
                            "Confirm Saving of Prepaid Invoice", ICON::Information, "&No|&Yes|&Don't Ask");
      if (a == 1) {
        SELECT("?ARIB:Prepaid");
        return false;
      }
      if (a == 3) {
        ARB.WarnPrepaid = 0;
        Access::get(ARBATCH).TryUpdate();
      }
    }
  }
  if (!anyLines()) {
    MESSAGE("This invoice cannot be saved without any line items.", "No Line Items Entered", ICON::Exclamation);
    Wizard.Go(3);
    return false;
  }
  recompute();
  if (Decimal(ARIB.Amount).isZero()) {
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("The invoice amount is zero.  Are you sure you wish to save this invoice?",
                "Confirm Saving Zero Invoice", ICON::Question, "&No|&Yes") != 2) {
      Wizard.Go(3);
      SELECT("?Browse:1");
      return false;
    }
    ARIB.Prepaid = 1;
  }
  if (!ARIB.JobID.blank()) {
    JCH.JobID = ARIB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
      MESSAGE("Job " + ARIB.JobID.clip() + " does not exist in the job file.|Please enter a valid job.",
              "Invalid Job ID", ICON::Information);
      Wizard.Go(2);
      ARIB.JobID = "";
      SELECT("?ARIB:JobID");
      return false;
    }
  } else {
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(std::atoi(ARIB.BatchNo.clip().c_str()));
    if (Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign && ARB.DefaultInvoiceType.clip() == "M" &&
        MESSAGE("This invoice batch has been designated as a|Time & Material Billings batch, and this|invoice does "
                "not have a job number specified.||Do you wish to enter a job number at this time?",
                "Missing Job Number", ICON::Question, "&Yes|&No") == 1) {
      SELECT("?ARIB:JobID");
      return false;
    }
  }
  if (DiscountOrRetention.clip() == "R") ARIB.Discount = 0;
  else ARIB.Retention = 0;
  // Duplicate numbers, and the missing job: asked before anything is written, on the number
  // the save is about to take (the save takes it, in its transaction).
  if (ThisWindow.Request == InsertRecord) {
    const InvoiceNumberAhead ahead = invoiceNumberAhead(ARIB.InvoiceNo.clip(), AssignedNumber);
    if (ahead.moved) {
      MESSAGE(invoiceNumberChangeText(ARIB.InvoiceNo.clip(), ahead.number), "Invoice Number Change", ICON::Information);
      ARIB.InvoiceNo = ahead.number;
      AssignedNumber = ahead.proposed;
      DISPLAY("?ARIB:InvoiceNo");
    }
  }
  if (SYS.CheckDuplicateInvoiceNo && !ARIB.InvoiceNo.blank() &&
      !keepDuplicateInvoiceNumber(ARIB.InvoiceNo.clip(), ARIB.InvoiceID, 32))
    return false;
  // An invoice a sales order's conversion handed over bills the order, not a job.
  if (SYS.AskForMissingJob && !Handed && ARIB.JobID.blank() &&
      MESSAGE("Do you want to enter a Job ID?", "Missing Job ID", ICON::Question, "&Yes|&No") == 1) {
    SELECT("?ARIB:JobID");
    return false;
  }
  ARIB.Type = ARIB.JobID.blank() ? 0 : 1;
  ARIB.CostCode = ARIB.JobID.blank() ? std::string() : std::string("0000000000");
  return true;
}

// Written with the invoice, in its transaction: the lines' account from the job, the stock
// the relieving lines hold (what changed since the form opened), the next invoice number.
Level InvoiceForm::saveWithInvoice() {
  const Long id = ARIB.InvoiceID;
  LineSnapshot written;
  if (Handed && writeHandedLines(written) != Level::Benign) return Level::Notify;
  LineSnapshot lines;
  if (const db::Read r = readLines(id, lines); r.failed()) return refuseSave(r.error + " Reading ARDetB");
  if (!ARIB.JobID.blank() && ARIB.AIADraw == 0 && lineAccountsFromJob(lines) != Level::Benign) return Level::Notify;
  std::vector<Held> held;
  addHeld(held, Handed ? written : lines, +1);
  addHeld(held, Snapshot.lines, -1);
  for (const Held& h : held)
    if (!h.quantity.isZero() && commitStock(h) != Level::Benign) return Level::Notify;
  if (ThisWindow.Request == InsertRecord) {
    // A number the counter gives in place of the one asked about (another user took that one
    // meanwhile) and that is already on an invoice sends the save back: the clerk is asked
    // about it on the next OK.
    const std::string asked = ARIB.InvoiceNo.clip();
    const InvoiceNumberAtSave t =
        takeInvoiceNumberAtSave(asked, AssignedNumber, SYS.CheckDuplicateInvoiceNo != 0, ARIB.InvoiceID);
    if (!t.taken.ok) return refuseSave(ERROR() + " Saving Systems");
    if (t.taken.changed) {
      Notice = invoiceNumberChangeText(asked, t.taken.number);
      ARIB.InvoiceNo = t.taken.number;
      if (t.duplicate) {
        AssignedNumber = static_cast<ULong>(std::stoull(t.taken.number));
        return Level::Notify;  // the notice is told once the save's transaction has ended
      }
      if (!PUT(ARINVB)) return refuseSave(ERROR() + " Saving ARInvB");
    }
  }
  Snapshot.lines = readLines(id);
  Tabs.Saved();
  return Level::Benign;
}

// The handed lines in their order after every line of the file (all lines share one range of
// sequence numbers), then what the caller writes with them; the header again when the caller
// gave it its customer.
Level InvoiceForm::writeHandedLines(LineSnapshot& written) {
  const Long first = placeLineAfter(-1);
  for (ARDETB_Rec l : Handed->lines) {
    l.InvoiceID = ARIB.InvoiceID;
    l.DetailID = 0;
    l.SequenceNo = first + static_cast<Long>(written.size());
    const db::Read r = db::add(l);
    if (r.failed()) return refuseSave(r.error + " Inserting ARDetB");
    written.push_back(l);
  }
  const Long customer = ARIB.CustomerID;
  if (Handed->writeWith && !Handed->writeWith(ARIB, written)) return Level::Notify;
  if (ARIB.CustomerID != customer && !PUT(ARINVB)) return refuseSave(ERROR() + " Saving ARInvB");
  return Level::Benign;
}

std::string InvoiceForm::logText(bool inserted) const {
  std::string text = inserted ? "Added invoice" : "Changed invoice";
  if (!ARIB.InvoiceNo.blank()) text += " #" + ARIB.InvoiceNo.clip();
  text += " for customer (" + std::to_string(ARIB.CustomerID) + ") " + ARC.CustomerName.clip() + " for " +
          LEFT(FORMAT(Decimal(ARIB.Amount), "@n$-18.2"));
  return text;
}

}  // namespace crv::ar::invoiceform
