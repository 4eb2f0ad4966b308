/*
 * Prints a receipt for one card payment, made on an invoice or a receipt, on a letter page or a
 * paper roll. PrintCreditCardReceipt settles the printer, the copies and the paper, then has
 * CardReceipt build its bands in Layout and run; Layout must come before Run. The bands are bound
 * to record buffers and members that TakeRecord fills before it prints them by name, so the names
 * in the layout and in TakeRecord must agree. ReportFilter and buffers set by the caller say which
 * payment it is.
 */
#include "cards/printcreditcardreceipt.h"

#include <string>
#include <string_view>

#include "frame/cardrequest.h"
#include "frame/receiptprinter.h"
#include "frame/reportrun.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/report/report.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using report::bind;
using report::Source;

constexpr std::string_view kAgreement =
    "I agree to pay above amount according to card issuer agreement (merchant agreement if credit voucher)";

// The three address lines of a customer: the lines that are there, then the city line.
struct Address {
  Str<40> line[3];
};

Address addressOf() {
  std::string city = ARC.City.clip();
  city = city.empty() ? ARC.State.clip() : city + ", " + ARC.State.clip();
  city = CLIP(city + "  " + ARC.Zip.clip());
  Address a;
  const std::string a1 = ARC.Address.clip(), a2 = ARC.Address2.clip();
  std::string lines[3];
  int n = 0;
  if (!a1.empty()) lines[n++] = a1;
  if (!a2.empty()) lines[n++] = a2;
  lines[n] = city;
  for (int i = 0; i < 3; ++i) a.line[i] = lines[i];
  return a;
}

// Plain number text of a quantity ("3", "2.5").
std::string plainNumber(const Decimal& v) {
  // Zeros are cut only after a decimal point is found, as otherwise 10 would become "1". "2.50"
  // gives "2.5"; "3.00" first gives "3." and then "3".
  std::string t = v.toString();
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}

class CardReceipt : public ReportFrame {
 public:
  CardReceipt() : ReportFrame("PrintCreditCardReceipt", Rpt) {
    progressId = "P853$PROGRESSWINDOW";
    preview = false;
    primaryTableName = "CSAuthB";
  }

  // The paper decides the layout: letter bands or roll bands.
  void Layout(bool roll) {
    Roll = roll;
    LaidOut = true;
    Rpt.title = "Credit Card Receipt";
    Rpt.defaultFont = report::Font{"Arial", 9};
    if (roll) {
      // The sizes agree with thousandths of an inch: the roll is 3000 wide, which 100 + 2800 + 100
      // fills; on letter paper 500 + 7500 + 500 makes 8500.
      Rpt.setPaperSize(3000, 11000);
      Rpt.setMedia(report::Media::Roll);
      Rpt.setDetailArea({100, 100, 2800, 10800});
      layoutRoll();
    } else {
      Rpt.setPaper(1);
      Rpt.setDetailArea({500, 500, 7500, 10000});
      layoutLetter();
    }
  }

  bool Skip = false;  // "No Receipt": the body never runs

 private:
  bool OpenView() override { return true; }
  bool ReadNext() override {
    // There is one made-up record, for which TakeRecord fetches the real rows itself. Read makes
    // the second call report the end; with Skip set even the first call does, and no band is
    // printed.
    if (Skip || Read) {
      setError(Err::RecordNotAvailable);
      return false;
    }
    Read = true;
    return true;
  }

  // Shared by three bands, each with its own starting y. The last row ends 980 below y, and the
  // band must be tall enough for it: 300 + 980 = 1280 fits the 1400 of the billing band, 1300 +
  // 980 = 2280 the 2400 of the totals band, and 50 + 980 = 1030 the 1100 of the roll band. With
  // blankZero the picture's trailing b leaves a zero amount blank.
  void cardBlock(report::Id band, int y, bool blankZero) {
    Rpt.addString(band, "?CardKind", {0, y, 1000, 180}, "@s12", bind(CardKindText));
    Rpt.addString(band, "?CardText", {1000, y, 900, 180}, "@s10", bind(CardText));
    Rpt.addString(band, "?CSAB:Amount", {1900, y, 900, 180}, blankZero ? "@n-13.2b" : "@n-13.2", bind(CSAB.Amount))
        .align = report::HAlign::Right;
    Rpt.addLabel(band, {0, y + 200, 1000, 180}, "Reference #:");
    Rpt.addString(band, "?CSAB:RefNo", {1000, y + 200, 1800, 180}, "@s40", bind(CSAB.RefNo));
    Rpt.addLabel(band, {0, y + 400, 1000, 180}, "Auth:");
    Rpt.addString(band, "?CSAB:AuthCode", {1000, y + 400, 1800, 180}, "@s16", bind(CSAB.AuthCode));
    Rpt.addLabel(band, {0, y + 600, 1000, 180}, "Entry:");
    Rpt.addString(band, "?EntryText", {1000, y + 600, 1800, 180}, "@s6", bind(EntryText));
    Rpt.addLabel(band, {0, y + 800, 1000, 180}, "Merchant #:");
    Rpt.addString(band, "?SYS:MERCHANTNO", {1000, y + 800, 1800, 180}, "@s20", bind(SYS.MERCHANTNO));
  }

