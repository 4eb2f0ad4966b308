// The customer form's nine record lists, their totals and the tagging of notes.
#include <string>

#include "customers/updatearcust_form.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

namespace {

FileManager& access(const db::File& f) { return crv::Access::get(f); }
abc::RelationManager& relate(const db::File& f) { return crv::Relate::get(f); }

constexpr const char* kOpenInvoices =
    "(ARI1:Amount-ARI1:AmountReconciled NOT= 0 OR "
    "ARI1:Retention-(ARI1:RetentionBillingsApplied+ARI1:RetentionReconciled) NOT=0)";

// What is still open on the invoice in the ARI1 buffer, less retention neither billed nor
// reconciled.
Decimal openAmountOf() {
  return ARI1.Amount.value() - ARI1.DiscountReconciled.value() - ARI1.AmountReconciled.value() -
         (ARI1.Retention.value() - ARI1.RetentionReconciled.value() - ARI1.RetentionBillingsApplied.value());
}

// What of the receipt in the ARR buffer is not applied to an invoice nor refunded.
Decimal unappliedOf() {
  Decimal applied(0);
  FileManager& m = access(ARINVREC);
  if (m.UseFile() == Level::Benign) {
    const ARINVREC_Rec kept = ARIR;
    db::CLEAR(ARIR);
    ARIR.ReceiptNumber = ARR.ReceiptNumber;
    db::SET(ARIR.KEYRECEIPTNUMBER, ARIR.KEYRECEIPTNUMBER);
    while (m.TryNext() == Level::Benign && ARIR.ReceiptNumber == ARR.ReceiptNumber)
      applied += ARIR.AmountReceived.value();
    clearError();
    ARIR = kept;
  }
  return ARR.Amount.value() - applied - ARR.RefundAmount.value();
}

bool noteTagged(Long id) {
  for (int i = 1; i <= TAGQUE2.RECORDS(); ++i) {
    if (TAGQUE2.entry(i).ID == id) return true;
  }
  return false;
}

void addTag(Long id) {
  if (noteTagged(id)) return;
  TAGQUE2.buffer().ID = id;
  TAGQUE2.ADD(&TagEntry::ID);
}

void removeTag(Long id) {
  for (int i = 1; i <= TAGQUE2.RECORDS(); ++i) {
    if (TAGQUE2.entry(i).ID == id) {
      TAGQUE2.GET(i);
      TAGQUE2.DELETE();
      return;
    }
  }
}

std::string contactName() {
  std::string name = CON.FirstName.clip() + " ";
  if (!CON.Middle.blank()) name += CON.Middle.clip() + ". ";
  name += CON.LastName.clip();
  return name;
}

}  // namespace

// ---- computed columns ------------------------------------------------------------------------------

void CustomerForm::ContactBrowse::SetQueueRecord() {
  p.LocalContactName = contactName();
  abc::BrowseClass::SetQueueRecord();
  rows.buffer().Name = p.LocalContactName;
}

void CustomerForm::NoteBrowse::SetQueueRecord() {
  p.TagStr = noteTagged(NOTE.RecordID) ? "*" : "";
  abc::BrowseClass::SetQueueRecord();
  rows.buffer().Tag = p.TagStr;
}

void CustomerForm::InvoiceBrowse::SetQueueRecord() {
  p.OpenAmount = openAmountOf();
  abc::BrowseClass::SetQueueRecord();
  rows.buffer().OpenAmount = p.OpenAmount;
}

