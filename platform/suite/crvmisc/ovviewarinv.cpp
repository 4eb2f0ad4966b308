/*
 * Shows the posted invoice held in the ARI buffer, with its lines, the receipts applied to it and
 * its amounts. The customer, tax and open balance texts are worked out before the window is built,
 * and the receipts are read completely into their own queue. The invoice lines are instead left to
 * the browse, which fills its rows through lineFields. The window shows fields of ARI directly, so
 * a copy taken at the start supplies the key values and is put back when the window closes.
 */
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/viewers.h"
#include "platform/suite/crvmisc/viewkit.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// TextFlag and Text have no column of their own; the description cell needs them to choose what to
// show.
struct LineRow {
  Str<15> ItemID;
  Str<150> Description;
  Dec<17, 4> Quantity;
  Str<8> UnitName;
  Dec<31, 15> UnitPrice;
  Dec<15, 2> Amount;
  Byte TextFlag = 0;
  Str<1000> Text;
};

// A line's row from the invoice's lines.
void lineFields(BrowseClass& brw, LineRow& r) {
  brw.AddField(ARD.ItemID, r.ItemID);
  brw.AddField(ARD.Description, r.Description);
  brw.AddField(ARD.Quantity, r.Quantity);
  brw.AddField(ARD.UnitName, r.UnitName);
  brw.AddField(ARD.UnitPrice, r.UnitPrice);
  brw.AddField(ARD.Amount, r.Amount);
  brw.AddField(ARD.TextFlag, r.TextFlag);
  brw.AddField(ARD.Text, r.Text);
}

// The amounts come from the link between receipt and invoice, the date and check number from the
// receipt itself. Those two stay blank when the receipt cannot be read.
struct ReceiptRow {
  Long ReceiptNumber = 0;
  Date ReceiptDate;
  Str<15> CheckNumber;
  Dec<15, 2> AmountReceived;
  Dec<15, 2> DiscountTaken;
  Dec<15, 2> RetentionReceived;
};

std::string invoiceKind(Byte type) {
  switch (type) {
    case 2: return "Progress Billing";
    case 3: return "Retention Billing";
    case 4: return "Finance Charge";
    // Catches every other value, 0 and 1 included.
    default: return "Trade Invoice";
  }
}

// The receipts applied to the invoice, with their dates and check numbers, through buffers of
// the view's own.
void loadReceipts(Long invoiceId, Queue<ReceiptRow>& rows) {
  static thread_local ARINVREC_Rec link;
  static thread_local ARRCPT_Rec receipt;
  const db::File lf(link), rf(receipt);
  // Remembers which files were open already, so that the end closes just those this function
  // opened and a caller's open file stays open.
  const bool linkOpen = db::isOpen(lf), receiptOpen = db::isOpen(rf);
  if (!linkOpen && !OPEN(lf)) return;
  // Without the links there is nothing to list, but without the receipts file the rows still
  // appear, lacking date and check number.
  const bool haveReceipts = receiptOpen || OPEN(rf);
  // The buffer is static and still holds the last call's record, so it is cleared before the key
  // value is set.
  CLEAR(link);
  link.InvoiceID = invoiceId;
  // Starts at the invoice's first link in key order. The loop ends at the first link of another
  // invoice, or at the end of the file.
  SET(link.KEYINVOICEID, link.KEYINVOICEID);
  while (NEXT(lf) && link.InvoiceID == invoiceId) {
    ReceiptRow& r = rows.buffer();
    // A fresh row each time, so that a receipt that is not found does not show the date and check
    // number of the one before.
    r = ReceiptRow{};
    r.ReceiptNumber = link.ReceiptNumber;
    r.AmountReceived = link.AmountReceived;
    r.DiscountTaken = link.DiscountTaken;
    r.RetentionReceived = link.RetentionReceived;
    if (haveReceipts) {
      CLEAR(receipt);
      receipt.ReceiptNumber = link.ReceiptNumber;
      if (GET(rf, receipt.KEYRECEIPTNUMBER)) {
        r.ReceiptDate = receipt.ReceiptDate;
        r.CheckNumber = receipt.CheckNumber;
      }
    }
    rows.ADD();
  }
  if (!linkOpen) CLOSE(lf);
  if (haveReceipts && !receiptOpen) CLOSE(rf);
}

}  // namespace

