/*
 * Prints the receipt of the sale in the CSHB buffer on letter or roll paper, and shows text
 * receipts already prepared by the caller in a preview window. Layout binds the report's controls
 * to members and global buffers; TakeRecord then walks through the sale, fills those variables and
 * prints band after band. A value must therefore be in place before the Print that shows it.
 * PrintCashRegisterReceipt lays out first, then runs the report, and puts the shared printer and
 * preview settings back at the end.
 */
#include "pos/printcashregisterreceipt.h"

#include <string>
#include <string_view>
#include <vector>

#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/receiptprinter.h"
#include "frame/reportrun.h"
#include "platform/abc/abc.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using report::bind;

constexpr std::string_view kAgreement =
    "I agree to pay above amount according to card issuer agreement (merchant agreement if credit voucher)";

// The card text of a receipt: the number masked to its last four digits (five for 15-digit
// numbers) and the expiry, when the card has one (a gift card has none).
std::string cardText(const std::string& number, const CardExpiry& e) {
  // For 15 digits, substr(10) drops the first ten: 123456789012345 becomes "Card:
  // XXXX-XXXXXX-12345". For other lengths the last four are kept. The size test is there because
  // size() - 4 would wrap around on a shorter text.
  const std::string masked = number.size() == 15 ? "Card: XXXX-XXXXXX-" + number.substr(10)
                                                 : "Card: XXXX-XXXX-XXXX-" + (number.size() >= 4 ? number.substr(number.size() - 4) : number);
  // A part counts as missing when it is blank or all zeros: "00" is missing, "10" is not. One
  // missing part is enough to leave the expiry out.
  const auto none = [](const std::string& part) { return CLIP(part).find_first_not_of('0') == std::string::npos; };
  if (none(e.month) || none(e.year)) return masked;
  return masked + "  " + e.month + "/" + e.year;
}

// The tenders of a sale as the receipt names them: the cash handed over ("Tendered"), each
// other way it was paid, and the change given back.
struct Tender {
  const char* label;
  Decimal amount;
};
std::vector<Tender> tendersOf(const CSHEADB_Rec& h) {
  const Decimal cash = h.CashTendered, change = h.Change;
  const Tender others[] = {{"Check", Decimal(h.CheckAmount)},         {"Credit Card", Decimal(h.CreditCardAmount)},
                           {"Debit Card", Decimal(h.DebitCardAmount)}, {"Gift Card", Decimal(h.GiftCardAmount)},
                           {"Other", Decimal(h.OtherTendered)}};
  std::vector<Tender> out;
  bool paidOtherwise = false;
  for (const Tender& t : others) paidOtherwise |= !t.amount.isZero();
  // "Tendered" also appears, as zero, when no payment of another kind was made, so the list is
  // never empty.
  if (!cash.isZero() || !paidOtherwise) out.push_back({"Tendered", cash});
  for (const Tender& t : others)
    if (!t.amount.isZero()) out.push_back(t);
  // Exact cash still shows a change of 0.00, while a sale paid by card with no change has no such
  // line.
  if (!cash.isZero() || !change.isZero()) out.push_back({"Change", change});
  return out;
}

// Holds the report together with the variables its controls are bound to, so the object has to
// live until the run is over. One call of TakeRecord prints a whole receipt; the lines and card
// payments are read inside it.
class RegisterReceipt : public ar::OnceReportFrame {
 public:
  RegisterReceipt() : OnceReportFrame("PrintCashRegisterReceipt", Rpt) {
    progressId = "P159$PROGRESSWINDOW";
    countedTable = &CSDETB;
    primaryTableName = "CSHeadB";
  }

  // Has to be called before Run. It records the kind of paper, which decides both the bands
  // created here and the ones TakeRecord prints.
  void Layout(bool roll) {
    Roll = roll;
    LaidOut = true;
    Rpt.title = "Cash Register Receipt";
    Rpt.defaultFont = report::Font{"Arial", 9};
    if (roll) {
      Rpt.setPaperSize(3000, 11000);
      Rpt.setMedia(report::Media::Roll);
      // Left, top, width and height: 100 + 2800 leaves a margin of 100 on the right of the 3000
      // wide paper.
      Rpt.setDetailArea({100, 100, 2800, 10800});
      layoutRoll();
    } else {
      Rpt.setPaper(1);
      Rpt.setDetailArea({500, 500, 7500, 10000});
      layoutLetter();
    }
  }