void CustomerForm::ReceiptBrowse::SetQueueRecord() {
  p.UnreconciledAmount = ARR.MiscReceipt ? Decimal(0) : unappliedOf();
  abc::BrowseClass::SetQueueRecord();
  rows.buffer().Unreconciled = p.UnreconciledAmount;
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
  OpenTotal = TotAmount.value() - TotReconciled.value() - TotDiscount.value() -
              (TotRetention.value() - TotRetReconciled.value() - TotRetBilled.value());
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
        if ((ARI1.Amount.value() - ARI1.AmountReconciled.value()).isZero()) continue;
        total += openAmountOf();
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
  auto stripe = [](auto& src, auto member) { src.colors(member); };

  // 1: phone numbers.
  PhoneList.carries(PHO.RecordID).carries(PHO.CustomerID);
  BRW1.Init("?Browse:1", PhoneList.source(), PhoneView, tw, relate(PHONE));
  PhoneList.bind(BRW1);
  BRW1.AddSortOrder(PHO.KEYCUSTOMERID);
  BRW1.AddRange(PHO.CustomerID, ARC.CustomerID);

  // 2: other contacts.
  ContactSrc.field(&ContactRow::Name);
  stripe(ContactSrc, &ContactRow::Stripe);
  ContactSrc.field(&ContactRow::Phone);
  stripe(ContactSrc, &ContactRow::Stripe);
  BRW2.Init("?Browse:2", ContactSrc, ContactView, tw, relate(CONTACT));
  BRW2.AddField(CON.Phone, ContactQ.buffer().Phone);
  BRW2.AddField(CON.ContactID, ContactQ.buffer().ContactID);
  BRW2.AddField(CON.CustomerID, ContactQ.buffer().CustomerID);
  BRW2.AddSortOrder(CON.KEYCUSTOMERID);
  BRW2.AddRange(CON.CustomerID, ARC.CustomerID);

  // 3: notes, with their tags.
  NoteSrc.cell([](const NoteRow&, Cell& c) { c.value = Value(""); }).icon([](const NoteRow& r) {
    return std::string(r.Tag.blank() ? "Checkoff.ico" : "Checkon.ico");
  });
  stripe(NoteSrc, &NoteRow::Stripe);
  NoteSrc.cell([](const NoteRow&, Cell& c) { c.value = Value(""); }).icon([](const NoteRow& r) {
    return std::string(r.RemindType ? "bell_16.ico" : "checkoff.ico");
  });
  stripe(NoteSrc, &NoteRow::Stripe);
  NoteSrc.field(&NoteRow::NoteDate);
  stripe(NoteSrc, &NoteRow::Stripe);
  NoteSrc.field(&NoteRow::Heading);
  stripe(NoteSrc, &NoteRow::Stripe);
  NoteSrc.field(&NoteRow::Note);
  stripe(NoteSrc, &NoteRow::Stripe);
  BRW3.Init("?Browse:3", NoteSrc, NoteView, tw, relate(NOTES));
  BRW3.AddField(NOTE.RemindType, NoteQ.buffer().RemindType);
  BRW3.AddField(NOTE.Date, NoteQ.buffer().NoteDate);
  BRW3.AddField(NOTE.Heading, NoteQ.buffer().Heading);
  BRW3.AddField(NOTE.Note, NoteQ.buffer().Note);
  BRW3.AddField(NOTE.RecordID, NoteQ.buffer().RecordID);
  BRW3.AddField(NOTE.CustomerID, NoteQ.buffer().CustomerID);
  BRW3.AddSortOrder(NOTE.KEYCUSTOMERID);
  BRW3.AddRange(NOTE.CustomerID, ARC.CustomerID);

  // 4: posted invoices, newest first; all of them or the open ones by the sub-tab.
  InvoiceSrc.cell([](const InvoiceRow&, Cell& c) { c.value = Value(""); }).icon([](const InvoiceRow& r) {
    return std::string(r.Voided ? "void.ico" : "checkoff.ico");
  });
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::InvoiceNo);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::InvoiceDate);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::DueDate);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::JobID);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::Amount);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::Retention);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::AmountReconciled);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::OpenAmount);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  InvoiceSrc.field(&InvoiceRow::Description);
  stripe(InvoiceSrc, &InvoiceRow::Stripe);
  BRW4.Init("?Browse:4", InvoiceSrc, InvoiceView, tw, relate(db::File(ARI1)));
  BRW4.AddField(ARI1.Voided, InvoiceQ.buffer().Voided);
  BRW4.AddField(ARI1.InvoiceNo, InvoiceQ.buffer().InvoiceNo);
  BRW4.AddField(ARI1.InvoiceDate, InvoiceQ.buffer().InvoiceDate);
  BRW4.AddField(ARI1.DueDate, InvoiceQ.buffer().DueDate);
  BRW4.AddField(ARI1.JobID, InvoiceQ.buffer().JobID);
  BRW4.AddField(ARI1.Amount, InvoiceQ.buffer().Amount);
  BRW4.AddField(ARI1.Retention, InvoiceQ.buffer().Retention);
  BRW4.AddField(ARI1.AmountReconciled, InvoiceQ.buffer().AmountReconciled);
  BRW4.AddField(ARI1.Description, InvoiceQ.buffer().Description);
  BRW4.AddField(ARI1.Posted, InvoiceQ.buffer().Posted);
  BRW4.AddField(ARI1.RetentionBillingsApplied, InvoiceQ.buffer().RetentionBillingsApplied);
  BRW4.AddField(ARI1.RetentionReconciled, InvoiceQ.buffer().RetentionReconciled);
  BRW4.AddField(ARI1.DiscountReconciled, InvoiceQ.buffer().DiscountReconciled);
  BRW4.AddField(ARI1.CustomerID, InvoiceQ.buffer().CustomerID);
  BRW4.AddField(ARI1.InvoiceID, InvoiceQ.buffer().InvoiceID);
  for (int order = 1; order <= 2; ++order) {
    BRW4.AddSortOrder("+ARI1:CustomerID,-ARI1:InvoiceDate,-ARI1:InvoiceID");
    BRW4.AddRange(ARI1.CustomerID, ARC.CustomerID);
  }
  BRW4.TotalsPass = true;

  // 5: posted receipts, newest first.
  ReceiptSrc.cell([](const ReceiptRow&, Cell& c) { c.value = Value(""); }).icon([](const ReceiptRow& r) {
    return std::string(r.VoidID ? "void.ico" : "checkoff.ico");
  });
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::ReceiptNumber);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::ReceiptDate);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::Amount);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::CheckNumber);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::DepositRef);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  ReceiptSrc.field(&ReceiptRow::Unreconciled);
  stripe(ReceiptSrc, &ReceiptRow::Stripe);
  BRW5.Init("?Browse:5", ReceiptSrc, ReceiptView, tw, relate(ARRCPT));
  BRW5.AddField(ARR.VoidID, ReceiptQ.buffer().VoidID);
  BRW5.AddField(ARR.ReceiptNumber, ReceiptQ.buffer().ReceiptNumber);
  BRW5.AddField(ARR.ReceiptDate, ReceiptQ.buffer().ReceiptDate);
  BRW5.AddField(ARR.Amount, ReceiptQ.buffer().Amount);
  BRW5.AddField(ARR.CheckNumber, ReceiptQ.buffer().CheckNumber);
  BRW5.AddField(ARR.DepositRef, ReceiptQ.buffer().DepositRef);
  BRW5.AddField(ARR.MiscReceipt, ReceiptQ.buffer().MiscReceipt);
  BRW5.AddField(ARR.CustomerID, ReceiptQ.buffer().CustomerID);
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
  AttachSrc.field(&AttachmentRow::Caption);
  stripe(AttachSrc, &AttachmentRow::Stripe);
  AttachSrc.field(&AttachmentRow::ImageType);
  stripe(AttachSrc, &AttachmentRow::Stripe);
  AttachType = "ARCust";
  BRW9.Init("?Browse:9", AttachSrc, AttachView, tw, relate(IMAGES));
  BRW9.AddField(IMG.Caption, AttachQ.buffer().Caption);
  BRW9.AddField(IMG.ImageType, AttachQ.buffer().ImageType);
  BRW9.AddField(IMG.Type, AttachQ.buffer().Type);
  BRW9.AddField(IMG.NumericID, AttachQ.buffer().NumericID);
  BRW9.AddField(IMG.RecordID, AttachQ.buffer().RecordID);
  BRW9.AddSortOrder(IMG.KEYTYPENUMERICID);
  BRW9.AddRange(IMG.Type, AttachType);
  BRW9.AddRange(IMG.NumericID, ARC.CustomerID);
  BRW9.AddLocator(AttachLocator);
  BRW9.SetFilter("(IMG:Type='ARCust')");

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
  ThisWindow.ownList(BRW2, ContactQ, "?Browse:2", nullptr, false);
  ThisWindow.ownList(BRW3, NoteQ, "?Browse:3", nullptr, false);
  ThisWindow.ownList(BRW4, InvoiceQ, "?Browse:4", nullptr, false);
  ThisWindow.ownList(BRW5, ReceiptQ, "?Browse:5", nullptr, false);
  ThisWindow.ownList(BRW6, OrderList, nullptr, false);
  ThisWindow.ownList(BRW7, QuoteList, nullptr, false);
  ThisWindow.ownList(BRW8, ShipToList, nullptr, false);
  ThisWindow.ownList(BRW9, AttachQ, "?Browse:9", &AttachLocator, false);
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
  return DeclaredFormBrowse::Ask(request);
}