  // The layout is built before TakeRecord has read anything, so each bind ties a field to a
  // variable and not to its present value.
  void layoutLetter() {
    const report::Id h = Rpt.addDetail("?HEADER", 2400);
    Rpt.addLabel(h, {0, 0, 7000, 300}, "Credit Card Receipt").font.size = 14;
    Rpt.addString(h, "?COMPANYNAME", {0, 350, 4000, 200}, "@s40", bind(COMPANYNAME));
    Rpt.addString(h, "?CSAB:Date", {5000, 350, 2000, 200}, "@d4", bind(CSAB.Date));
    Rpt.addLabel(h, {0, 600, 1000, 200}, "Salesperson:");
    Rpt.addString(h, "?USERID", {1000, 600, 1000, 200}, "@s3", bind(USERID));
    Rpt.addString(h, "?CSAB:Time", {5000, 600, 2000, 200}, "@t3", bind(CSAB.Time));
    // The payer heads the Sold To block, the address under the name.
    Rpt.addLabel(h, {0, 900, 1000, 200}, "Sold To:");
    Rpt.addString(h, "?CustomerName", {1000, 900, 3900, 200}, "@s50", bind(CustomerName)).shorten = true;
    for (int i = 0; i < 3; ++i)
      Rpt.addString(h, "?Address" + std::to_string(i + 1), {1000, 1120 + i * 220, 3900, 200}, "@s40", bind(Addr.line[i]))
          .shorten = true;
    Rpt.addString(h, "?DocumentText", {5000, 900, 2000, 200}, "@s20", bind(DocumentText));

    const report::Id pb = Rpt.addDetail("?PROGRESSBILLING", 1400);
    Rpt.addString(pb, "?Description", {0, 0, 7000, 200}, "@s200", bind(Description));
    cardBlock(pb, 300, false);

    // Each figure's heading stands over it, ending where the figures end.
    const report::Id th = Rpt.addDetail("?TRADEHEADER", 300);
    Rpt.addLabel(th, {0, 50, 1200, 200}, "Item ID");
    Rpt.addLabel(th, {1200, 50, 3000, 200}, "Description");
    Rpt.addLabel(th, {4200, 50, 900, 200}, "Quantity").align = report::HAlign::Right;
    Rpt.addLabel(th, {5100, 50, 1000, 200}, "Unit Price").align = report::HAlign::Right;
    Rpt.addLabel(th, {6100, 50, 900, 200}, "Total").align = report::HAlign::Right;

    const report::Id dt = Rpt.addDetail("?DETAILTEXT", 220);
    Rpt.addText(dt, "?ARDB:Text", {1200, 0, 5800, 200}, bind(ARDB.Text));
    const report::Id td = Rpt.addDetail("?TRADEDETAIL", 220);
    Rpt.addString(td, "?ARDB:ItemID", {0, 0, 1200, 200}, "@s15", bind(ARDB.ItemID));
    Rpt.addString(td, "?ARDB:Description", {1200, 0, 3000, 200}, "@s150", bind(ARDB.Description));
    Rpt.addString(td, "?ARDB:Quantity", {4200, 0, 900, 200}, "@n-12.2", bind(ARDB.Quantity)).align = report::HAlign::Right;
    Rpt.addString(td, "?ARDB:UnitPrice", {5100, 0, 1000, 200}, "@n-13.2", bind(ARDB.UnitPrice)).align = report::HAlign::Right;
    Rpt.addString(td, "?ARDB:Amount", {6100, 0, 900, 200}, "@n-13.2", bind(ARDB.Amount)).align = report::HAlign::Right;

    const report::Id t = Rpt.addDetail("?TOTAL", 2400);
    totals(t, 4200, 7000, 100);
    cardBlock(t, 1300, false);

    const report::Id m = Rpt.addDetail("?DETAILMESSAGE", 400);
    Rpt.addText(m, "?NOTE:Note", {0, 100, 7000, 200}, bind(NOTE.Note));
  }