 private:
  // Adds a right-aligned figure bound to `v`. The value is read when the band prints, so `v` must
  // outlive the report and be filled by then.
  report::Control& money(report::Id band, const char* id, report::Rect at, Dec<15, 2>& v, const char* pic = "@n-15.2") {
    report::Control& c = Rpt.addString(band, id, at, pic, bind(v));
    c.align = report::HAlign::Right;
    return c;
  }

  // The sale's totals, their figures ending where the lines' amounts end (`right`), and the
  // band of one tender under them.
  void totals(report::Id band, report::Id tender, int x, int right) {
    const char* labels[] = {"Subtotal", "Tax", "Total"};
    Dec<15, 2>* values[] = {&CSHB.Subtotal, &CSHB.Tax, &CSHB.Total};
    const char* ids[] = {"?CSHB:Subtotal", "?CSHB:Tax", "?CSHB:Total"};
    for (int i = 0; i < 3; ++i) {
      // The three rows start at 50, 250 and 450, and the last ends at 630, inside the 650 high
      // band. On letter paper the labels run from 5000 to 6500 and the figures from there to 7500.
      Rpt.addLabel(band, {x, 50 + i * 200, right - 1000 - x, 180}, labels[i]);
      money(band, ids[i], {right - 1000, 50 + i * 200, 1000, 180}, *values[i]);
    }
    // The tender has a band of its own because a sale can have several; the band is printed once
    // for each.
    Rpt.addString(tender, "?TenderLabel", {x, 0, right - 1000 - x, 180}, "@s20", bind(TenderLabel));
    money(tender, "?TenderAmount", {right - 1000, 0, 1000, 180}, TenderAmount);
  }
  // Prints the same band once per tender, changing the bound label and amount in between. It
  // belongs right after the totals band, whose columns it continues.
  void printTenders(std::string_view band) {
    for (const Tender& t : tendersOf(CSHB)) {
      TenderLabel = t.label;
      TenderAmount = t.amount;
      Print(band);
    }
  }

  // The rows are 200 apart. With `y` at 50 the last one starts at 1050 and ends at 1230, which
  // fits the 1300 high band both layouts give it.
  void cardBlock(report::Id band, int y) {
    Rpt.addString(band, "?CardText", {0, y, 2800, 180}, "@s40", bind(CardText));
    Rpt.addString(band, "?AmountLabel", {0, y + 200, 1900, 180}, "@s30", bind(AmountLabel));
    // The b at the end of the picture leaves a zero amount blank.
    money(band, "?CSAB:Amount", {1900, y + 200, 900, 180}, Amount, "@n-15.2b");
    Rpt.addLabel(band, {0, y + 400, 1000, 180}, "Reference #:");
    Rpt.addString(band, "?CSAB:RefNo", {1000, y + 400, 1800, 180}, "@s40", bind(RefNo));
    Rpt.addLabel(band, {0, y + 600, 1000, 180}, "Auth:");
    Rpt.addString(band, "?CSAB:AuthCode", {1000, y + 600, 1800, 180}, "@s16", bind(AuthCode));
    Rpt.addLabel(band, {0, y + 800, 1000, 180}, "Entry:");
    Rpt.addString(band, "?EntryText", {1000, y + 800, 1800, 180}, "@s6", bind(EntryText));
    Rpt.addLabel(band, {0, y + 1000, 1000, 180}, "Merchant #:");
    // Bound to the SYS buffer itself, which TakeRecord fills before the first band is printed.
    Rpt.addString(band, "?SYS:MERCHANTNO", {1000, y + 1000, 1800, 180}, "@s20", bind(SYS.MERCHANTNO));
  }

