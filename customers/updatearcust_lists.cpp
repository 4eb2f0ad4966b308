// The customer form's nine record lists, their totals and the tagging of notes.
#include <span>
#include <string>

#include "customers/updatearcust_form.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/notes.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

namespace {

// Open by the one rule that decides when an invoice is paid (the discount taken counts).
constexpr const char* kOpenInvoices = "InvoiceOpenByRule() = 1";

}  // namespace

// ---- computed columns ------------------------------------------------------------------------------

// What is open of the amount outside retention, by the one rule (an overpayment below 0, so
// the list's total nets it): retention billed later is its billing's to carry.
Decimal openAmountOf() { return openFiguresOf(ARI1).amount; }

Decimal unappliedOf() {
  Decimal applied(0);
  const Long number = ARR.ReceiptNumber;
  const db::Read r = db::forEach(
      &ARINVREC_Rec::KEYRECEIPTNUMBER, [number](ARINVREC_Rec& k) { k.ReceiptNumber = number; },
      [number](const ARINVREC_Rec& l) { return l.ReceiptNumber == number; },
      [&](const ARINVREC_Rec& l) { applied += l.AmountReceived.value(); });
  if (r.failed()) MESSAGE(r.error + " Reading ARInvRec");
  return ARR.Amount.value() - applied - ARR.RefundAmount.value();
}

std::string contactName() {
  std::string name = CON.FirstName.clip() + " ";
  if (!CON.Middle.blank()) name += CON.Middle.clip() + ". ";
  name += CON.LastName.clip();
  return name;
}

// ---- orders and totals ---------------------------------------------------------------------------------

bool CustomerForm::InvoiceBrowse::ResetSort(bool force) {
  // "All Invoices" shows every invoice; every other sub-tab the open ones.
  const int want = p.CurrentHistoryTab() == HistAll ? 1 : 2;
  if (GetSort() != 0 && want != GetSort()) {
    // Another of the list's own orders: a header sort gives way to it.
    RestoreSort();
    if (BrowseSortHeader* h = p.ThisWindow.SortHeader("?Browse:4")) h->ClearSort();
  }
  SetFilter(want == 2 ? kOpenInvoices : "", "open");
  return SetSort(want, force);
}

void CustomerForm::InvoiceBrowse::ResetFromView() {
  p.TotAmount = 0;
  p.TotReconciled = 0;
  p.TotRetReconciled = 0;
  p.TotRetBilled = 0;
  p.TotRetention = 0;
  p.TotDiscount = 0;
  abc::BrowseClass::ResetFromView();
  p.RecomputeOpenTotal();
  if (p.W.isOpen()) {
    p.W.display("?InvoiceTotal");
    p.W.display("?OpenTotal");
  }
}

void CustomerForm::InvoiceBrowse::TakeRecord() {
  p.TotAmount = p.TotAmount.value() + ARI1.Amount.value();
  p.TotReconciled = p.TotReconciled.value() + ARI1.AmountReconciled.value();
  p.TotRetReconciled = p.TotRetReconciled.value() + ARI1.RetentionReconciled.value();
  p.TotRetBilled = p.TotRetBilled.value() + ARI1.RetentionBillingsApplied.value();
  p.TotRetention = p.TotRetention.value() + ARI1.Retention.value();
  p.TotDiscount = p.TotDiscount.value() + ARI1.DiscountReconciled.value();
}

void CustomerForm::ReceiptBrowse::ResetFromView() {
  p.RcptTotal = 0;
  p.RcptUnreconciled = 0;
  abc::BrowseClass::ResetFromView();
  if (p.W.isOpen()) {
    p.W.display("?ReceiptTotal");
    p.W.display("?UnreconciledTotal");
  }
}

void CustomerForm::ReceiptBrowse::TakeRecord() {
  p.RcptTotal = p.RcptTotal.value() + ARR.Amount.value();
  if (!ARR.MiscReceipt) p.RcptUnreconciled = p.RcptUnreconciled.value() + unappliedOf();
}

void CustomerForm::RecomputeOpenTotal() {
  // The sum of the rows' open amounts (openAmountOf), from the column sums.
  OpenTotal = TotAmount.value() - TotReconciled.value() - TotDiscount.value() -
              (TotRetention.value() - TotRetReconciled.value());
}

