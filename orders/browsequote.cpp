/*
 * Lists price quotes and turns them into sales orders, jobs, printouts or new quotes. Buttons load
 * the highlighted row into the global ORQH and work from there. convertQuoteToOrder stands outside
 * the list class and relies on ORQH already holding the quote; it may first create a customer,
 * then runs UpdateOrder and judges the result by GLOBALRESPONSE. Status and expiry date decide a
 * quote's colour and whether the two check boxes let it through, and those boxes are kept in the
 * ini file between runs.
 */
#include <string>

#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/listsendto.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "orders/printing/printchoice.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/droplist.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

// Expects the quote in ORQH and returns true only if the order was saved. The questions come
// first, so a refusal leaves both the quote and the customer table as they were. MESSAGE returns
// the position of the button pressed, so "Yes" is 2 in the first two questions and 1 in the
// customer question, where the buttons are the other way round.
bool convertQuoteToOrder() {
  if (ORQH.Status > 1 &&
      MESSAGE("This quote has already been converted to a sales order, |are you sure you want to create another "
              "order?",
              "Create Order?", ICON::Question, "&No|&Yes") != 2)
    return false;
  // Status 0 is passed in place of the quote's own, so that a quote converted before is still
  // checked against its expiry date.
  if (classifyQuote(0, ORQH.QuoteExpirationDate, TODAY()) == QuoteClass::Expired &&
      MESSAGE("This quote has expired, are you sure you want to create an order?", "Create Order?", ICON::Question,
              "&No|&Yes") != 2)
    return false;
  // Answering "No" here does not stop the conversion; the order is then entered with customer 0.
  if (ORQH.CustomerID == 0 &&
      MESSAGE(ORQH.CustName.clip() + " does not yet have a record in the customer database.  Do you " +
                  "wish to create a customer record at this time?",
              "Create New Customer", ICON::Question, "&Yes|&No") == 1) {
    SYSTEMS_Rec s;
    db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    ARCUST_Rec c = customerFrom(ORQH, s);
    // The customer and the quote that now names it are written together.
    db::Transaction t({ARCUST, ORQHEAD});
    // The customer is added first because the quote needs its CustomerID.
    const db::Read r = db::add(c);
    if (r.failed()) {
      t.rollback();
      MESSAGE(r.error + " Inserting ARCust");
      return false;
    }
    ORQH.CustomerID = c.CustomerID;
    const Long q = ORQH.QuoteID;
    const Long cust = c.CustomerID;
    // Finds the stored quote by its ID and changes only CustomerID, leaving its other stored
    // fields alone.
    const db::Read u = db::update(&ORQHEAD_Rec::KEYQUOTEID, [q](ORQHEAD_Rec& k) { k.QuoteID = q; }, [cust](ORQHEAD_Rec& h) {
      h.CustomerID = cust;
      return true;
    });
    // Covers both a quote that could not be updated and a commit that failed. Either way the new
    // customer is rolled back too, so no customer remains without its quote.
    if (!u || !t.commit()) {
      t.rollback();
      // Only a failed update carries its own text; for a quote not found or a failed commit the
      // message comes from ERROR().
      MESSAGE((u.failed() ? u.error : std::string(ERROR())) + " Saving ORQHead");
      return false;
    }
  }
  // Tells UpdateOrder which quote to start from. It is cleared straight after the call, before the
  // response is looked at, so that a cancelled order does not pass this quote to a later insert.
  DECIMALVARIABLE = ORQH.QuoteID;
  GLOBALREQUEST = InsertRecord;
  // Kept because UpdateOrder may leave something else in the global ORQH.
  const ORQHEAD_Rec quote = ORQH;
  openProcedure("UpdateOrder");
  DECIMALVARIABLE = 0;
  // The order's save wrote the quote, converted, with the order.
  if (GLOBALRESPONSE != RequestCompleted) return false;
  ORQH = quote;
  // Brings the buffer in line with the stored quote; nothing is written here.
  ORQH.Status = 2;
  return true;
}