  // The agreement wraps within the block's width; the signature line runs level under it.
  void signature(int x) {
    // Both layouts create this band under the same name, so cardBlocks can print it without
    // knowing the paper.
    const report::Id sg = Rpt.addDetail("?SIGNATURESTAR", 1000);
    Rpt.addText(sg, "?Agreement", {x, 0, 2800, 540}, report::Source::text(std::string(kAgreement)), false);
    Rpt.addLabel(sg, {x, 700, 800, 180}, "Signature");
    Rpt.addHRule(sg, {x + 800, 850}, 2000);
  }

  // Creates the letter bands. Apart from the shared signature, their names lack the STAR ending of
  // the roll bands, and TakeRecord prints them by these names, so the two must agree.
  void layoutLetter() {
    const report::Id h = Rpt.addDetail("?HEADER", 1800);
    Rpt.addString(h, "?COMPANYNAME", {0, 0, 4000, 250}, "@s40", bind(COMPANYNAME)).font.size = 12;
    Rpt.addString(h, "?CSHB:Date", {5000, 0, 2000, 200}, "@d4", bind(CSHB.Date));
    Rpt.addLabel(h, {0, 300, 1000, 200}, "Salesperson:");
    Rpt.addString(h, "?CSHB:SoldBy", {1000, 300, 800, 200}, "@s3", bind(CSHB.SoldBy));
    Rpt.addLabel(h, {5000, 300, 800, 200}, "Sale #:");
    Rpt.addString(h, "?CSHB:InvoiceNo", {5800, 300, 1700, 200}, "@s30", bind(CSHB.InvoiceNo));
    Rpt.addString(h, "?CSHB:Time", {5000, 550, 2000, 200}, "@t7", bind(CSHB.Time));
    Rpt.addLabel(h, {0, 550, 1000, 200}, "Sold To:");
    Str<40>* lines[] = {&CSHB.BillToLine1, &CSHB.BillToLine2, &CSHB.BillToLine3, &CSHB.BillToLine4};
    // The address lines start at 550, 750, 950 and 1150, so the last ends at 1340, clear of the
    // headings at 1550.
    for (int i = 0; i < 4; ++i)
      Rpt.addString(h, "?CSHB:BillToLine" + std::to_string(i + 1), {1000, 550 + i * 200, 3500, 190}, "@s40", bind(*lines[i]));
    // Each figure's heading stands over it, ending where the figures end.
    const char* heads[] = {"Description", "Quantity", "Unit Price", "Discount", "Total"};
    // Positions and widths repeat those of the controls in the ?DETAIL band below; if a column is
    // moved, both have to change.
    const report::Rect columns[] = {{0, 1550, 3500, 200}, {3600, 1550, 900, 200}, {4600, 1550, 900, 200},
                                    {5600, 1550, 900, 200}, {6500, 1550, 1000, 200}};
    for (int i = 0; i < 5; ++i) Rpt.addLabel(h, columns[i], heads[i]).align = i ? report::HAlign::Right : report::HAlign::Left;
    const report::Id d = Rpt.addDetail("?DETAIL", 220);
    // In spite of the CSDB ids, the line controls are bound to the member Line, which eachLine
    // fills, and not to the global buffer.
    Rpt.addString(d, "?CSDB:Description", {0, 0, 3500, 200}, "@s50", bind(Line.Description));
    // The row keeps quantity and unit price as doubles, so the controls show the two-place members
    // that eachLine derives from them.
    Rpt.addString(d, "?CSDB:Quantity", {3600, 0, 900, 200}, "@n10.2", bind(Quantity)).align = report::HAlign::Right;
    Rpt.addString(d, "?CSDB:UnitPrice", {4600, 0, 900, 200}, "@n10.2", bind(UnitPrice)).align = report::HAlign::Right;
    money(d, "?CSDB:Discount", {5600, 0, 900, 200}, Line.Discount, "@n-13.2");
    money(d, "?CSDB:Amount", {6500, 0, 1000, 200}, Line.Amount);
    const report::Id dt = Rpt.addDetail("?DETAILTEXT", 220);
    Rpt.addString(dt, "?CSDB:Text", {200, 0, 7000, 200}, "@s255", bind(Line.Text));
    const report::Id t = Rpt.addDetail("?TOTAL", 650);
    totals(t, Rpt.addDetail("?TENDER", 200), 5000, 7500);
    const report::Id m = Rpt.addDetail("?DETAILMESSAGE", 400);
    Rpt.addString(m, "?NOTE:Note", {0, 0, 7500, 380}, "@s255", bind(NOTE.Note));
    const report::Id cc = Rpt.addDetail("?CREDITCARDTOTAL", 1300);
    cardBlock(cc, 50);
    signature(0);
  }

