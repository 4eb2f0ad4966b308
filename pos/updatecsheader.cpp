/*
 * Runs the register window for one sale. The sale's row is stored as the window opens, and its
 * lines are rows under it: scanned codes, the line form and gift-card work add rows, and loadLines
 * then reads them back into the list and totals the sale. Suspend, Total and the drawer entries
 * complete the window, which saves the header together with any stock commitment in one
 * transaction; closing an uncompleted sale gives it up. Called procedures answer through shared
 * buffers and globals, so the order of resetting, calling and reading matters.
 */
#include "pos/updatecsheader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/cardrequest.h"
#include "frame/customernames.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/abc/unsaved.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/ui/ui.h"
#include "platform/ui/unattended.h"
#include "pos/cardwork.h"
#include "pos/drawerwork.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::CARDMOD;
using ar::CaseChoices;
using ar::DateButtons;
using ar::ProcedureWindow;
using ar::QueueList;

// Stands for no match. customerFromEntry returns it and the look-up button sets it, so that the
// fetch in validateCustomer fails and the customer list opens. This holds as long as no customer
// has this number.
constexpr Long kNoCustomer = 65532;

// Where the highlighted line's item picture shows (dialog units).
struct PictureArea {
  int x, y, w, h;
};
constexpr PictureArea kPicture{464, 12, 92, 184};

// One row of the list. DetailID leads back to the stored line and ItemID serves the picture
// look-up; neither is shown as a column. The figures are rounded for show, so changes go through
// the stored row and not through this one.
struct LineRow {
  Long DetailID = 0;
  Dec<30, 0> UPC;
  Str<70> Description;
  Dec<15, 2> Quantity, UnitPrice, Amount;
  Str<15> ItemID;
};

std::string digitsOf(const std::string& s) {
  std::string d;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

// The customer a cashier typed: a phone number, a customer number or the start of a name;
// kNoCustomer when nothing matches (the customer list then opens).
Long customerFromEntry(const std::string& entry) {
  const std::string e = CLIP(LEFT(entry));
  if (e.empty()) return 0;
  // The first ten characters decide: digits and blanks make a number, so "555 123 4567" is read as
  // a phone, while "12 Oaks" goes on as a name.
  const std::string head = e.substr(0, 10);
  const bool numeric = head.find_first_not_of("0123456789 ") == std::string::npos;
  if (numeric) {
    const std::string d = digitsOf(e);
    std::string phone;
    // Seven or ten digits are put in the form the customer's phone is compared in: 5551234 becomes
    // 555-1234 and 5551234567 becomes (555) 123-4567. Any other count is taken as a customer
    // number, so 00042 gives 42.
    if (d.size() == 7) phone = d.substr(0, 3) + "-" + d.substr(3);
    if (d.size() == 10) phone = "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
    if (phone.empty()) return std::atol(d.c_str());
    Long found = kNoCustomer;
    // Phones are not looked up by key: customers are read in number order until one matches, so
    // the first of several with the same phone wins.
    db::forEach(
        &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec&) {}, [&](const ARCUST_Rec&) { return found == kNoCustomer; },
        [&](const ARCUST_Rec& c) {
          // For (555) 123-4567 the eight characters from position 6 are 123-4567, so a seven-digit
          // entry matches whatever the area code. The length test keeps substr inside the string.
          const std::string p = c.Phone.clip();
          if (p == phone || (d.size() == 7 && p.size() >= 14 && p.substr(6, 8) == phone)) found = c.CustomerID;
        });
    return found;
  }
  const std::string wanted = UPPER(e);
  ARCUST_Rec c;
  // The key starts the read at the typed text and the test compares in capitals, so "smi" can find
  // "Smith"; of several matching names the first one read is taken.
  const db::Read r = db::first(
      c, &ARCUST_Rec::KEYCUSTOMERNAME, [&](ARCUST_Rec& k) { k.CustomerName = e; },
      [&](const ARCUST_Rec& x) { return UPPER(x.CustomerName.clip()).rfind(wanted, 0) == 0; });
  return r ? c.CustomerID : kNoCustomer;
}