namespace {

using namespace crv::ui;
using namespace crv::abc;

class QuoteList {
 public:
  QuoteList() : View1(ORQHEAD) {
    // SetQueueRecord reads the expiry date and Status back from the row for the colours, and
    // neither has a column, so they must be carried.
    List1.carries(ORQH.QuoteExpirationDate).carries(ORQH.Status).carries(ORQH.QuoteID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 230).icon("so.ico").resizable();
    w.entry("?LOCATOR", Locator, "@s20").at(8, 6, 80, 10);
    w.check("?ShowExpired", "Show Expired Quotes", ShowExpired).at(200, 6);
    w.check("?ShowConverted", "Show Quotes Converted to Orders", ShowConverted).at(300, 6);
    w.list("?Browse:1").at(4, 20, 452, 160).imm().from(List1.source()).columns(List1.formats());
    w.button("?CreateOrder", "Create Sales Order").at(4, 186, 70, 14).tip("Create a Sales Order from the Highlighted Price Quote");
    w.button("?CreateJob", "Create Job").at(78, 186, 50, 14);
    w.button("?PrintQuote", "Print Price Quote").at(4, 206, 70, 14).tip("Print Highlighted Price Quote");
    w.button("?Duplicate", "Duplicate").at(320, 186, 40, 14);
    w.button("?Select", "&Select").at(140, 186, 40, 14);
    w.button("?Insert", "&Insert").at(184, 186, 40, 14);
    w.button("?Change", "&Change").at(228, 186, 40, 14);
    w.button("?Delete", "&Delete").at(272, 186, 40, 14);
    SendTo.layout(364, 186);
    w.button("?Close", "Close").at(410, 206, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

  // A quote's class shows in its colours: converted green, expired red.
  static ui::CellColors colours(const ORQHEAD_Rec& q) {
    ui::CellColors c;
    switch (classifyQuote(q.Status, q.QuoteExpirationDate, TODAY())) {
      case QuoteClass::Converted:
        c.fg = RGB(0, 128, 0);
        c.selFg = RGB(0, 255, 0);
        break;
      case QuoteClass::Expired:
        c.fg = RGB(255, 0, 0);
        c.selFg = RGB(255, 128, 128);
        break;
      // A current quote keeps the default colours of an unset CellColors.
      case QuoteClass::Current: break;
    }
    return c;
  }

 private:
  void createJob() {
    if (BRW1.UpdateViewRecord() == Level::Benign)
      createJobFrom<QuoteSide>(ORQH.QuoteID, ORQH.CustomerID, ORQH.Description.clip());
  }

  BrowseList List1{"?Browse:1",
                   {
                       Column(ORQH.QuoteNumber, "Quote #", 50).pic("@s20").withColors(),
                       Column(ORQH.CustomerID, "Customer", 30).right().pic("@n_6b").withColors(),
                       Column(ORQH.CustName, "", 110).pic("@s50").resize().withColors(),
                       Column(ORQH.QuoteDate, "Date", 40).pic("@d1b").withColors(),
                       Column(ORQH.Description, "Description", 120).pic("@s60").resize().withColors(),
                       Column(ORQH.Amount, "Amount", 55).right().pic("@n-19.2").withColors(),
                   }};
  db::View View1;
  Str<20> Locator;
  std::string iniFile() const { return INIPATH.clip() + "\\Corvane.ini"; }
  Byte ShowExpired = 1;
  Byte ShowConverted = 1;
  Window QuickWindow{"P1$QUICKWINDOW", "Price Quotes"};

  struct BRW1Class : BrowseClass {
    QuoteList& p;
    explicit BRW1Class(QuoteList& proc) : p(proc) {}
    // Colours a row as it is built. The base call has to come first, since it fills the row that
    // the values are read from. They go into a local record, so the shared ORQH is not disturbed.
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      ListRow& r = p.List1.queue().buffer();
      ORQHEAD_Rec q;
      q.Status = static_cast<Byte>(p.List1.value(r, ORQH.Status).toInt());
      q.QuoteExpirationDate = static_cast<Long>(p.List1.value(r, ORQH.QuoteExpirationDate).toInt());
      const ui::CellColors c = colours(q);
      // The six entries match the six columns of List1, each marked withColors(); a column added
      // there needs this bound raised as well.
      for (std::size_t i = 0; i < 6; ++i) r.colors[i] = c;
    }
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      p.SendTo.offer();
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
      p.SendTo.follow();
    }
  } BRW1{*this};
  ListSendTo SendTo{BRW1, QuickWindow, "?Browse:1"};