  // Creates the bands for the 2800 wide roll. Everything that may be absent has a band of its own,
  // so that nothing is fed for it when it isn't printed.
  void layoutRoll() {
    const report::Id h = Rpt.addDetail("?HEADERSTAR", 1000);
    Rpt.addString(h, "?COMPANYNAME", {0, 0, 2800, 220}, "@s40", bind(COMPANYNAME)).font.bold = true;
    Rpt.addString(h, "?CSHB:Date", {0, 250, 1200, 180}, "@d4", bind(CSHB.Date));
    Rpt.addString(h, "?CSHB:Time", {1600, 250, 1200, 180}, "@t7", bind(CSHB.Time));
    Rpt.addLabel(h, {0, 450, 1000, 180}, "Salesperson:");
    Rpt.addString(h, "?CSHB:SoldBy", {1000, 450, 800, 180}, "@s3", bind(CSHB.SoldBy));
    Rpt.addLabel(h, {0, 650, 800, 180}, "Sale #:");
    Rpt.addString(h, "?CSHB:InvoiceNo", {800, 650, 2000, 180}, "@s30", bind(CSHB.InvoiceNo));
    Str<40>* lines[] = {&CSHB.BillToLine1, &CSHB.BillToLine2, &CSHB.BillToLine3, &CSHB.BillToLine4};
    for (int i = 0; i < 4; ++i) {
      // One band for each address line lets TakeRecord skip the blank ones. The "Sold To:" label
      // belongs to the first band, and the other lines are indented to match.
      const report::Id c = Rpt.addDetail("?CUSTOMER" + std::to_string(i + 1) + "STAR", 200);
      if (i == 0) Rpt.addLabel(c, {0, 0, 800, 180}, "Sold To:");
      Rpt.addString(c, "?CSHB:BillToLine" + std::to_string(i + 1), {800, 0, 2000, 180}, "@s40", bind(*lines[i]));
    }
    const report::Id l = Rpt.addDetail("?LINESTAR", 100);
    Rpt.addHRule(l, {0, 50}, 2800);
    const report::Id d = Rpt.addDetail("?DETAILSTAR", 200);
    Rpt.addString(d, "?LineText", {0, 0, 1900, 180}, "@s60", bind(LineText));
    money(d, "?CSDB:Amount", {1900, 0, 900, 180}, Line.Amount);
    // The two-row form of a line: text and amount on top, and quantity times price beneath, hence
    // 400 high instead of 200.
    const report::Id dq = Rpt.addDetail("?DETAILQUANTITYSTAR", 400);
    Rpt.addString(dq, "?LineText", {0, 0, 1900, 180}, "@s60", bind(LineText));
    money(dq, "?CSDB:Amount", {1900, 0, 900, 180}, Line.Amount);
    Rpt.addString(dq, "?QuantityText", {200, 200, 2600, 180}, "@s30", bind(QuantityText));
    const report::Id dt = Rpt.addDetail("?DETAILTEXTSTAR", 200);
    Rpt.addString(dt, "?CSDB:Text", {0, 0, 2800, 180}, "@s255", bind(Line.Text));
    const report::Id t = Rpt.addDetail("?TOTALSTAR", 650);
    totals(t, Rpt.addDetail("?TENDERSTAR", 200), 800, 2800);
    const report::Id cc = Rpt.addDetail("?CREDITCARDTOTALSTAR", 1300);
    cardBlock(cc, 50);
    signature(0);
    const report::Id m = Rpt.addDetail("?DETAILMESSAGESTAR", 300);
    Rpt.addString(m, "?NOTE:Note", {0, 0, 2800, 280}, "@s255", bind(NOTE.Note));
  }