void CustomerForm::ComputeTotalCurrentlyOpen() {
  Decimal total(0);
  const Long id = ARC.CustomerID;
  {
    FileManager& m = access(db::File(ARI1));
    const ARINV_Rec kept = ARI1;
    if (m.UseFile() == Level::Benign) {
      db::CLEAR(ARI1);
      ARI1.CustomerID = id;
      db::SET(ARI1.KEYCUSTOMERID, ARI1.KEYCUSTOMERID);
      while (m.TryNext() == Level::Benign && ARI1.CustomerID == id) {
        // What is open outside retention: an amount received beyond it is the customer's
        // credit, as the aging shows it. An invoice whose whole amount is received adds
        // nothing, though retention not yet billed keeps it among the open ones.
        if ((ARI1.Amount.value() - ARI1.AmountReconciled.value()).isZero()) continue;
        const InvoiceSettlement open = settlementOf(ARI1);
        if (open.paid()) continue;
        total += open.openAmount;
      }
      clearError();
    }
    ARI1 = kept;
  }
  {
    FileManager& m = access(ARRCPT);
    const ARRCPT_Rec kept = ARR;
    if (m.UseFile() == Level::Benign) {
      db::CLEAR(ARR);
      ARR.CustomerID = id;
      db::SET(ARR.KEYCUSTOMERID, ARR.KEYCUSTOMERID);
      while (m.TryNext() == Level::Benign && ARR.CustomerID == id) {
        if (ARR.MiscReceipt == 1) continue;
        total -= unappliedOf();
      }
      clearError();
    }
    ARR = kept;
  }
  TotalCurrentlyOpen = total;
  W.display("?TotalCurrentlyOpen");
}

// ---- setting the lists up -----------------------------------------------------------------------------