  // The invoice's totals from `x`, their figures ending where the lines' amounts end (`right`).
  void totals(report::Id band, int x, int right, int y) {
    // The two arrays go in step, and each label also forms a field name, such as "?TotalTax".
    // Figures take the last 1000 before right and labels the rest: on letter paper 7000 - 1000 -
    // 4200 = 1800, on the roll 2800 - 1000 - 800 = 1000.
    const char* labels[] = {"Subtotal", "Tax", "Freight", "Misc", "Total"};
    Source sources[] = {bind(ARIB.PreTaxAmount), bind(TotalTax), bind(ARIB.Freight), bind(ARIB.MiscCharge),
                        bind(ARIB.Amount)};
    for (int i = 0; i < 5; ++i) {
      Rpt.addLabel(band, {x, y + i * 200, right - 1000 - x, 180}, labels[i]);
      Rpt.addString(band, std::string("?Total") + labels[i], {right - 1000, y + i * 200, 1000, 180}, "@n-13.2",
                    sources[i])
          .align = report::HAlign::Right;
    }
  }

  void layoutRoll() {
    const report::Id h = Rpt.addDetail("?HEADERSTAR", 1000);
    Rpt.addString(h, "?COMPANYNAME", {0, 0, 2800, 200}, "@s40", bind(COMPANYNAME));
    Rpt.addString(h, "?CSAB:Date", {0, 220, 1400, 180}, "@d4", bind(CSAB.Date));
    Rpt.addString(h, "?CSAB:Time", {1400, 220, 1400, 180}, "@t3", bind(CSAB.Time));
    Rpt.addLabel(h, {0, 420, 1000, 180}, "Salesperson:");
    Rpt.addString(h, "?USERID", {1000, 420, 800, 180}, "@s3", bind(USERID));
    Rpt.addString(h, "?DocumentText", {0, 620, 2800, 180}, "@s20", bind(DocumentText));
    const report::Id c1 = Rpt.addDetail("?CUSTOMER1STAR", 200);
    Rpt.addLabel(c1, {0, 0, 800, 180}, "Customer:");
    Rpt.addString(c1, "?CustomerName", {800, 0, 2000, 180}, "@s50", bind(CustomerName));
    // Each address line has its own band, so that a blank one can be left out without a gap on the
    // roll. Index 0 to 2 gives "?CUSTOMER2STAR" to "?CUSTOMER4STAR", the names TakeRecord builds
    // in the same way.
    for (int i = 0; i < 3; ++i) {
      const report::Id c = Rpt.addDetail("?CUSTOMER" + std::to_string(i + 2) + "STAR", 200);
      Rpt.addString(c, "?Address" + std::to_string(i + 1), {800, 0, 2000, 180}, "@s40", bind(Addr.line[i]));
    }
    const report::Id l = Rpt.addDetail("?LINESTAR", 100);
    Rpt.addHRule(l, {0, 50}, 2800);
    const report::Id pb = Rpt.addDetail("?PROGRESSBILLINGSTAR", 400);
    Rpt.addText(pb, "?Description", {0, 0, 2800, 360}, bind(Description));
    const report::Id dt = Rpt.addDetail("?DETAILTEXTSTAR", 200);
    Rpt.addText(dt, "?ARDB:Text", {0, 0, 2800, 180}, bind(ARDB.Text));
    const report::Id d = Rpt.addDetail("?DETAILSTAR", 200);
    Rpt.addString(d, "?LineText", {0, 0, 1900, 180}, "@s60", bind(LineText));
    Rpt.addString(d, "?LineAmount", {1900, 0, 900, 180}, "@n-13.2", bind(LineAmount)).align = report::HAlign::Right;
    const report::Id dq = Rpt.addDetail("?DETAILQUANTITYSTAR", 400);
    Rpt.addString(dq, "?LineText", {0, 0, 1900, 180}, "@s60", bind(LineText));
    Rpt.addString(dq, "?LineAmount", {1900, 0, 900, 180}, "@n-13.2", bind(LineAmount)).align = report::HAlign::Right;
    Rpt.addString(dq, "?QuantityText", {200, 200, 2600, 180}, "@s30", bind(QuantityText));
    const report::Id t = Rpt.addDetail("?TOTALSTAR", 1100);
    totals(t, 800, 2800, 50);
    const report::Id cc = Rpt.addDetail("?CREDITCARDTOTALSTAR", 1100);
    cardBlock(cc, 50, true);
    const report::Id sg = Rpt.addDetail("?SIGNATURESTAR", 1000);
    Rpt.addText(sg, "?Agreement", {0, 0, 2800, 400}, Source::text(std::string(kAgreement)));
    Rpt.addLabel(sg, {0, 800, 800, 180}, "Signature");
    Rpt.addHRule(sg, {800, 950}, 2000);
    const report::Id m = Rpt.addDetail("?DETAILMESSAGESTAR", 300);
    Rpt.addText(m, "?NOTE:Note", {0, 50, 2800, 200}, bind(NOTE.Note));
  }