  template <class F>
  void eachLine(F f) {
    // The sale's lines are all collected before the first is printed, so printing does not run in
    // the middle of a table scan.
    const Long id = CSHB.RecordID;
    std::vector<CSDETB_Rec> lines;
    db::collect(lines, &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; },
                [id](const CSDETB_Rec& d) { return d.HeaderID == id; });
    for (const CSDETB_Rec& d : lines) {
      // The callback takes no arguments; it reads Line, Quantity and UnitPrice, so all three are
      // set before each call.
      Line = d;
      Quantity = Decimal::fromDouble(d.Quantity, 2);
      UnitPrice = Decimal::fromDouble(d.UnitPrice, 2);
      f();
    }
  }

  // One block per card payment of the sale; credit cards also get the signature line.
  void cardBlocks(std::string_view band) {
    const Long id = CSHB.RecordID;
    std::vector<CSAUTHB_Rec> rows;
    db::collect(rows, &CSAUTHB_Rec::KEYHEADERID, [id](CSAUTHB_Rec& k) { k.HeaderID = id; },
                [id](const CSAUTHB_Rec& a) { return a.HeaderID == id; });
    for (const CSAUTHB_Rec& a : rows) {
      const std::string type = a.TranType.clip();
      // A row whose type is none of the three gets an empty label and is skipped just below.
      AmountLabel = type == "Credit" ? "Amount Paid by Credit Card:" : type == "Debit" ? "Amount Paid by Debit Card:"
                                     : type == "PrePaid" ? "Amount Paid by Gift Card:" : "";
      if (AmountLabel.blank()) continue;
      // The row's own date and time go into deciphering both number and expiry, so they have to be
      // passed exactly as stored.
      std::string number = decipherCardNumber(a.Date, a.Time, a.CardNumber.str());
      CardText = cardText(CLIP(number), decipherCardExpiry(a.Date, a.Time, a.ExpDate.str()));
      // Only the masked text is needed from here on, so the deciphered number is wiped before
      // anything is printed.
      wipeCardText(number);
      EntryText = cardEntryText(a.CardType.str());
      Amount = Decimal(a.Amount);
      RefNo = a.RefNo;
      AuthCode = a.AuthCode;
      Print(band);
      // The signature follows its own card block, so a sale on two credit cards gets two signature
      // lines.
      if (type == "Credit") Print("?SIGNATURESTAR");
    }
  }

  // Leaves the note in the NOTE buffer, which the message band is bound to. An id of 0 means that
  // no message is set. SYS must have been read before.
  bool findMessage() {
    if (SYS.ReceiptNoteID == 0) return false;
    return bool(db::find(NOTE, &NOTES_Rec::KEYRECORDID, [](NOTES_Rec& k) { k.RecordID = SYS.ReceiptNoteID; }));
  }

  void TakeRecord() override {
    if (!LaidOut) return;  // a paper of neither kind prints nothing
    // Takes the first SYSTEMS row there is: nothing is set in the key and every row is accepted.
    // The merchant number and the message's id come from it.
    db::first(SYS, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    if (!Roll) {
      Print("?HEADER");
      eachLine([&] {
        // True when the text starts with "Serial", like the "Serial #: " text made when serial
        // numbers are tagged.
        const bool serials = Line.Text.clip().rfind("Serial", 0) == 0;
        // A pure text line prints its text alone, an item prints its figures, and an item with
        // serial numbers prints both, figures first.
        if (!Line.TextFlag) Print("?DETAIL");
        if (Line.TextFlag || serials) Print("?DETAILTEXT");
      });
      Print("?TOTAL");
      printTenders("?TENDER");
      if (findMessage()) Print("?DETAILMESSAGE");
      cardBlocks("?CREDITCARDTOTAL");
      return;
    }
    Print("?HEADERSTAR");
    // A sale billed to "Cash Sale" has no customer to name, so the roll leaves the address out
    // altogether.
    if (CSHB.BillToLine1.clip() != "Cash Sale") {
      Str<40>* lines[] = {&CSHB.BillToLine1, &CSHB.BillToLine2, &CSHB.BillToLine3, &CSHB.BillToLine4};
      for (int i = 0; i < 4; ++i)
        if (!lines[i]->blank()) Print("?CUSTOMER" + std::to_string(i + 1) + "STAR");
    }
    Print("?LINESTAR");
    eachLine([&] {
      if (Line.TextFlag) {
        Print("?DETAILTEXTSTAR");
        return;
      }
      // The UPC goes in front of the description when there is one: UPC 12345 gives "12345
      // Widget", and a UPC of zero gives "Widget".
      LineText = Decimal(Line.UPC).isZero() ? Line.Description.clip() : Decimal(Line.UPC).toString() + " " + Line.Description.clip();
      // A quantity of one or less, negative ones included, takes the one-row band without quantity
      // and price.
      if (Line.Quantity <= 1) {
        Print("?DETAILSTAR");
      } else {
        // FORMAT pads the price to the width of the picture, LEFT moves the padding to the end and
        // CLIP cuts it off, so 4.5 is shown as "4.50" right after the "@".
        QuantityText = plainNumber(Decimal::fromDouble(Line.Quantity, 4)) + " @ " +
                       CLIP(LEFT(FORMAT(Decimal(UnitPrice).toString(), "@n-15.2")));
        Print("?DETAILQUANTITYSTAR");
      }
      if (Line.Text.clip().rfind("Serial", 0) == 0) Print("?DETAILTEXTSTAR");
    });
    Print("?TOTALSTAR");
    printTenders("?TENDERSTAR");
    // On the roll a rule separates the tenders from the card blocks, and the message closes the
    // receipt; on letter paper the message comes before the cards.
    Print("?LINESTAR");
    cardBlocks("?CREDITCARDTOTALSTAR");
    if (findMessage()) Print("?DETAILMESSAGESTAR");
  }

  report::Report Rpt;
  // LaidOut stays false until Layout has run, and TakeRecord checks it before printing.
  bool Roll = false, LaidOut = false;
  // The variables from here on are overwritten for each line, tender or card; a band shows
  // whatever they hold when it is printed.
  CSDETB_Rec Line{};
  Dec<15, 2> Quantity, UnitPrice, Amount;
  Str<60> LineText;
  Str<30> QuantityText, AmountLabel;
  Str<20> TenderLabel;
  Dec<15, 2> TenderAmount;
  Str<40> CardText;
  Str<6> EntryText;
  Str<40> RefNo;
  Str<16> AuthCode;
};