// The window, its list and its handlers. Members are built in declaration order: ThisWindow comes
// last and refers to the ones before it, and layout runs after that. The handlers are therefore
// tied to control names before the controls exist, and the OK and Cancel numbers are first looked
// up in SetUp.
class SaleWindow {
 public:
  SaleWindow() { layout(); }
  void operator()() { GLOBALREQUEST = GLOBALREQUEST ? GLOBALREQUEST : InsertRecord, GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void layout() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 560, 300).icon("pos.ico");
    w.group("?CustomerGroup", "Customer Information").at(4, 2, 220, 92);
    Control& type = w.option("?CUSTOMERTYPE", "", CustomerType).at(8, 10, 210, 12);
    w.within(type, [&] {
      w.radio("?CUSTOMERTYPE:Cash", "Cash &Sale", 0).at(10, 12);
      w.radio("?CUSTOMERTYPE:Existing", "&Existing Customer", 1).at(80, 12);
    });
    w.entry("?ENTEREDCUSTOMER", EnteredCustomer, "@s20").at(10, 26, 120, 10);
    w.entry("?CSHB:CUSTOMERID", CSHB.CustomerID, "@n_6").at(136, 26, 40, 10).hide();
    w.button("?CALLLOOKUP", "...").at(180, 26, 12, 10);
    for (int i = 0; i < 4; ++i) {
      Str<40>* lines[] = {&CSHB.BillToLine1, &CSHB.BillToLine2, &CSHB.BillToLine3, &CSHB.BillToLine4};
      w.entry("?CSHB:BILLTOLINE" + std::to_string(i + 1), *lines[i], "@s40").at(10, 40 + i * 12, 200, 10);
    }
    w.group("?SaleGroup", "Sale Information").at(228, 2, 228, 92);
    w.prompt("?CSHB:INVOICENO:Prompt", "Invoice #").at(234, 12);
    w.entry("?CSHB:INVOICENO", CSHB.InvoiceNo, "@s30").at(300, 12, 100, 10).readOnly();
    w.prompt("?CSHB:DATE:Prompt", "Date").at(234, 26);
    w.spin("?CSHB:DATE", CSHB.Date, "@d1", 0, 99999999).at(300, 26, 60, 10);
    w.button("?CALENDAR", "...").at(362, 26, 12, 10).tip("Select a Date");
    w.prompt("?ENTEREDCODE:Prompt", "Product Code (Scan or Enter)").at(234, 44);
    w.entry("?ENTEREDCODE", EnteredCode, "@s30").at(234, 56, 160, 12);
    w.button("?LOOKUPENTEREDCODE", "...").at(398, 56, 12, 12);
    w.list("?LIST").at(4, 98, 452, 100).imm().from(Lines.source()).columns(Lines.formats());
    w.group("?ImageGroup", "Image").at(kPicture.x - 4, 2, kPicture.w + 8, kPicture.h + 14);
    w.image("?IMAGE1").at(kPicture.x, kPicture.y, kPicture.w, kPicture.h).hide();
    w.button("?INSERT", "&Insert").at(300, 200, 50, 12);
    w.button("?CHANGE", "&Change").at(352, 200, 50, 12);
    w.button("?DELETE", "&Delete").at(404, 200, 50, 12);
    w.within(w.sheet("?SHEET").at(4, 214, 300, 50), [&] {
      w.within(w.tab("?TAB:SALE", "Sale Menu"), [&] {
        // Buttons stand 58 units apart, at x = 8, 66, 124, 182 and 240. Their order is repeated in
        // takeFunctionKey, where F3 presses the leftmost, so both must change together.
        const char* ids[] = {"?SUSPEND", "?RECALL", "?VOID", "?TOTAL", "?EXIT"};
        const char* texts[] = {"Suspend", "Recall", "Void", "Total", "Exit"};
        for (int i = 0; i < 5; ++i) w.button(ids[i], texts[i]).at(8 + i * 58, 232, 54, 24);
        w["?EXIT"].tip("Cancel operation");
      });
      w.within(w.tab("?TAB:DRAWER", "Drawer Menu"), [&] {
        const char* ids[] = {"?PAYOUT", "?PAYIN", "?VIEWDRAWER", "?PRINTDRAWER", "?OPENDRAWER"};
        const char* texts[] = {"Pay Out", "Pay In", "View", "Print", "Open"};
        for (int i = 0; i < 5; ++i) w.button(ids[i], texts[i]).at(8 + i * 58, 232, 54, 24);
      });
      w.within(w.tab("?TAB:GIFT", "Gift Card Menu"), [&] {
        w.button("?GIFTCARDISSUE", "Issue").at(8, 232, 54, 24).tip("Activate a Gift Card and issue a starting balance.");
        w.button("?GIFTCARDRELOAD", "Reload").at(66, 232, 54, 24).tip("Increase the Balance to an active Gift Card.");
        w.button("?GIFTCARDBALANCE", "Balance").at(124, 232, 54, 24).tip("Check the current Gift Card balance.");
        w.button("?GIFTCARDREFUND", "Refund").at(182, 232, 54, 24).tip("Reverse an Issue or Reload for a cash refund.");
      });
    });
    const char* totalIds[] = {"?CSHB:SUBTOTAL", "?CSHB:TAX", "?CSHB:TOTAL"};
    const char* totalTexts[] = {"Subtotal", "Tax", "Amount Due"};
    Dec<15, 2>* totals[] = {&CSHB.Subtotal, &CSHB.Tax, &CSHB.Total};
    for (int i = 0; i < 3; ++i) {
      w.prompt(std::string(totalIds[i]) + ":Prompt", totalTexts[i]).at(320, 216 + i * 14);
      w.entry(totalIds[i], *totals[i], "@n-15.2").at(380, 216 + i * 14, 74, 12).readOnly().right();
    }
    w.button("?HELP", "Help").at(310, 270, 45, 14);
    w.button("?CANCEL", "Cancel").at(360, 270, 45, 14);
    // Hidden because the sale is completed by Suspend, Total or a drawer entry through
    // PostCompleted; the control still has to exist, as SetUp makes it the window's OKControl.
    w.button("?OK", "OK").at(410, 270, 45, 14).hide();
  }

  // ---- the lines -----------------------------------------------------------------------------
  void loadLines(Long highlight = 0) {
    // The list is rebuilt from the stored rows rather than patched, so after an add, change or
    // delete a call here is enough to bring the list, the totals and the picture into line.
    FREE(Rows);
    const Long id = CSHB.RecordID;
    int at = 0;
    db::forEach(
        &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; }, [id](const CSDETB_Rec& d) { return d.HeaderID == id; },
        [&](const CSDETB_Rec& d) {
          LineRow& r = Rows.buffer();
          r = LineRow{};
          r.DetailID = d.DetailID;
          r.UPC = Decimal(d.UPC);
          r.Description = d.TextFlag ? d.Text.str().substr(0, 70) : d.Description.clip();
          r.Quantity = Decimal::fromDouble(d.Quantity, 2);
          r.UnitPrice = Decimal::fromDouble(d.UnitPrice, 2);
          r.Amount = Decimal(d.Amount);
          r.ItemID = d.ItemID;
          Rows.ADD();
          if (d.DetailID == highlight) at = RECORDS(Rows);
        });
    totalSale(CSHB);
    Window& w = QuickWindow;
    // A wanted line gets the highlight; if it is not among the rows the last row does, and with no
    // wish (0) the first. An empty list skips this step.
    if (RECORDS(Rows)) w["?LIST"].setSelected(at ? at : (highlight ? RECORDS(Rows) : 1));
    showItemPicture();
    DISPLAY();
  }

  // The highlighted line's item picture (the item's attachment, from the store only), fitted
  // into the picture area with its proportions kept; hidden when the item has none.
  void showItemPicture() {
    Control& box = QuickWindow["?IMAGE1"];
    // Hidden before the checks, so that every early return leaves no picture of the line
    // highlighted before.
    box.hide();
    const int row = CHOICE("?LIST");
    if (row < 1 || row > RECORDS(Rows)) return;
    Rows.GET(row);
    const std::string item = Rows.buffer().ItemID.clip();
    if (item.empty() || isGiftLine(item)) return;
    IMAGES_Rec img;
    const db::Read r = db::first(
        img, &IMAGES_Rec::KEYTYPESTRINGID,
        [&](IMAGES_Rec& k) {
          k.Type = "Item";
          k.StringID = item;
        },
        [&](const IMAGES_Rec& i) { return UPPER(i.Type.clip()) == "ITEM" && UPPER(i.StringID.clip()) == UPPER(item); });
    if (!r) return;
    const std::string file = storedAttachmentFile(img.RecordID);
    if (file.empty()) return;
    int width = kPicture.w, height = kPicture.h;
    if (const auto size = report::pictureSize(file); size && size->w > 0 && size->h > 0) {
      // The smaller ratio makes both sides fit. A picture of 368 by 184 gives 0.25 and 1, so it is
      // drawn 92 by 46 and centred with its top at 81. Small pictures are enlarged the same way,
      // and a side that would be cut to 0 is held at 1.
      const double scale = std::min(static_cast<double>(kPicture.w) / size->w, static_cast<double>(kPicture.h) / size->h);
      width = std::max(1, static_cast<int>(size->w * scale));
      height = std::max(1, static_cast<int>(size->h * scale));
    }
    box.text(file).at(kPicture.x + (kPicture.w - width) / 2, kPicture.y + (kPicture.h - height) / 2, width, height);
    box.unhide();
  }
  bool hasLines() const { return RECORDS(Rows) > 0; }
  // The highlighted line into the CSDETB buffer; false when there is none.
  bool highlightedLine() {
    const int row = CHOICE("?LIST");
    if (row < 1 || row > RECORDS(Rows)) return false;
    Rows.GET(row);
    // The list row holds only part of the line, rounded for show, so the full record is fetched by
    // its id. The result is also false when the row is no longer in the file.
    CLEAR(CSDB);
    CSDB.DetailID = Rows.buffer().DetailID;
    return Access::get(CSDETB).TryFetch(CSDB.KEYDETAILID) == Level::Benign;
  }

  // The code the cashier scanned or typed: "N*code" sells N.
  void takeEnteredCode() {
    std::string code = CLIP(LEFT(EnteredCode.str()));
    EnteredCode = "";
    DISPLAY("?ENTEREDCODE");
    if (code.empty()) return;
    double quantity = 1;
    // Everything before the star must read as a number other than zero: 3*ABC sells three of ABC,
    // and -2*ABC gives a quantity of minus two. With A1*B, 0*ABC or *ABC the entry is kept whole
    // and looked up as a code.
    if (const std::size_t star = code.find('*'); star != std::string::npos && star > 0) {
      const std::string q = code.substr(0, star);
      char* end = nullptr;
      const double v = std::strtod(q.c_str(), &end);
      if (end && *end == '\0' && v != 0) {
        quantity = v;
        code = CLIP(LEFT(code.substr(star + 1)));
      }
    }
    // addItemLine works from the item in INM, so it may be called only after a look-up that has
    // succeeded, here or in lookUpItem.
    if (findItem(code)) {
      addItemLine(quantity);
    } else {
      BEEP(SOUND::SystemAsterisk);
      const int choice = MESSAGE("Item Not Found in Inventory File.  Would you like to look up from the price file or enter by hand?",
                                 "Item Not Found", ICON::Question, "&Lookup|&Enter|Cancel");
      if (choice == 1) {
        lookUpItem(quantity);
      } else if (choice == 2) {
        PendingItemID = "";
        insertByForm();
      }
    }
    SELECT("?ENTEREDCODE");
  }

  void lookUpItem(double quantity) {
    GLOBALREQUEST = SelectRecord;
    if (callProcedure("BROWSEINMASTER") && GLOBALRESPONSE == RequestCompleted) addItemLine(quantity);
  }

  // A line of the item in the INMASTER buffer.
  void addItemLine(double quantity) {
    const Decimal price = itemPrice(INM.ItemID.clip(), CSHB.CustomerID);
    if (price.isZero()) {
      // The price must be keyed: the line form takes the item.
      PendingItemID = INM.ItemID;
      insertByForm();
      return;
    }
    CSDETB_Rec d = itemLine(CSHB.RecordID, INM, quantity, price);
    if (!db::add(d)) {
      MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSDetB");
      return;
    }
    // The line gets its id when it is stored, so the serial numbers are asked for after that. CSDB
    // is loaded with the line before GetSerialNumbers is called, the answer comes in
    // SerialNumberText, and the text is then written to the stored row by key.
    const Long id = d.DetailID;
    if (d.StockLine && INM.Serialized) {
      SerialNumberText = "";
      CSDB = d;
      callProcedure("GetSerialNumbers");
      const std::string serials = SerialNumberText.clip();
      db::update(&CSDETB_Rec::KEYDETAILID, [id](CSDETB_Rec& k) { k.DetailID = id; }, [&](CSDETB_Rec& r) {
        r.Text = serials;
        return true;
      });
    }
    const std::string note = INM.Note.clip();
    const Long noteLine = note.empty() ? 0 : addNoteLine(note);
    loadLines(noteLine ? noteLine : id);
  }

  // The line form for a new line; the note of its item comes back and follows the line.
  void insertByForm() {
    // Procedure 2 is the line form (see CallProcedure). The note is taken only from a saved form
    // but emptied in either case, so a cancelled form cannot pass a note on to a later line.
    const bool saved = ThisWindow.Run(2, InsertRecord) == RequestCompleted;
    const std::string note = saved ? PendingLineNote.clip() : std::string();
    PendingLineNote = "";
    loadLines(note.empty() ? 0 : addNoteLine(note));
  }

  // An item's note, as a text line of the sale; its id (0 when it could not be written).
  Long addNoteLine(const std::string& note) {
    CSDETB_Rec t;
    CLEAR(t);
    t.HeaderID = CSHB.RecordID;
    t.TextFlag = 1;
    t.Text = note;
    if (!db::add(t)) {
      MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSDetB");
      return 0;
    }
    return t.DetailID;
  }

  // ---- customer ------------------------------------------------------------------------------
  void takeCustomerType() {
    Window& w = QuickWindow;
    const bool existing = CustomerType == 1;
    w["?ENTEREDCUSTOMER"].hide(!existing);
    w["?CALLLOOKUP"].hide(!existing);
    if (existing) {
      for (Str<40>* l : {&CSHB.BillToLine1, &CSHB.BillToLine2, &CSHB.BillToLine3, &CSHB.BillToLine4}) *l = "";
      DISPLAY();
      SELECT("?ENTEREDCUSTOMER");
      if (!EnteredCustomer.blank()) takeCustomerEntry();
      return;
    }
    // The customer number goes to 0 along with the address, because addItemLine prices by it.
    // Lines already in the sale keep the price they were stored with.
    EnteredCustomer = "";
    CSHB.CustomerID = 0;
    CSHB.BillToLine1 = "Cash Sale";
    CSHB.BillToLine2 = "";
    CSHB.BillToLine3 = "";
    CSHB.BillToLine4 = "";
    DISPLAY();
    SELECT("?ENTEREDCODE");
  }

  // False when the entry is refused under the field: a number no customer id can hold.
  bool takeCustomerEntry() {
    const std::string e = CLIP(LEFT(EnteredCustomer.str()));
    // The same ten-character test as in customerFromEntry; the two must agree, or a number could
    // skip the refusal or a name be refused as a number.
    const std::string head = e.substr(0, 10);
    if (head.find_first_not_of("0123456789 ") == std::string::npos) {
      if (const std::string why = ar::customerNumberRefusal(e, digitsOf(e)); !why.empty()) {
        BEEP();
        driver().entryRefused(QuickWindow, QuickWindow.feq("?ENTEREDCUSTOMER"), why);
        SELECT("?ENTEREDCUSTOMER");
        return false;
      }
    }
    CSHB.CustomerID = customerFromEntry(EnteredCustomer.str());
    validateCustomer();
    return true;
  }

  void validateCustomer() {
    // An entry that matches a customer and one picked from the list end the same way, with the
    // customer in ARC, and the fields below are copied from there.
    ARC.CustomerID = CSHB.CustomerID;
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) {
      GLOBALREQUEST = SelectRecord;
      if (!callProcedure("BrowseARCust") || GLOBALRESPONSE != RequestCompleted) {
        SELECT("?ENTEREDCUSTOMER");
        return;
      }
    }
    CSHB.CustomerID = ARC.CustomerID;
    EnteredCustomer = std::to_string(ARC.CustomerID);
    // Gives "Town, ST  00000". With no city the comma is left out and LEFT removes the blank in
    // front, which gives "ST  00000".
    std::string city = ARC.City.clip();
    if (!city.empty()) city += ",";
    city = CLIP(LEFT(city + " " + ARC.State.clip() + "  " + ARC.Zip.clip()));
    CSHB.BillToLine1 = ARC.CustomerName.clip();
    CSHB.BillToLine2 = ARC.Address.clip();
    if (!ARC.Address2.blank()) {
      CSHB.BillToLine3 = ARC.Address2.clip();
      CSHB.BillToLine4 = city;
    } else {
      CSHB.BillToLine3 = city;
      CSHB.BillToLine4 = "";
    }
    DISPLAY();
    SELECT("?ENTEREDCODE");
  }

  // ---- line changes --------------------------------------------------------------------------
  void changeLine() {
    if (!highlightedLine()) return;
    // A gift-card line stands for card work that was done when it was added, and deleteLine is
    // where that is reversed; a plain edit would leave the card and the line apart.
    if (isGiftLine(CSDB.ItemID.clip())) {
      MESSAGE("You may \"Delete\" this item but not \"Change\" it.");
      return;
    }
    const Long id = CSDB.DetailID;
    ThisWindow.Run(2, ChangeRecord);
    loadLines(id);
  }

  void deleteLine() {
    if (!highlightedLine()) return;
    if (MESSAGE("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question, "&Yes|&No") != 1)
      return;
    const CSDETB_Rec line = CSDB;
    const std::string item = line.ItemID.clip();
    if (isGiftLine(item)) {
      // A refund line is deleted without this second question; its card work is still reversed
      // below, like that of the others.
      if (item != kGiftRefund) {
        const bool reload = item == kGiftReload;
        if (MESSAGE(std::string("Deleting this item will cause the gift card ") + (reload ? "reload" : "issue") +
                        "|to be canceled. Do you wish to proceed?",
                    reload ? "Cancel Gift Card Reload?" : "Cancel Gift Card Issue?", ICON::Question, "&Yes|&No") != 1)
          return;
      }
      // If the reversal fails the row must not be deleted, because the later attempt works from
      // it: queueLine moves it out of the sale instead, and the method ends before the remove.
      if (!reverseGiftLine(line, false)) {
        MESSAGE("The void transaction for this card was not successful|and will be processed automatically at a later time.");
        queueLine(line.DetailID);
        loadLines(0);
        return;
      }
    } else {
      releaseSerials(line);
    }
    if (db::remove(&CSDETB_Rec::KEYDETAILID, [&](CSDETB_Rec& k) { k.DetailID = line.DetailID; }).failed())
      MESSAGE(std::string(CLIP(ERROR())) + " Deleting CSDetB");
    loadLines(0);
  }

  // A gift-card line whose reversal failed leaves the sale for the reversal queue.
  void queueLine(Long detailId) {
    bool queued = false;
    {
      // The inner block ends the transaction before the message, so no files are held while the
      // cashier reads it. A holder of 0 means there is no header to move the line to, and nothing
      // is changed.
      db::Transaction t({CSHEADB, CSDETB});
      const Long holder = t ? reversalHolder() : 0;
      queued = holder != 0 && db::update(&CSDETB_Rec::KEYDETAILID, [&](CSDETB_Rec& k) { k.DetailID = detailId; },
                                         [&](CSDETB_Rec& d) {
                                           d.HeaderID = holder;
                                           return true;
                                         }) &&
               t.commit();
    }
    if (!queued) MESSAGE("CSDetB Write Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
  }

  static void releaseSerials(const CSDETB_Rec& line) {
    if (!line.StockLine || line.ItemID.blank()) return;
    releaseSerialUnits(line.ItemID.clip(), line.DetailID);
  }

  // ---- sale menu -----------------------------------------------------------------------------
  void suspend() {
    if (!hasLines()) return;
    // Here No comes first, so Yes answers 2 and not 1 as in the other Yes/No questions of this
    // window.
    if (MESSAGE("Are you sure you want to suspend this sale?", "Confirm Suspend Sale", ICON::Question, "&No|&Yes") != 2) return;
    // The flag marks the stored row for recall, where moveSuspendedSale looks for it; the save
    // itself follows from PostCompleted.
    CSHB.Suspended = 1;
    ThisWindow.PostCompleted();
  }

  void recall() {
    if (hasLines()) {
      MESSAGE("You cannot recall a sale while another sale is pending.", "Cannot Recall Sale", ICON::Information);
      return;
    }
    RecalledSaleID = 0;
    callProcedure("RecallSale");
    if (RecalledSaleID == 0) return;
    if (!recallInto(RecalledSaleID)) return;
    RecalledSaleID = 0;
    Window& w = QuickWindow;
    // The type is set from the recalled customer here and not through takeCustomerType, which
    // would overwrite the address lines just taken over.
    CustomerType = CSHB.CustomerID != 0 ? 1 : 0;
    EnteredCustomer = CSHB.CustomerID != 0 ? std::to_string(CSHB.CustomerID) : std::string();
    w["?ENTEREDCUSTOMER"].hide(CustomerType == 0);
    w["?CALLLOOKUP"].hide(CustomerType == 0);
    loadLines(0);
    SELECT("?ENTEREDCODE");
  }

  // The suspended sale's lines and fields move to this sale, its stock commitment is given
  // back (saving commits it again) and its row goes: all of it or none. A failure is told
  // once the transaction has been given up, so that nobody waits on the message.
  bool recallInto(Long suspendedId) {
    std::string why;
    if (moveSuspendedSale(suspendedId, why)) return true;
    if (!why.empty()) MESSAGE(why);
    return false;
  }
  bool moveSuspendedSale(Long suspendedId, std::string& why) {
    db::Transaction t({CSHEADB, CSDETB, INMASTER, INITEM});
    if (!t) return false;
    CSHEADB_Rec s;
    // Tested again inside the transaction, because another session may have recalled the sale
    // since the list was shown.
    if (!db::find(s, &CSHEADB_Rec::KEYRECORDID, [&](CSHEADB_Rec& k) { k.RecordID = suspendedId; }) || !s.Suspended) return false;
    // Undoes the +1 made when the sale was suspended. It goes by the suspended sale's id, so it
    // has to come before the lines move to the new header.
    if (!CommitSaleStock(suspendedId, -1, why)) return false;
    const Long me = CSHB.RecordID;
    // Positions are collected before anything is changed: the update alters HeaderID, the very key
    // being read, and would disturb the reading.
    std::vector<std::int64_t> at;
    db::positions(at, &CSDETB_Rec::KEYHEADERID, [&](CSDETB_Rec& k) { k.HeaderID = suspendedId; },
                  [&](const CSDETB_Rec& d) { return d.HeaderID == suspendedId; });
    for (std::int64_t pos : at) {
      if (!db::updateAt<CSDETB_Rec>(pos, [&](CSDETB_Rec& d) {
            d.HeaderID = me;
            return true;
          })) {
        why = std::string(CLIP(ERROR())) + " Saving CSDetB";
        return false;
      }
    }
    // The work is done on a copy. This sale keeps its own RecordID, BatchID and EnteredBy, since
    // it still belongs to this register and session; the customer, address, number, extra due,
    // date and time come from the suspended one.
    CSHEADB_Rec mine = CSHB;
    const ULong batch = mine.BatchID;
    mine.CustomerID = s.CustomerID;
    mine.BillToLine1 = s.BillToLine1;
    mine.BillToLine2 = s.BillToLine2;
    mine.BillToLine3 = s.BillToLine3;
    mine.BillToLine4 = s.BillToLine4;
    mine.InvoiceNo = s.InvoiceNo;
    mine.ExtraDue = s.ExtraDue;
    mine.Date = s.Date;
    mine.Time = s.Time;
    mine.Suspended = 0;
    mine.BatchID = batch;
    if (db::remove(&CSHEADB_Rec::KEYRECORDID, [&](CSHEADB_Rec& k) { k.RecordID = suspendedId; }).failed()) {
      why = std::string(CLIP(ERROR())) + " Saving CSHeadBAlias";
      return false;
    }
    if (!t.commit()) {
      why = std::string(CLIP(ERROR())) + " Saving CSDetB";
      return false;
    }
    // The form's buffer takes the recalled sale only once it is the sale's for good.
    CSHB = mine;
    return true;
  }

  void voidSale() {
    if (hasLines()) {
      MESSAGE("You cannot void a sale while another sale is pending.", "Cannot Void Sale", ICON::Information);
      return;
    }
    callProcedure("VoidSale");
  }

  void total() {
    if (!hasLines()) {
      MESSAGE("You cannot total a sale with no line items.", "Cannot Total Sale", ICON::Information);
      return;
    }
    ThisWindow.Update();
    // Reset so that a 1 left by an earlier sale cannot complete this one.
    SaleFinished = 0;
    // The number is taken before TotalSale runs, so that the sale already has it there. With no
    // number the sale stays open.
    const std::string number = takeCashSaleNumber();
    if (number.empty()) return;
    stampSale(CSHB, number);
    DISPLAY("?CSHB:INVOICENO");
    totalSale(CSHB);
    callProcedure("TotalSale");
    if (SaleFinished != 1) {
      loadLines(0);
      return;
    }
    if (CustomerType == 0) CSHB.CustomerID = 0;
    ThisWindow.PostCompleted();
  }

  // Closing without saving: the sale goes with its rows. Its gift cards are reversed first;
  // what the processor will not reverse (and any card payment still under the sale) moves
  // to the reversal queue for the register's next start, so the window always closes.
  // False when the cashier keeps the sale.
  // With nobody there to answer (the page has gone) the sale is given up without asking and
  // its card work goes straight to the queue.
  bool cancelSale() {
    const bool away = unattended();
    if (!away && hasLines() &&
        MESSAGE("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel", ICON::Question,
                "&Yes|&No") != 1)
      return false;
    std::vector<CSDETB_Rec> lines;
    const Long id = CSHB.RecordID;
    if (!away)
      db::collect(lines, &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; },
                  [id](const CSDETB_Rec& d) { return d.HeaderID == id; });
    for (const CSDETB_Rec& line : lines) {
      // A reversed line is removed at once, so that giveUpSale does not find it and queue its card
      // again. Lines that fail are left for it to queue.
      if (!isGiftLine(line.ItemID.clip()) || !reverseGiftLine(line, true)) continue;
      if (db::remove(&CSDETB_Rec::KEYDETAILID, [&](CSDETB_Rec& k) { k.DetailID = line.DetailID; }).failed())
        MESSAGE(std::string(CLIP(ERROR())) + " Deleting CSDetB");
    }
    int queued = 0;
    // A failure keeps the window open and reads the lines again, since some of them may be gone by
    // now.
    if (!giveUpSale(id, GiveUp::Cancelled, queued)) {
      MESSAGE(std::string(CLIP(ERROR())) + " Deleting CSDetB");
      loadLines(0);
      return false;
    }
    tellFailedReversals(queued);
    return true;
  }

  // ---- drawer menu ---------------------------------------------------------------------------
  void drawerEntry(bool payIn) {
    // A pay-in or pay-out turns the sale row of this window into the drawer entry and completes
    // it, which is why the sale must have no lines. SaveCompanions then recognises the entry and
    // commits no stock.
    if (hasLines()) {
      if (payIn)
        MESSAGE("You cannot add cash to the drawer while a sale is pending.", "Cannot Add Cash", ICON::Information);
      else
        MESSAGE("You cannot remove cash from the drawer while a sale is pending.", "Cannot Remove Cash", ICON::Information);
      return;
    }
    if (!adjustDrawer(payIn ? 'A' : 'R')) return;
    const std::string party = DrawerMod.Destination.str();  // all 15 characters
    const bool other = DrawerMod.Destination.clip() == "Other";
    std::string text = payIn ? (other ? "Cash Added from Account " + DrawerMod.DestinationAccount.str() : "Cash Added from " + party)
                             : (other ? "Cash Removed, sent to Account " + DrawerMod.DestinationAccount.str()
                                      : "Cash Removed, sent to " + party);
    fillDrawerEntry(CSHB, payIn, text);
    ThisWindow.PostCompleted();
  }

  void openDrawer() {
    if (!drawerConfigured()) {
      MESSAGE("Please select a Cash Drawer using Accounting Options |from the Setup menu.", "No Drawer Selected", ICON::Exclamation);
      return;
    }
    openCashDrawer();
  }

  // ---- gift card menu ------------------------------------------------------------------------
  void giftCard(const char* code, const char* marker, const char* description) {
    // REFNO and the amount are the answer of the card procedures, so both are reset first: a blank
    // reference or a zero amount afterwards means that no line is added.
    GLO.REFNO = "";
    DECIMALVARIABLE = 0;
    const int system = cardSystem();
    // System 2 asks for the amount before the card is processed; zero there ends the work, except
    // for a balance inquiry, which needs none. The code "Sale" takes the other route under every
    // system.
    if (system == 2 && std::string(code) != "Sale") {
      callProcedure("GetCardAmount");
      if (Decimal(DECIMALVARIABLE).isZero() && std::string(code) != "Balance") return;
      ReportFilter = std::string("Gift Card ") + code;
      callProcedure("ProcessCardTransaction2");
    } else {
      CARDMOD.CardTranCode = code;
      callProcedure("ProcessGiftCard");
      CARDMOD.CardSwipe = "";
    }
    if (!marker || GLO.REFNO.blank() || Decimal(DECIMALVARIABLE).isZero()) {
      GLO.CARDNUMBER = "";
      return;
    }
    addGiftLine(CSHB.RecordID, marker, description, Decimal(DECIMALVARIABLE));
    loadLines(0);
    // Brings the Sale tab to the front, so that F3 to F7 are the sale buttons again.
    QuickWindow["?SHEET"].setProp(PROP::Choice, 1);
    SELECT("?ENTEREDCODE");
  }

  // ---- keys ----------------------------------------------------------------------------------
  // F3..F7 press the buttons of the tab in front.
  bool takeFunctionKey(int key) {
    Window& w = QuickWindow;
    if (key == KEY::F9 || key == KEY::F10 || key == KEY::F11) {
      w["?SHEET"].setProp(PROP::Choice, key == KEY::F9 ? 1 : key == KEY::F10 ? 2 : 3);
      DISPLAY("?SHEET");
      return true;
    }
    if (key == KEY::Insert) {
      POST(EVENT::Accepted, "?INSERT");
      return true;
    }
    static constexpr std::array<std::array<const char*, 5>, 3> buttons{{
        {"?SUSPEND", "?RECALL", "?VOID", "?TOTAL", "?EXIT"},
        {"?PAYOUT", "?PAYIN", "?VIEWDRAWER", "?PRINTDRAWER", "?OPENDRAWER"},
        {"?GIFTCARDISSUE", "?GIFTCARDRELOAD", "?GIFTCARDBALANCE", "?GIFTCARDREFUND", nullptr},
    }};
    // F3 to F7 give 0 to 4; other keys go back to the caller unused. With the Drawer tab in front
    // F5 gives 2, which presses ?VIEWDRAWER. The gift tab has four buttons, so F7 there is taken
    // but presses nothing.
    const int index = key - KEY::F3;
    if (index < 0 || index > 4) return false;
    int tab = w["?SHEET"].choice();
    if (tab < 1 || tab > 3) tab = 1;
    const char* button = buttons[static_cast<std::size_t>(tab - 1)][static_cast<std::size_t>(index)];
    if (button) POST(EVENT::Accepted, button);
    return true;
  }

  Queue<LineRow> Rows;
  QueueList<LineRow> Lines{Rows,
                           {
                               ar::Computed<LineRow>("Code", 56,
                                                     [](const LineRow& r) {
                                                       return Decimal(r.UPC).isZero() ? Value(std::string()) : Value(Decimal(r.UPC).toString());
                                                     }),
                               ar::Column(&LineRow::Description, "Description", 200).resize(),
                               ar::Column(&LineRow::Quantity, "Quantity", 50).right().pic("@n-12.2b"),
                               ar::Column(&LineRow::UnitPrice, "Unit Price", 60).right().pic("@n-15.2b"),
                               ar::Column(&LineRow::Amount, "Amount", 60).right().pic("@n-15.2b"),
                           }};
  Byte CustomerType = 0;
  Str<20> EnteredCustomer;
  Str<30> EnteredCode;
  CaseChoices Case{{"?CSHB:BILLTOLINE1", "CSHB:BillToLine1"},
                   {"?CSHB:BILLTOLINE2", "CSHB:BillToLine2"},
                   {"?CSHB:BILLTOLINE3", "CSHB:BillToLine3"},
                   {"?CSHB:BILLTOLINE4", "CSHB:BillToLine4"},
                   {"?CSHB:INVOICENO", "CSHB:InvoiceNo"}};
  static inline thread_local FieldHistory<CSHEADB_Rec> History;
  Window QuickWindow{"P1$QUICKWINDOW", "Cash Register Sale"};
  DateButtons Dates{{{"?CSHB:DATE", "?CALENDAR", &CSHB.Date}}};
  std::string SaveNotice;  // what the save met, told once its transaction has ended

  // Ties the frame's calls to the sale: SetUp stores the new row, TakeCompleted saves it with
  // SaveCompanions working inside the save's transaction, and TakeCloseEvent gives up a sale that
  // was not completed.
  struct ThisWindowClass : ProcedureWindow {
    SaleWindow& p;
    explicit ThisWindowClass(SaleWindow& proc) : ProcedureWindow(proc.QuickWindow, "UpdateCSHeader"), p(proc) {
      relates({CSHEADB, CSDETB, CSAUTHB, ARCUST, INMASTER, INITEM, SYSTEMS, CSBATCH, IMAGES});
      helpTopic("html/POS_Cash_Register.htm#CashRegisterWindow");
      autoEntry({"?CSHB:BILLTOLINE1", "?CSHB:BILLTOLINE2", "?CSHB:BILLTOLINE3", "?CSHB:BILLTOLINE4", "?ENTEREDCUSTOMER",
                 "?ENTEREDCODE", "?CSHB:INVOICENO"});
      p.Dates.Attach(*this, p.QuickWindow);
      onAccepted("?CUSTOMERTYPE", [this] {
        // While the window completes, the frame accepts the fields once more; without this test
        // that would run the customer choice, and below the scanned code, a second time.
        if (!AcceptingAll()) p.takeCustomerType();
      });
      onAccepted("?ENTEREDCUSTOMER", [this] {
        if (!AcceptingAll() && !p.takeCustomerEntry()) return Level::Notify;
        return Level::Benign;
      });
      onAccepted("?CALLLOOKUP", [this] {
        CSHB.CustomerID = kNoCustomer;
        p.validateCustomer();
      });
      onAccepted("?ENTEREDCODE", [this] {
        if (!AcceptingAll()) p.takeEnteredCode();
      });
      onAccepted("?LOOKUPENTEREDCODE", [this] { p.lookUpItem(1); });
      onAccepted("?INSERT", [this] {
        PendingItemID = "";
        p.insertByForm();
      });
      onAccepted("?CHANGE", [this] { p.changeLine(); });
      onNewSelection("?LIST", [this] { p.showItemPicture(); });
      onAccepted("?DELETE", [this] { p.deleteLine(); });
      onAccepted("?SUSPEND", [this] { p.suspend(); });
      onAccepted("?RECALL", [this] { p.recall(); });
      onAccepted("?VOID", [this] { p.voidSale(); });
      onAccepted("?TOTAL", [this] { p.total(); });
      // Closing by event leads through TakeCloseEvent, so Exit gives the sale up with the same
      // question as closing the window.
      onAccepted("?EXIT", [] { POST(EVENT::CloseWindow); });
      onAccepted("?PAYOUT", [this] { p.drawerEntry(false); });
      onAccepted("?PAYIN", [this] { p.drawerEntry(true); });
      onAccepted("?VIEWDRAWER", [] {
        CurrentSaleID = CSHB.RecordID;
        callProcedure("ViewCashDrawer");
      });
      onAccepted("?OPENDRAWER", [this] { p.openDrawer(); });
      onAccepted("?GIFTCARDISSUE", [this] { p.giftCard("Issue", kGiftIssue, "Gift Card Issue - "); });
      onAccepted("?GIFTCARDRELOAD", [this] { p.giftCard("Reload", kGiftReload, "Gift Card Reload - "); });
      onAccepted("?GIFTCARDBALANCE", [this] { p.giftCard("Balance", nullptr, ""); });
      onAccepted("?GIFTCARDREFUND", [this] { p.giftCard("Sale", kGiftRefund, "Gift Card Refund - "); });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CSHEADB));
      AddHistoryFile(CSHB, History);
      for (const char* id : {"?CSHB:CUSTOMERID", "?CSHB:BILLTOLINE1", "?CSHB:BILLTOLINE2", "?CSHB:BILLTOLINE3", "?CSHB:BILLTOLINE4",
                             "?CSHB:INVOICENO", "?CSHB:DATE", "?CSHB:SUBTOTAL", "?CSHB:TAX", "?CSHB:TOTAL"})
        AddHistoryField(id);
      AddCompanionFile(INMASTER);
      AddCompanionFile(INITEM);
      AddCompanionFile(CSBATCH);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?CANCEL");
      // A sale with lines asks before it is given up; Escape leaves that question to it.
      abc::CancelAsksWhen(*this, [this] { return p.hasLines(); });
      FirstField = p.QuickWindow.feq("?ENTEREDCODE");
      InsertMessage = "Adding a Cash Register Sale";
      ChangeMessage = "Changing a Cash Register Sale";
      ViewMessage = "View Record";
      CLEAR(CSB);
      CSB.BatchID = CurrentRegister;
      if (Access::get(CSBATCH).TryFetch(CSB.KEYBATCHID) == Level::Benign) setRegisterCardRef();
      std::string number;
      // Noted now, because Request turns into ChangeRecord once the row is stored. From then on
      // the save rewrites that row instead of adding a second one, while the message still speaks
      // of adding.
      const bool stored = Request == InsertRecord;
      if (stored) {
        if (!storeNewSale(number)) return Level::Notify;
        Request = ChangeRecord;
        ActionMessage = InsertMessage;
      }
      if (PrimeUpdate() != Level::Benign) {
        // The row was stored a moment ago, so a failed priming has to give it up again or it would
        // remain without a window.
        int queued = 0;
        if (stored) giveUpSale(CSHB.RecordID, GiveUp::Cancelled, queued);
        return Level::Notify;
      }
      // The next number is shown while the sale is rung up; Total takes it for good.
      if (stored) CSHB.InvoiceNo = number;
      return Level::Benign;
    }

    // A new sale is stored as the window opens, marked as this session's until it is saved,
    // so every line, gift card and card payment taken for it belongs to a stored sale: a
    // cancel removes them with it, and the register's next start gives up what a session
    // that ended (a closed page, a sign-out, a killed worker) left behind.
    bool storeNewSale(std::string& number) {
      CSHEADB_Rec sale;
      CLEAR(sale);
      primeSale(sale, CurrentRegister);
      // The number is handed back for display and blanked in the stored row, so an open sale does
      // not hold a number before Total takes one.
      number = sale.InvoiceNo.clip();
      sale.InvoiceNo = "";
      const std::string mark = sessionMark();
      // The mark that shows the sale is open; TakeCompleted clears it on saving. Without a session
      // mark the user id followed by # serves.
      sale.EnteredBy = mark.empty() ? CLIP(USERID.str()) + "#" : mark;
      if (!db::add(sale)) {
        MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSHeadB");
        return false;
      }
      CSHB = sale;
      p.CustomerType = 0;
      p.EnteredCustomer = "";
      return true;
    }

    // A sale saved (suspended, totalled, turned into a drawer entry) is no longer open.
    Level TakeCompleted() override {
      if (Request != ViewRecord) CSHB.EnteredBy = "";
      // SaveCompanions may fill this while the base class saves. It is told after that call, and
      // emptied as it is told, so it cannot appear twice.
      p.SaveNotice.clear();
      const Level rv = ProcedureWindow::TakeCompleted();
      if (!p.SaveNotice.empty()) MESSAGE(std::exchange(p.SaveNotice, std::string()));
      return rv;
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      p.Case.Apply(w);
      p.Dates.Apply(w);
      w["?ENTEREDCUSTOMER"].hide(p.CustomerType == 0);
      w["?CALLLOOKUP"].hide(p.CustomerType == 0);
      if (Request == ViewRecord) {
        for (const char* id : {"?ENTEREDCODE", "?ENTEREDCUSTOMER", "?CSHB:BILLTOLINE1", "?CSHB:BILLTOLINE2", "?CSHB:BILLTOLINE3",
                               "?CSHB:BILLTOLINE4", "?CSHB:DATE"})
          w[id].readOnly();
        w["?CALENDAR"].disable();
        for (const char* id : {"?SUSPEND", "?RECALL", "?VOID", "?TOTAL", "?PAYOUT", "?PAYIN", "?OPENDRAWER", "?GIFTCARDISSUE",
                               "?GIFTCARDRELOAD", "?GIFTCARDREFUND", "?INSERT", "?CHANGE", "?DELETE"})
          w[id].disable();
      }
      p.loadLines(0);
      SELECT("?ENTEREDCODE");
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.QuickWindow;
      // A key reaches TakeEvent as an alert only if it is listed here, so a key added to
      // takeFunctionKey must be added here too.
      for (int k : {KEY::F3, KEY::F4, KEY::F5, KEY::F6, KEY::F7, KEY::F9, KEY::F10, KEY::F11, KEY::Insert}) w.alert(k);
      w["?ENTEREDCUSTOMER"].alert(KEY::F2);
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?ENTEREDCUSTOMER")) {
          POST(EVENT::Accepted, "?CALLLOOKUP");
          return Level::Notify;
        }
        if (Request != ViewRecord && p.takeFunctionKey(ev.key)) return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field))
        return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeCloseEvent() override {
      // A completed sale closes without a question. Otherwise the sale is given up first, and if
      // the cashier keeps it, Notify holds the window open.
      if (Request != ViewRecord && Response != RequestCompleted && !p.cancelSale()) return Level::Notify;
      return ProcedureWindow::TakeCloseEvent();
    }

    // The stock of a saved sale is committed with it, and the register's card reference
    // moves on: all in the save's transaction.
    // What goes wrong here is told once the save's transaction has ended.
    Level SaveCompanions(bool inserted) override {
      // A drawer entry has no lines and so no stock. The +1 is the counterpart of the -1 in
      // moveSuspendedSale; if it fails, Notify stops the save and SaveNotice carries the reason.
      if (!isDrawerEntry(CSHB) && !CommitSaleStock(CSHB.RecordID, +1, p.SaveNotice)) return Level::Notify;
      CLEAR(CSB);
      // The last two digits of BatchID are the register, so 1207 belongs to register 7.
      CSB.BatchID = static_cast<UShort>(CSHB.BatchID % 100);
      // A register that cannot be read is reported but does not by itself stop the save.
      if (Access::get(CSBATCH).TryFetch(CSB.KEYBATCHID) != Level::Benign)
        p.SaveNotice = "CSBatch Read Error" + std::to_string(ERRORCODE());
      else
        setRegisterCardRef();
      return ProcedureWindow::SaveCompanions(inserted);
    }

    // Numbers passed to Run end up here: 2 is the line form that insertByForm and changeLine open.
    void CallProcedure(int number, Long) override {
      if (number == 1) callProcedure("BrowseARCust");
      if (number == 2) callProcedure("UpdateCSDetail");
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateCSHeader() {
  SaleWindow w;
  w();
  // The reference is the open register's: a card taken elsewhere afterwards (a receivables
  // payment in the same session) must not send it.
  CARDMOD.RegisterCardRef = "";
}

}  // namespace crv::pos