void OVVIEWARINV() {
  // Id 0 means no invoice was loaded. The caller learns of it through RequestCancelled.
  if (ARI.InvoiceID == 0) {
    MESSAGE("There is no posted invoice to show.", "View Posted Invoice", ICON::Information);
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = RequestCancelled;
    return;
  }
  miscview::KeepBuffer<ARDETAIL_Rec> keepLines(ARD);
  // Taken before anything can move the ARI buffer; the last line of the function restores ARI from
  // it.
  const ARINV_Rec inv = ARI;

  Str<60> customer = '(' + std::to_string(inv.CustomerID) + ") " + miscview::customerName(inv.CustomerID);
  Str<20> kind = invoiceKind(inv.Type);
  // Only "P" counts as paid; a blank or any other flag shows as open.
  Str<10> status = inv.PayStatusFlag.clip() == "P" ? "Paid" : "Open";
  // The five taxes are added into one figure, because the window has a single tax row.
  Dec<15, 2> tax = inv.Tax1.value() + inv.Tax2.value() + inv.Tax3.value() + inv.Tax4.value() + inv.Tax5.value();
  // Open as the customer's history shows it, by the one rule: the amount outside retention
  // (the retention still held is not yet due), an overpayment below 0.
  Dec<15, 2> open = openFiguresOf(inv).amount;

  Queue<LineRow> Lines;
  QueueSource<LineRow> LineSource(Lines);
  // The cells stand in the same order as the columns of "?Lines" below, so a change to one needs
  // the same change to the other. The second cell is computed: a text line shows its text, any
  // other line its description.
  LineSource.field(&LineRow::ItemID)
      .cell([](const LineRow& r, Cell& c) { c.value = Value(r.TextFlag ? r.Text.clip() : r.Description.clip()); })
      .field(&LineRow::Quantity)
      .field(&LineRow::UnitName)
      .field(&LineRow::UnitPrice)
      .field(&LineRow::Amount);
  db::View LineView(ARDETAIL);
  Queue<ReceiptRow> Receipts;
  // Read once, before the window opens; the receipts list is not read again while the window is
  // up.
  loadReceipts(inv.InvoiceID, Receipts);
  QueueSource<ReceiptRow> ReceiptSource(Receipts);
  ReceiptSource.field(&ReceiptRow::ReceiptNumber)
      .field(&ReceiptRow::ReceiptDate)
      .field(&ReceiptRow::CheckNumber)
      .field(&ReceiptRow::AmountReceived)
      .field(&ReceiptRow::DiscountTaken)
      .field(&ReceiptRow::RetentionReceived);

  Window w("OVVIEWARINV", "View Posted Invoice");
  w.at(0, 0, 460, 300).center().resizable();
  auto label = [&w](const char* id, const char* text, int x, int y) {
    // The prompt's name is derived from its field's: "?Customer" gives "?Customer:Prompt".
    w.prompt(std::string(id) + ":Prompt", text).at(x, y);
  };
  label("?ARI:InvoiceNo", "Invoice #:", 4, 6);
  w.string("?ARI:InvoiceNo", ARI.InvoiceNo, "@s15").at(56, 6, 70, 10);
  label("?InvoiceKind", "Type:", 140, 6);
  w.string("?InvoiceKind", kind, "@s20").at(170, 6, 80, 10);
  label("?PayStatus", "Status:", 300, 6);
  w.string("?PayStatus", status, "@s10").at(336, 6, 50, 10);
  label("?Customer", "Customer:", 4, 20);
  w.string("?Customer", customer, "@s60").at(56, 20, 240, 10);
  label("?ARI:InvoiceDate", "Date:", 4, 34);
  w.string("?ARI:InvoiceDate", ARI.InvoiceDate, "@d2b").at(56, 34, 50, 10);
  label("?ARI:DueDate", "Due:", 140, 34);
  w.string("?ARI:DueDate", ARI.DueDate, "@d2b").at(170, 34, 50, 10);
  label("?ARI:Terms", "Terms:", 300, 34);
  w.string("?ARI:Terms", ARI.Terms, "@s20").at(336, 34, 100, 10);
  label("?ARI:JobID", "Job:", 4, 48);
  w.string("?ARI:JobID", ARI.JobID, "@s10").at(56, 48, 60, 10);
  label("?ARI:PurchaseOrderID", "P.O. #:", 140, 48);
  w.string("?ARI:PurchaseOrderID", ARI.PurchaseOrderID, "@s15").at(170, 48, 80, 10);
  label("?ARI:Description", "Description:", 4, 62);
  w.string("?ARI:Description", ARI.Description, "@s200").at(56, 62, 396, 10);

  w.list("?Lines").at(4, 78, 452, 100).imm().from(LineSource).columns({
      Col("Item", 60).pic("@s15"),
      Col("Description", 170).pic("@s150"),
      Col("Quantity", 50).right().pic("@n-12.2"),
      Col("Unit", 34).pic("@s8"),
      Col("Unit Price", 60).right().pic("@n-14.4"),
      Col("Amount", 60).right().pic("@n-14.2"),
  });
  // This queue is already full, so unlike "?Lines" the list is not handed to the browse.
  w.list("?Receipts").at(4, 184, 260, 90).from(ReceiptSource).columns({
      Col("Receipt #", 40).right().pic("@n_8"),
      Col("Date", 44).right().pic("@d2b"),
      Col("Check #", 50).pic("@s15"),
      Col("Received", 44).right().pic("@n-12.2"),
      Col("Discount", 40).right().pic("@n-12.2"),
      Col("Retention", 40).right().pic("@n-12.2"),
  });
  const int ax = 280, vx = 370;
  int y = 186;
  // Each call places one row and moves y down by 11. The eight rows start at 186 and the last at
  // 263, ending at 273, just above the Close button at 280. Another row would run into it.
  auto amount = [&](const char* id, const char* label, auto& value) {
    w.prompt(std::string(id) + ":Prompt", label).at(ax, y);
    w.string(id, value, "@n-15.2").at(vx, y, 80, 10).right();
    y += 11;
  };
  amount("?ARI:PreTaxAmount", "Before Tax:", ARI.PreTaxAmount);
  amount("?Tax", "Tax:", tax);
  amount("?ARI:Freight", "Freight:", ARI.Freight);
  amount("?ARI:Amount", "Invoice Amount:", ARI.Amount);
  amount("?ARI:AmountReconciled", "Paid:", ARI.AmountReconciled);
  amount("?ARI:DiscountReconciled", "Discount Taken:", ARI.DiscountReconciled);
  amount("?ARI:Retention", "Retention:", ARI.Retention);
  amount("?OpenBalance", "Open Balance:", open);
  w.button("?Close", "&Close").at(406, 280, 50, 14).def();

  struct BRW1Class : BrowseClass {
    Queue<LineRow>& q;
    explicit BRW1Class(Queue<LineRow>& queue) : q(queue) {}
  } BRW1(Lines);

  // The key, its linking field and the invoice id tie the list to the lines of this invoice. The
  // id comes from the copy, not from ARI.
  miscview::ChildListWindow<LineRow> ThisWindow(
      "OVVIEWARINV", w, BRW1, "?Lines", LineSource, LineView, ARDETAIL, ARD.KEYINVOICEID, ARD.InvoiceID,
      inv.InvoiceID, lineFields);

  ThisWindow.Run();
  ARI = inv;
}

}  // namespace crv