  // The newest card payment of the invoice or the receipt; blank when there is none.
  void fetchPayment(bool invoice, Long id) {
    CLEAR(CSAUTHB);
    if (invoice)
      CSAB.InvoiceID = id;
    else
      CSAB.ReceiptID = id;
    Long newest = 0;
    if (invoice)
      SET(CSAB.KEYINVOICEID, CSAB.KEYINVOICEID);
    else
      SET(CSAB.KEYRECEIPTID, CSAB.KEYRECEIPTID);
    // The last row of the id in key order is taken as the newest. The read stops only after going
    // past the wanted id or reaching the end, so the buffer can no longer be relied on for the
    // payment; its RecordID is kept and the row fetched again.
    while (NEXT(CSAUTHB)) {
      if ((invoice ? CSAB.InvoiceID : CSAB.ReceiptID) != id) break;
      newest = CSAB.RecordID;
    }
    // Clearing before the early return keeps another payment's amount and number off the receipt
    // when this one has none.
    CLEAR(CSAUTHB);
    if (newest == 0) return;
    CSAB.RecordID = newest;
    if (!GET(CSAUTHB, CSAB.KEYRECORDID)) CLEAR(CSAUTHB);
  }

  void TakeRecord() override {
    const bool invoice = ReportFilter == "Invoice";
    if (invoice) {
      const Long id = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
      // An invoice already in ARIB is used as it stands, and so is ARC, since the customer is read
      // only along with the invoice. A caller that has the invoice loaded must have its customer
      // loaded too.
      if (ARIB.InvoiceID != id) {
        ARIB.InvoiceID = id;
        if (!GET(ARINVB, ARIB.KEYINVOICEID)) CLEAR(ARINVB);
        ARC.CustomerID = ARIB.CustomerID;
        if (!GET(ARCUST, ARC.KEYCUSTOMERID)) CLEAR(ARCUST);
      }
      fetchPayment(true, ARIB.InvoiceID);
      DocumentText = "Invoice #: " + ARIB.InvoiceNo.clip();
    } else {
      // ARRB is not read here: the caller must have the receipt in it. Customer 0 means a receipt
      // without a customer, and ARC is cleared so that no earlier customer remains.
      if (ARRB.CustomerID != 0) {
        ARC.CustomerID = ARRB.CustomerID;
        if (!GET(ARCUST, ARC.KEYCUSTOMERID)) CLEAR(ARCUST);
      } else {
        CLEAR(ARCUST);
      }
      fetchPayment(false, ARRB.ReceiptNumber);
      DocumentText = "Receipt #: " + std::to_string(ARRB.ReceiptNumber);
    }
    SET(SYSTEMS);
    if (!NEXT(SYSTEMS)) CLEAR(SYSTEMS);

    // The entry: a swiped card leaves its track for the call and its brand on the row.
    EntryText = CARDMOD.CardSwipe.blank() ? cardEntryText(CSAB.CardType.str()) : "Swiped";
    // Deciphering takes the date and time of the same row as the number, so fetchPayment must have
    // run first. Only the masked text is bound to the report.
    CardText = CSAB.CardNumber.blank() ? std::string()
                                       : maskedCardNumber(decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.clip()));
    const std::string type = CSAB.TranType.clip();
    CardKindText = type == "Credit" ? "Credit Card:" : type == "Debit" ? "Debit Card:" : type == "PrePaid" ? "Gift Card:" : "";