// The receipt printer: the one kept, the setting, or the user's choice.
void chooseReceiptPrinter() {
  // The name is kept between receipts, so the setting is read and the user asked only while it is
  // blank.
  if (!ar::ReceiptPrinterName.blank()) return;
  const std::string setup = suiteSetupFile();
  ar::ReceiptPrinterName = GETINI(SuiteSection, "ReceiptPrinter", "", setup);
  if (ar::ReceiptPrinterName.blank()) {
    // The dialog works by changing the current printer, so the old one is noted and set again once
    // the choice has been read.
    const std::string before = printerName();
    if (PRINTERDIALOG("Choose a Credit Card Receipt Printer")) ar::ReceiptPrinterName = printerName();
    setPrinterName(before);
  }
  // After a cancelled dialog the name saved is blank, and the question comes up again with the
  // next receipt.
  PUTINI(SuiteSection, "ReceiptPrinter", ar::ReceiptPrinterName.clip(), setup);
}

}  // namespace

void PrintCashRegisterReceipt() {
  GLOBALREQUEST = 0;
  // The printer and the two preview settings are shared with the rest of the program; they are
  // noted here and put back after the run.
  const std::string printerBefore = printerName();
  const Byte previewBefore = static_cast<Byte>(GLO.PRINTPREVIEW);
  const Byte zoomBefore = static_cast<Byte>(GLO.PREVIEWZOOM);
  {
    // Only the tables found closed are opened here and closed again afterwards, so a caller keeps
    // its own open. The two arrays must list the tables in the same order.
    const bool wasOpen[] = {db::isOpen(CSAUTHB), db::isOpen(CSDETB), db::isOpen(SYSTEMS), db::isOpen(NOTES)};
    const db::File* files[] = {&CSAUTHB, &CSDETB, &SYSTEMS, &NOTES};
    for (int i = 0; i < 4; ++i)
      if (!wasOpen[i]) OPEN(*files[i]);
    chooseReceiptPrinter();
    RegisterReceipt r;
    // With no setting stored, the paper is "Letter". Any other text than the two names skips
    // Layout, and the run then prints no band.
    const std::string paper = GETINI(SuiteSection, "ReceiptPrinterPaper", "Letter", suiteSetupFile());
    if (paper == "Letter" || paper == "Roll") r.Layout(paper == "Roll");
    // A copy count below 1 is raised to 1.
    r.report().copies = ReceiptCopies < 1 ? 1 : ReceiptCopies;
    // If no printer was chosen, the current one is used.
    if (!ar::ReceiptPrinterName.blank()) setPrinterName(ar::ReceiptPrinterName.clip());
    GLO.PRINTPREVIEW = ReceiptPreview ? 1 : 0;
    // The receipt is previewed whole across: at a fixed zoom its right edge fell outside the
    // preview.
    GLO.PREVIEWZOOM = 1;
    r.Run();
    // Closed in the reverse order of opening.
    for (int i = 3; i >= 0; --i)
      if (!wasOpen[i]) CLOSE(*files[i]);
  }
  setPrinterName(printerBefore);
  GLO.PRINTPREVIEW = previewBefore;
  GLO.PREVIEWZOOM = zoomBefore;
}