void CustomerForm::SetUpLists() {
  abc::WindowManager& tw = ThisWindow;
  const bool viewing = ForRequest(ViewRecord);

  // 1: phone numbers.
  PhoneList.carries(PHO.RecordID).carries(PHO.CustomerID);
  BRW1.Init("?Browse:1", PhoneList.source(), PhoneView, tw, relate(PHONE));
  PhoneList.bind(BRW1);
  BRW1.AddSortOrder(PHO.KEYCUSTOMERID);
  BRW1.AddRange(PHO.CustomerID, ARC.CustomerID);

  // 2: other contacts.
  ContactList.carries(CON.ContactID).carries(CON.CustomerID);
  BRW2.Init("?Browse:2", ContactList.source(), ContactView, tw, relate(CONTACT));
  ContactList.bind(BRW2);
  BRW2.AddSortOrder(CON.KEYCUSTOMERID);
  BRW2.AddRange(CON.CustomerID, ARC.CustomerID);

  // 3: notes, with their tags.
  NoteList.carries(NOTE.RemindType).carries(NOTE.RecordID).carries(NOTE.CustomerID);
  BRW3.Init("?Browse:3", NoteList.source(), NoteView, tw, relate(NOTES));
  NoteList.bind(BRW3);
  BRW3.AddSortOrder(NOTE.KEYCUSTOMERID);
  BRW3.AddRange(NOTE.CustomerID, ARC.CustomerID);

  // 4: posted invoices, newest first; all of them or the open ones by the sub-tab.
  InvoiceList.carries(ARI1.Voided)
      .carries(ARI1.Posted)
      .carries(ARI1.RetentionBillingsApplied)
      .carries(ARI1.RetentionReconciled)
      .carries(ARI1.DiscountReconciled)
      .carries(ARI1.CustomerID)
      .carries(ARI1.InvoiceID);
  BRW4.Init("?Browse:4", InvoiceList.source(), InvoiceView, tw, relate(db::File(ARI1)));
  InvoiceList.bind(BRW4);
  BIND("InvoiceOpenByRule", [](std::span<const Value>) { return Value(settlementOf(ARI1).paid() ? 0 : 1); });
  for (int order = 1; order <= 2; ++order) {
    BRW4.AddSortOrder("+ARI1:CustomerID,-ARI1:InvoiceDate,-ARI1:InvoiceID");
    BRW4.AddRange(ARI1.CustomerID, ARC.CustomerID);
  }
  BRW4.TotalsPass = true;

  // 5: posted receipts, newest first.
  ReceiptList.carries(ARR.VoidID).carries(ARR.MiscReceipt).carries(ARR.CustomerID);
  BRW5.Init("?Browse:5", ReceiptList.source(), ReceiptView, tw, relate(ARRCPT));
  ReceiptList.bind(BRW5);
  BRW5.AddSortOrder("+ARR:CustomerID,-ARR:ReceiptDate,-ARR:ReceiptNumber");
  BRW5.AddRange(ARR.CustomerID, ARC.CustomerID);
  BRW5.TotalsPass = true;

  // 6 and 7: sales orders and price quotes, newest first.
  OrderList.carries(ORH.OrderID).carries(ORH.CustomerID);
  BRW6.Init("?Browse:6", OrderList.source(), OrderView, tw, relate(ORHEADER));
  OrderList.bind(BRW6);
  BRW6.AddSortOrder("+ORH:CustomerID,-ORH:OrderDate,-ORH:OrderID");
  BRW6.AddRange(ORH.CustomerID, ARC.CustomerID);
  QuoteList.carries(ORQH.QuoteID).carries(ORQH.CustomerID);
  BRW7.Init("?Browse:7", QuoteList.source(), QuoteView, tw, relate(ORQHEAD));
  QuoteList.bind(BRW7);
  BRW7.AddSortOrder("+ORQH:CustomerID,-ORQH:QuoteDate,-ORQH:QuoteID");
  BRW7.AddRange(ORQH.CustomerID, ARC.CustomerID);

  // 8: ship-to addresses.
  ShipToList.carries(ARS.RecordID).carries(ARS.CustomerID);
  BRW8.Init("?Browse:8", ShipToList.source(), ShipToView, tw, relate(ARSHIPTO));
  ShipToList.bind(BRW8);
  BRW8.AddSortOrder(ARS.KEYCUSTOMERID);
  BRW8.AddRange(ARS.CustomerID, ARC.CustomerID);

  // 9: attachments of this customer only.
  Attachments.SetUpList(AttachList, BRW9, AttachView, tw, ARC.CustomerID, AttachLocator);

  // The lists' own buttons; a view attaches none.
  if (!viewing) {
    const Window& w = W;
    BRW1.InsertControl = w.feq("?Insert:1");
    BRW1.ChangeControl = w.feq("?Change:1");
    BRW1.DeleteControl = w.feq("?Delete:1");
    BRW1.AskProcedure = 8;
    BRW2.InsertControl = w.feq("?Insert:2");
    BRW2.ChangeControl = w.feq("?Change:2");
    BRW2.DeleteControl = w.feq("?Delete:2");
    BRW2.AskProcedure = 4;
    BRW3.InsertControl = w.feq("?Insert:3");
    BRW3.ChangeControl = w.feq("?Change:3");
    BRW3.DeleteControl = w.feq("?Delete:3");
    BRW3.AskProcedure = 5;
    BRW8.InsertControl = w.feq("?Insert:8");
    BRW8.ChangeControl = w.feq("?Change:8");
    BRW8.DeleteControl = w.feq("?Delete:8");
    BRW8.AskProcedure = 6;
    BRW9.ChangeControl = w.feq("?Change:9");
    BRW9.AskProcedure = 7;
  }
  // The send items of the right-click menus.
  auto sendItem = [](abc::BrowseClass& b, const char* button) {
    if (b.Popup.Items() > 0) b.Popup.AddItem("-");
    b.Popup.AddItemMimic("SendTo", button);
  };
  sendItem(BRW3, "?SendNotes");
  sendItem(BRW4, "?SendInvoices");
  sendItem(BRW5, "?SendReceipts");
  sendItem(BRW8, "?SendShipTo");
}

// Every list's header sorts it; only the attachments have a locator. A double-click on a row
// is the form's own (the history lists view the row), not the list's.
void CustomerForm::OwnLists() {
  ThisWindow.ownList(BRW1, PhoneList, nullptr, false);
  ThisWindow.ownList(BRW2, ContactList, nullptr, false);
  ThisWindow.ownList(BRW3, NoteList, nullptr, false);
  ThisWindow.ownList(BRW4, InvoiceList, nullptr, false);
  ThisWindow.ownList(BRW5, ReceiptList, nullptr, false);
  ThisWindow.ownList(BRW6, OrderList, nullptr, false);
  ThisWindow.ownList(BRW7, QuoteList, nullptr, false);
  ThisWindow.ownList(BRW8, ShipToList, nullptr, false);
  ThisWindow.ownList(BRW9, AttachList, &AttachLocator, false);
}