void CustomerForm::AttachBrowse::ResetQueue(abc::ResetMode mode) {
  p.AttachType = "ARCust";
  abc::BrowseClass::ResetQueue(mode);
}

Level CustomerForm::AttachBrowse::TakeNewSelection() {
  const Level rv = abc::BrowseClass::TakeNewSelection();
  p.ShowAttachmentPreview();
  return rv;
}

void CustomerForm::TagNote() {
  ThisWindow.Update();
  const int r = BRW3.CurrentChoice();
  if (r <= 0) return;
  BRW3.UpdateBuffer();
  NoteRow& row = NoteQ.entry(r);
  if (noteTagged(NOTE.RecordID)) {
    removeTag(NOTE.RecordID);
    row.Tag = "";
  } else {
    addTag(NOTE.RecordID);
    row.Tag = "*";
  }
  W["?Browse:3"].setSelected(r);
  W.display("?Browse:3");
}

void CustomerForm::TagAllNotes() {
  ThisWindow.Update();
  TAGQUE2.FREE();
  FileManager& m = access(NOTES);
  const NOTES_Rec kept = NOTE;
  if (m.UseFile() == Level::Benign) {
    const Long id = ARC.CustomerID;
    db::CLEAR(NOTE);
    NOTE.CustomerID = id;
    db::SET(NOTE.KEYCUSTOMERID, NOTE.KEYCUSTOMERID);
    while (m.TryNext() == Level::Benign && NOTE.CustomerID == id) addTag(NOTE.RecordID);
    clearError();
  }
  NOTE = kept;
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