    if (invoice || ARRB.CustomerID != 0) {
      CustomerName = ARC.CustomerName;
      Addr = addressOf();
    } else {
      CustomerName = ARRB.MiscSource;
      Addr = Address{};
    }
    TotalTax = Decimal(ARIB.Tax1) + Decimal(ARIB.Tax2) + Decimal(ARIB.Tax3) + Decimal(ARIB.Tax4) + Decimal(ARIB.Tax5);

    if (!LaidOut) return;  // a paper setting of neither kind prints nothing

    // Types 2 and 3 are job billings. Like receipts they print as a description instead of line by
    // line, so !invoice || billing picks the bands on both papers.
    const bool billing = invoice && (ARIB.Type == 2 || ARIB.Type == 3);
    if (!invoice) {
      // A miscellaneous receipt pays no invoice: it is named for what it is, with what it was for.
      const std::string what = ARRB.Description.clip();
      Description = !ARRB.JobID.blank() ? "Receipt for Job (" + ARRB.JobID.clip() + ") " + JCH.JobName.clip()
                    : !ARRB.MiscReceipt ? std::string("Trade Invoice Receipt")
                    : what.empty()      ? std::string("Miscellaneous Receipt")
                                        : "Miscellaneous Receipt: " + what;
    } else if (billing) {
      JCH.JobID = ARIB.JobID;
      // Without the job row the name is blanked, or the name left by another job would be printed;
      // the job id still appears.
      if (!GET(JCHEADER, JCH.KEYJOBID)) JCH.JobName = "";
      Description = std::string(ARIB.Type == 2 ? "Progress Billing for Job (" : "Retention Billing for Job (") +
                    ARIB.JobID.clip() + ") " + JCH.JobName.clip();
    }

    if (!Roll) {
      // On letter paper the card block is part of the ?PROGRESSBILLING and ?TOTAL bands, so one of
      // the two must be printed for the payment to show. The roll has a separate band for it.
      Print("?HEADER");
      if (!invoice || billing) {
        Print("?PROGRESSBILLING");
      } else {
        Print("?TRADEHEADER");
        eachLine([&] { Print(ARDB.TextFlag ? "?DETAILTEXT" : "?TRADEDETAIL"); });
        Print("?TOTAL");
      }
      if (findNote()) Print("?DETAILMESSAGE");
      return;
    }
    Print("?HEADERSTAR");
    Print("?CUSTOMER1STAR");
    for (int i = 0; i < 3; ++i)
      if (!Addr.line[i].blank()) Print("?CUSTOMER" + std::to_string(i + 2) + "STAR");
    Print("?LINESTAR");
    if (!invoice || billing) {
      Print("?PROGRESSBILLINGSTAR");
    } else {
      eachLine([&] {
        if (ARDB.TextFlag) {
          Print("?DETAILTEXTSTAR");
          return;
        }
        LineText = ARDB.ItemID.blank() ? ARDB.Description.clip() : ARDB.ItemID.clip() + " " + ARDB.Description.clip();
        LineAmount = ARDB.Amount;
        const Decimal qty = ARDB.Quantity;
        QuantityText = plainNumber(qty) + " @ " + Decimal(ARDB.UnitPrice).toString(2);
        // A quantity above 1 takes the band with a second row: 3 at 4.5 prints "3 @ 4.50" under
        // the item. A quantity of 1 takes the single row.
        Print(qty > Decimal(1) ? "?DETAILQUANTITYSTAR" : "?DETAILSTAR");
      });
      Print("?TOTALSTAR");
    }
    Print("?CREDITCARDTOTALSTAR");
    if (type == "Credit") Print("?SIGNATURESTAR");
    if (findNote()) Print("?DETAILMESSAGESTAR");
  }

  template <class Fn>
  void eachLine(Fn fn) {
    // The cleared buffer with just the invoice id set starts the read at the invoice's first line,
    // and the id check ends it at the next invoice. fn must leave ARDB.InvoiceID and the read
    // position alone.
    CLEAR(ARDETB);
    ARDB.InvoiceID = ARIB.InvoiceID;
    SET(ARDB.KEYINVOICEID, ARDB.KEYINVOICEID);
    while (NEXT(ARDETB)) {
      if (ARDB.InvoiceID != ARIB.InvoiceID) break;
      fn();
    }
  }

  bool findNote() {
    // Id 0 means that no note is set. False, here or for a note that cannot be read, leaves the
    // message band out.
    if (SYS.ReceiptNoteID == 0) return false;
    NOTE.RecordID = SYS.ReceiptNoteID;
    return GET(NOTES, NOTE.KEYRECORDID);
  }

  report::Report Rpt;
  bool Roll = false;
  bool LaidOut = false;
  bool Read = false;
  Str<50> CustomerName;
  Address Addr;
  Str<20> DocumentText;
  Str<200> Description;
  Str<12> CardKindText;
  Str<10> CardText;
  Str<6> EntryText;
  Str<60> LineText;
  Dec<15, 2> LineAmount;
  Str<30> QuantityText;
  Dec<15, 2> TotalTax;
};