// Shows receipt text that must already be in ReceiptLines20 or ReceiptLines40, with
// ReceiptLineWidth telling which. Nothing is read from the tables here.
void DisplayReceipt() {
  struct ReceiptWindow {
    // The window and both lists come before ThisWindow, which takes the window in its constructor.
    Window QuickWindow{"P171$WINDOW", "Receipt Preview"};
    ar::QueueList<ReceiptLine20> Narrow{ReceiptLines20, {ar::Column(&ReceiptLine20::Text, "", 120)}};
    ar::QueueList<ReceiptLine40> Wide{ReceiptLines40, {ar::Column(&ReceiptLine40::Text, "", 240)}};
    struct ThisWindowClass : ar::ProcedureWindow {
      ReceiptWindow& p;
      explicit ThisWindowClass(ReceiptWindow& w) : ProcedureWindow(w.QuickWindow, "DisplayReceipt"), p(w) {
        onAccepted("?Close", [] { POST(EVENT::CloseWindow); });
      }
      void Opened() override {
        // Only the text "40" selects the wide list; any other width shows the narrow one.
        const bool wide = ReceiptLineWidth.clip() == "40";
        p.QuickWindow["?List40"].hide(!wide);
        p.QuickWindow["?List20"].hide(wide);
      }
      void SetAlerts() override {
        ProcedureWindow::SetAlerts();
        p.QuickWindow.alert(KEY::F10);
      }
      abc::Level TakeEvent() override {
        const EventInfo& ev = p.QuickWindow.event();
        // F10 does the same as the Close button.
        if (ev.event == EVENT::AlertKey && ev.key == KEY::F10) {
          POST(EVENT::CloseWindow);
          return abc::Level::Notify;
        }
        return ProcedureWindow::TakeEvent();
      }
    } ThisWindow{*this};
    ReceiptWindow() {
      Window& w = QuickWindow;
      w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 220).icon("pos.ico");
      // Both lists start at the same corner and are created hidden; Opened then reveals one of
      // them. The fixed-width font keeps columns made with spaces in line.
      w.list("?List20").at(4, 4, 130, 190).from(Narrow.source()).columns(Narrow.formats()).font("Lucida Console").hide();
      w.list("?List40").at(4, 4, 250, 190).from(Wide.source()).columns(Wide.formats()).font("Lucida Console").hide();
      w.button("?Close", "Close").at(200, 200, 54, 14);
    }
  } w;
  GLOBALRESPONSE = w.ThisWindow.Run();
}

}  // namespace crv::pos