  struct ThisWindowClass : ProcedureWindow {
    QuoteList& p;
    explicit ThisWindowClass(QuoteList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseQuote"), p(proc) {
      relates({ORQHEAD, ORQDET, ORQASHD, ARCUST, SYSTEMS, DROPLIST});
      helpTopic("html/SO_Price_Quotes.htm");
    }
    Level SetUp() override {
      // Lines a session that ended mid-entry left under a new quote's number go first.
      abc::ClearOrphans(ORQHEAD);
      // The two check boxes as this workstation left them (blank: both checked).
      const std::string shown = GETINI("Quillon Corvane", "Quotes", "", p.iniFile());
      // The entry holds one character for each box: "10" shows expired quotes and hides converted
      // ones. Only a '0' unchecks a box, so a missing or short entry leaves it checked.
      p.ShowExpired = shown.empty() || shown[0] != '0' ? 1 : 0;
      p.ShowConverted = shown.size() < 2 || shown[1] != '0' ? 1 : 0;
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ORQHEAD));
      p.List1.bind(b);
      b.AddSortOrder(ORQH.KEYQUOTENUMBER);
      b.InsertControl = p.QuickWindow.feq("?Insert");
      b.ChangeControl = p.QuickWindow.feq("?Change");
      b.DeleteControl = p.QuickWindow.feq("?Delete");
      b.SelectControl = p.QuickWindow.feq("?Select");
      b.AskProcedure = 1;
      ownList(b, p.List1);
      // The filter text knows the boxes by these names and reads the members themselves, so a
      // click only needs ResetSort to take effect.
      BIND("ShowExpired", p.ShowExpired);
      BIND("ShowConverted", p.ShowConverted);
      // A quote without an expiry date never expires.
      b.SetFilter(
          "((ShowExpired OR (~ShowExpired AND (~ORQH:QuoteExpirationDate OR ORQH:Status>=2 OR "
          "ORQH:QuoteExpirationDate>=TODAY()))) AND (ShowConverted OR (~ShowConverted AND ORQH:Status<2)))");
      // The filter is evaluated again only when the list is reloaded, hence the forced reset.
      onAccepted("?ShowExpired", [this] { p.BRW1.ResetSort(true); });
      onAccepted("?ShowConverted", [this] { p.BRW1.ResetSort(true); });
      onAccepted("?CreateOrder", [this] {
        if (p.BRW1.UpdateViewRecord() != Level::Benign) return;
        // The result is not needed, because the list is reloaded either way: even a cancelled
        // conversion may have given the quote a customer.
        convertQuoteToOrder();
        p.BRW1.ResetSort(true);
      });
      onAccepted("?CreateJob", [this] { p.createJob(); });
      onAccepted("?PrintQuote", [this] {
        if (p.BRW1.UpdateViewRecord() == Level::Benign) orderprint::printQuoteButton(ORQH.QuoteID);
        p.BRW1.ResetSort(true);
      });
      onAccepted("?SendTo", [this] { p.SendTo.send(); });
      onAccepted("?Duplicate", [this] {
        if (p.BRW1.UpdateViewRecord() != Level::Benign) return;
        // UpdateQuote gets the source quote through ORDMOD: a copy of its header and a flag. The
        // flag is dropped right after the call, or the next plain insert would be taken for a
        // duplicate.
        ORDMOD.DuplicateHeader = ORQH;
        ORDMOD.DuplicateQuote = true;
        GLOBALREQUEST = InsertRecord;
        openProcedure("UpdateQuote");
        ORDMOD.DuplicateQuote = false;
        p.BRW1.ResetSort(true);
      });
      return Level::Benign;
    }
    void Opened() override {
      if (OriginalRequest != SelectRecord) p.QuickWindow["?Select"].hide();
      seedShipViaTypes();
    }
    Level Kill() override {
      // Written in the order SetUp reads it, expired first and converted second.
      PUTINI("Quillon Corvane", "Quotes", std::string(p.ShowExpired ? "1" : "0") + (p.ShowConverted ? "1" : "0"),
             p.iniFile());
      return ProcedureWindow::Kill();
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      orderprint::alertPrintMenu(p.QuickWindow, {"?PrintQuote"});
    }
    Level TakeFieldEvent() override {
      if (orderprint::takePrintMenu(p.QuickWindow, {"?PrintQuote"})) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
    void CallProcedure(int number, Long request) override {
      if (number != 1) return;
      // Blocks changes to a converted quote, Status 2 or higher, while insert, delete and view
      // requests go through.
      if (request == ChangeRecord && ORQH.Status >= 2) {
        MESSAGE("This quote has already been converted to an order, and can no longer be changed.",
                "Order Already Created", ICON::Information);
        // No procedure ran to set a response, so it is set here; otherwise the caller could read
        // one left from earlier.
        GLOBALRESPONSE = RequestCancelled;
        return;
      }
      openProcedure("UpdateQuote");
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseQuote() {
  QuoteList list;
  list();
}

}  // namespace crv::ar