// The receipt printer: the one kept, the setting, or the user's choice (with its paper).
void chooseReceiptPrinter() {
  if (!ReceiptPrinterName.blank()) return;
  const std::string setup = suiteSetupFile();
  ReceiptPrinterName = GETINI(SuiteSection, "ReceiptPrinter", "", setup);
  if (ReceiptPrinterName.blank()) {
    // The dialog's choice is read back through printerName, so it changes the current printer; the
    // one before is put back afterwards, also when the dialog is cancelled.
    const std::string before = printerName();
    if (PRINTERDIALOG("Choose a Credit Card Receipt Printer")) {
      ReceiptPrinterName = printerName();
      const int paper = MESSAGE("What size paper does this receipt printer use?", "Select Paper Size", ICON::Question,
                                "&Letter|&3\" Roll");
      PUTINI(SuiteSection, "ReceiptPrinterPaper", paper == 2 ? "Roll" : "Letter", setup);
    }
    setPrinterName(before);
  }
  // When the dialog was cancelled the name is still blank and is stored so; the next receipt then
  // asks again.
  PUTINI(SuiteSection, "ReceiptPrinter", ReceiptPrinterName.clip(), setup);
}

}  // namespace

void PrintCreditCardReceipt() {
  GLOBALREQUEST = 0;
  const std::string printerBefore = printerName();
  const Byte previewBefore = static_cast<Byte>(GLO.PRINTPREVIEW);
  const Str<1000> filterBefore = ReportFilter;
  {
    const bool wasOpen[] = {db::isOpen(CSAUTHB), db::isOpen(ARINVB), db::isOpen(ARDETB), db::isOpen(ARCUST),
                            db::isOpen(SYSTEMS), db::isOpen(NOTES),  db::isOpen(JCHEADER)};
    // The same order as wasOpen, since the loops pair the two by index; a file added here needs an
    // entry in both and a new count in both loops. Only files opened here are closed again, so the
    // caller's stay open.
    const db::File* files[] = {&CSAUTHB, &ARINVB, &ARDETB, &ARCUST, &SYSTEMS, &NOTES, &JCHEADER};
    for (int i = 0; i < 7; ++i)
      if (!wasOpen[i]) OPEN(*files[i]);

    chooseReceiptPrinter();
    const int copies = MESSAGE("How many copies of the credit card receipt?", "Receipt Printing", ICON::Question,
                               "&1 Copy|&2 Copies|&No Receipt");
    CardReceipt r;
    // Read after chooseReceiptPrinter, which may just have written it. A missing entry counts as
    // Letter, but any other text skips Layout, and then nothing is printed.
    const std::string paper = GETINI(SuiteSection, "ReceiptPrinterPaper", "Letter", suiteSetupFile());
    if (paper == "Letter" || paper == "Roll") r.Layout(paper == "Roll");
    r.Skip = copies != 1 && copies != 2;
    r.report().copies = copies == 2 ? 2 : 1;
    if (!ReceiptPrinterName.blank()) setPrinterName(ReceiptPrinterName.clip());
    GLO.PRINTPREVIEW = 0;
    ReportFilter = filterBefore;
    r.Run();
    for (int i = 6; i >= 0; --i)
      if (!wasOpen[i]) CLOSE(*files[i]);
  }
  setPrinterName(printerBefore);
  GLO.PRINTPREVIEW = previewBefore;
}

}  // namespace crv::ar