// ---- list actions ------------------------------------------------------------------------------------

Level CustomerForm::NoteBrowse::Ask(Long request) {
  // A note added from here belongs to the customer alone.
  if (request == InsertRecord) JOBFIELD = "";
  return FormBrowse::Ask(request);
}

Level CustomerForm::NoteBrowse::TakeEvent() {
  Window& w = p.W;
  const EventInfo& ev = w.event();
  // A click in the tag column tags or untags that note.
  if (ev.event == EVENT::NewSelection && ev.field == w.feq("?Browse:3") && KEY::base(ev.key) == KEY::MouseLeft &&
      w["?Browse:3"].mouseDownField() == 1) {
    abc::BrowseClass::TakeEvent();
    p.TagNote();
    return Level::Notify;
  }
  return abc::BrowseClass::TakeEvent();
}

Level CustomerForm::ShipToBrowse::Ask(Long request) {
  if (request == InsertRecord || request == ChangeRecord) ReportFilter = "AR";
  return FormBrowse::Ask(request);
}

void CustomerForm::AttachBrowse::ResetQueue(abc::ResetMode mode) {
  p.Attachments.Type = p.Attachments.Owner().type;
  abc::BrowseClass::ResetQueue(mode);
}

Level CustomerForm::AttachBrowse::TakeNewSelection() {
  const Level rv = abc::BrowseClass::TakeNewSelection();
  p.ShowAttachmentPreview();
  return rv;
}

void CustomerForm::TagNote() {
  ThisWindow.Update();
  toggleHighlightedNote(W, "?Browse:3", BRW3, NoteList, "Checkon.ico", "Checkoff.ico");
}

void CustomerForm::TagAllNotes() {
  ThisWindow.Update();
  TAGQUE2.FREE();
  const Long id = ARC.CustomerID;
  const db::Read r = db::forEach(
      &NOTES_Rec::KEYCUSTOMERID, [id](NOTES_Rec& k) { k.CustomerID = id; },
      [id](const NOTES_Rec& n) { return n.CustomerID == id; }, [](const NOTES_Rec& n) { tagNote(n.RecordID); });
  if (r.failed()) MESSAGE(r.error + " Reading Notes");
  BRW3.ResetQueue(abc::ResetMode::Current);
}

// ---- sending a list ------------------------------------------------------------------------------------

void CustomerForm::UpdateSendIcons() {
  const struct {
    const char* icon;
    const abc::BrowseClass* list;
  } icons[] = {{"?SendNotes", &BRW3}, {"?SendInvoices", &BRW4}, {"?SendReceipts", &BRW5}, {"?SendShipTo", &BRW8}};
  for (const auto& i : icons) W[i.icon].disable(i.list->Records() == 0);
}

void CustomerForm::SendList(int n) {
  abc::BrowseClass* b = n == 3   ? static_cast<abc::BrowseClass*>(&BRW3)
                        : n == 4 ? static_cast<abc::BrowseClass*>(&BRW4)
                        : n == 5 ? static_cast<abc::BrowseClass*>(&BRW5)
                                 : static_cast<abc::BrowseClass*>(&BRW8);
  if (b->Records() == 0) return;
  Control& list = W["?Browse:" + std::to_string(n)];
  if (!SentAll[n]) {
    b->LoadAll();
    SentAll[n] = true;
  }
  const char* title = n == 3   ? "Notes for Customer ("
                      : n == 4 ? "Invoices for Customer ("
                      : n == 5 ? "Receipts from Customer ("
                               : "Ship-To Addresses for Customer (";
  SendToBlock block;
  block.Kind = 2;
  block.List = &list;
  block.Title = std::string(title) + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip();
  block.Module = ds_GetHModule();
  // The icon column of the invoice and receipt lists is left out of what is sent.
  const bool iconFirst = n == 4 || n == 5;
  const int width = list.column(1).width;
  if (iconFirst) list.column(1).width = 0;
  SendTo_Window(list, SendToMessage, block);
  if (iconFirst) list.column(1).width = width;
}

}  // namespace crv::ar::custform
