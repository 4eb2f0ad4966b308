/*
 * Lets a cashier pick a sale from a list and either void it or hand it back for recall. Both lists
 * share one window class, which differs by the filter that chooses its rows and the action run on
 * the highlighted one. A void asks its questions first, then reverses card payments and gift card
 * lines, and last gives back stock and removes the records in one transaction. Recall changes no
 * data: its answer is left in RecalledSaleID. The delete form at the end is run by the void
 * through GLOBALREQUEST and the CSHA buffer.
 */
#include "pos/voidsale.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"
#include "pos/cardwork.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// RecordID has no column in the list; it ties a highlighted row back to its CSHEADB record.
struct SaleRow {
  Long RecordID = 0;
  Str<30> InvoiceNo;
  Str<40> Customer;
  Date When = 0;
  Time At = 0;
  Dec<15, 2> Total;
};

// A list of sales to pick one from: the sales `wanted` lets through, by register.
class SaleList {
 public:
  SaleList(const char* id, const char* caption, const char* procedure, const char* action, std::function<bool(const CSHEADB_Rec&)> wanted)
      : Wanted(std::move(wanted)), QuickWindow(id, caption), ThisWindow(*this, procedure) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 360, 190).icon("pos.ico");
    w.list("?List").at(4, 4, 352, 150).imm().from(List.source()).columns(List.formats());
    w.button("?Action", action).at(200, 162, 50, 14).def();
    w.button("?Cancel", "Cancel").at(254, 162, 50, 14);
    w.button("?Help", "Help").at(308, 162, 48, 14);
  }

  void load() {
    // Loading runs on opening and again after a void, so old rows must go first or they would
    // appear twice.
    FREE(Rows);
    db::forAll(&CSHEADB_Rec::KEYBATCHID, [&](const CSHEADB_Rec& h) {
      if (!Wanted(h)) return;
      // The queue has one buffer and ADD appends what it holds. Each field is set for each sale,
      // so nothing carries over from the row before; a new field in SaleRow must be filled here
      // too.
      SaleRow& r = Rows.buffer();
      r.RecordID = h.RecordID;
      r.InvoiceNo = h.InvoiceNo;
      r.Customer = h.BillToLine1;
      r.When = h.Date;
      r.At = h.Time;
      r.Total = Decimal(h.Total);
      Rows.ADD();
    });
    if (RECORDS(Rows)) QuickWindow["?List"].setSelected(1);
    DISPLAY();
  }
  // The highlighted sale's id; 0 when the list is empty.
  Long highlighted() {
    const int row = CHOICE("?List");
    // CHOICE counts from 1, so 0 means no row is selected. GET then brings the row into the
    // buffer, which until then may hold another sale, such as the last one loaded.
    if (row < 1 || row > RECORDS(Rows)) return 0;
    Rows.GET(row);
    return Rows.buffer().RecordID;
  }

  std::function<bool(const CSHEADB_Rec&)> Wanted;
  // Must be set before the window runs: calling an empty std::function throws. It is also called
  // with 0 when nothing is highlighted, so an action has to test for that.
  std::function<void(Long)> act;
  Queue<SaleRow> Rows;
  ar::QueueList<SaleRow> List{Rows,
                              {
                                  ar::Column(&SaleRow::InvoiceNo, "Invoice No.", 70).pic("@s30"),
                                  ar::Column(&SaleRow::Customer, "Customer", 120).pic("@s40"),
                                  ar::Column(&SaleRow::When, "Date", 50).pic("@d1b"),
                                  ar::Column(&SaleRow::At, "Time", 40).pic("@t7"),
                                  ar::Column(&SaleRow::Total, "Total", 60).right().pic("@n-15.2"),
                              }};
  // Member order matters here. The list is built on Rows, the constructor binds the window to the
  // list, and ThisWindow takes a reference to QuickWindow, so each must be declared after what it
  // uses.
  Window QuickWindow;

  struct ThisWindowClass : ProcedureWindow {
    SaleList& p;
    ThisWindowClass(SaleList& proc, const char* name) : ProcedureWindow(proc.QuickWindow, name), p(proc) {
      relates({CSHEADB, CSDETB, CSAUTHB, INMASTER, INITEM, SYSTEMS});
      onAccepted("?Action", [this] { p.act(p.highlighted()); });
      onAccepted("?Cancel", [] { POST(EVENT::CloseWindow); });
    }
    // Filling waits until the window is open, because load selects a row and redraws.
    void Opened() override { p.load(); }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::F10);
      p.QuickWindow.alert(KEY::F9);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && (ev.key == KEY::F10 || ev.key == KEY::F9)) {
        // The keys are turned into button presses, so F10 and F9 follow the same handlers as a
        // click on the action or Cancel button.
        POST(EVENT::Accepted, ev.key == KEY::F10 ? "?Action" : "?Cancel");
        return Level::Notify;
      }
      if (ev.event == EVENT::Accepted && ev.field == p.QuickWindow.feq("?List") && KEYCODE() == KEY::MouseLeft2) {
        p.act(p.highlighted());
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
  } ThisWindow;
};

// MESSAGE answers with the button's position: 1 is Yes, and anything else counts as a refusal.
bool ask(const std::string& text) { return MESSAGE(text, "Confirm Void", ICON::Question, "&Yes|&No") == 1; }

// The void of one sale; true when it is gone (the list then drops it).
bool voidOne(Long id) {
  CSHEADB_Rec h;
  if (!db::find(h, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) {
    MESSAGE("CSHeadBAlias Read Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
    return false;
  }
  // Authorisations and lines are copied out before anything changes, since the loops below delete
  // the very rows they work through.
  std::vector<CSAUTHB_Rec> cards;
  db::collect(cards, &CSAUTHB_Rec::KEYHEADERID, [id](CSAUTHB_Rec& k) { k.HeaderID = id; },
              [id](const CSAUTHB_Rec& a) { return a.HeaderID == id; });
  std::vector<CSDETB_Rec> lines;
  db::collect(lines, &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; },
              [id](const CSDETB_Rec& d) { return d.HeaderID == id; });
  int gifts = 0;
  for (const CSDETB_Rec& d : lines)
    if (isGiftLine(d.ItemID.clip())) ++gifts;
  // The questions add up: a sale with one card payment and two gift lines asks the single-card
  // question, then the multiple-gift one. A single refusal leaves the sale untouched, as nothing
  // has been written yet. The plain question comes only when neither applies.
  if (cards.size() == 1 && !ask("A card transaction has already been authorized|for this sale. If you void this sale, the |transaction "
                                "will be reversed.||Are you sure you want to void this sale?"))
    return false;
  if (cards.size() > 1 && !ask("Multiple card transactions have already been|authorized for this sale. If you void this|sale, the "
                               "transactions will be reversed.||Are you sure you want to void this sale?"))
    return false;
  if (gifts == 1 && !ask("Voiding this sale will cause an issue or|reload of a gift card to be cancelled.|Are you sure you want to "
                         "void this sale?"))
    return false;
  if (gifts > 1 && !ask("Voiding this sale will cause issue or reload|of multiple gift cards to be cancelled.|Are you sure you want "
                        "to void this sale?"))
    return false;
  if (cards.empty() && gifts == 0 && !ask("Are you sure you want to void the highlighted sale?")) return false;
  // A reminder for the cashier, whose reply is not read. With 50.00 received and 12.50 change
  // given it shows 37.50 as the amount due.
  if (!Decimal(h.CashTendered).isZero()) {
    const Decimal cash = h.CashTendered, change = h.Change;
    MESSAGE("Has the customer been properly refunded?||" + currencyText(cash) + " - Cash Received|" + currencyText(change) +
                " - Change Given|" + currencyText(cash - change) +
                (cards.empty() ? " - Amount Due?|" : " - Amount Due?||NOTE:  Card amounts will be reversed automatically."),
            "Cancel Sale", ICON::Exclamation);
  }
  int failed = 0;
  for (const CSAUTHB_Rec& a : cards) {
    // A voice authorisation is not sent for reversal; its row is just deleted. When a reversal
    // fails the row stays and is counted, which later keeps the header as well.
    if (a.TranCode.clip() != "<VoiceAuth>" && !reverseCardPayment(a, true)) {
      ++failed;
      continue;
    }
    if (db::remove(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = a.RecordID; }).failed())
      MESSAGE(std::string(CLIP(ERROR())) + " Deleting CSAuthB");
  }
  // The stock goes back once, for the lines that leave with the sale.
  std::vector<Long> kept;
  for (const CSDETB_Rec& d : lines)
    if (isGiftLine(d.ItemID.clip()) && !reverseGiftLine(d, true)) {
      ++failed;
      // A gift line that could not be reversed is remembered so that the transaction below leaves
      // it in place.
      kept.push_back(d.DetailID);
    }
  // What goes wrong inside the transaction is told once it has ended: nobody waits on it.
  std::vector<std::string> told;
  {
    db::Transaction t({CSHEADB, CSDETB, INMASTER, INITEM});
    if (!t) return false;
    std::string why;
    if (!CommitSaleStock(id, -1, why)) {
      // The rollback comes before the message, so the transaction is not held open while the
      // cashier reads. The sale's header and lines stay as they were.
      t.rollback();
      MESSAGE(why);
      return false;
    }
    for (const CSDETB_Rec& d : lines) {
      if (std::find(kept.begin(), kept.end(), d.DetailID) != kept.end()) continue;
      // Serial units are released only for stock lines that name an item. A failure here is noted
      // for later and does not stop the void.
      if (d.StockLine && !d.ItemID.blank() && !freeSerialUnits(d.ItemID.clip(), d.DetailID))
        told.push_back(std::string(CLIP(ERROR())) + " Saving INPurch");
      if (db::remove(&CSDETB_Rec::KEYDETAILID, [&](CSDETB_Rec& k) { k.DetailID = d.DetailID; }).failed())
        told.push_back(std::string(CLIP(ERROR())) + " Deleting CSDetB");
    }
    // The header is deleted only if each card and gift reversal worked. With even one failure it
    // moves to kReversalBatch instead, so the authorisations and gift lines left behind still have
    // a header to belong to. Both ways end in true.
    if (failed == 0) {
      // The header goes through its form, as every delete of a sale.
      CSHA = h;
      // The form takes its request from GLOBALREQUEST and its record from CSHA, so both are set
      // just before the call.
      GLOBALREQUEST = DeleteRecord;
      callProcedure("UpdateCSHeadBAlias");
    } else if (!db::update(&CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; }, [](CSHEADB_Rec& x) {
                 x.BatchID = kReversalBatch;
                 return true;
               })) {
      told.push_back("CSHeadBAlias Write Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
    }
    t.commit();
  }
  for (const std::string& m : told) MESSAGE(m);
  tellFailedReversals(failed);
  return true;
}

}  // namespace

void VoidSale() {
  const ULong reg = CSB.BatchID;
  // Completed sales of the open register, returns among them, also those held for a voice
  // authorisation; never drawer entries or suspended sales.
  SaleList l("P298$WINDOW", "Select a Sale to Void", "VoidSale", "Void", [reg](const CSHEADB_Rec& h) {
    // For register 3 this accepts batches 3 and 103.
    return isCompletedSale(h) && (h.BatchID == reg || h.BatchID == reg + 100);
  });
  // The window stays open after a void so that another sale can be picked; the list is reloaded
  // only when voidOne reports success.
  l.act = [&l](Long id) {
    if (id != 0 && voidOne(id)) l.load();
  };
  GLOBALRESPONSE = l.ThisWindow.Run();
}

void RecallSale() {
  RecalledSaleID = 0;  // never an earlier recall's answer
  // The filter does not look at the batch, so a sale suspended at one register can be recalled at
  // another.
  SaleList l("P143$WINDOW", "Select a Sale to Recall", "RecallSale", "Select",
             [](const CSHEADB_Rec& h) { return h.Suspended == 1 && !isDrawerEntry(h); });
  l.act = [&l](Long id) {
    // An empty list chooses nothing.
    if (id == 0) return;
    // RecalledSaleID stays 0 if the user cancels, which tells the caller that nothing was chosen.
    RecalledSaleID = id;
    l.ThisWindow.SetResponse(RequestCompleted);
  };
  GLOBALRESPONSE = l.ThisWindow.Run();
}

void UpdateCSHeadBAlias() {
  struct Form {
    Window QuickWindow{"P376$QUICKWINDOW", "Form CSHeadBAlias"};
    struct ThisWindowClass : ProcedureWindow {
      Form& p;
      explicit ThisWindowClass(Form& f) : ProcedureWindow(f.QuickWindow, "UpdateCSHeadBAlias"), p(f) { relates({CSHEADBALIAS}); }
      Level SetUp() override {
        AddUpdateFile(Relate::get(CSHEADBALIAS));
        // The delete goes ahead without a question of its own, since voidOne has already asked.
        DeleteAction = DeleteMode::Auto;
        OKControl = p.QuickWindow.feq("?OK");
        CancelControl = p.QuickWindow.feq("?Cancel");
        if (Request == DeleteRecord) {
          // The id is saved before the fetch refills CSHA, so the record that arrives can be
          // checked against the one requested. On a mismatch the form stops before deleting.
          const Long id = CSHA.RecordID;
          if (Access::get(CSHEADBALIAS).TryFetch(CSHA.KEYRECORDID) != Level::Benign || CSHA.RecordID != id) return Level::Notify;
        }
        if (PrimeUpdate() != Level::Benign) return Level::Notify;
        return Level::Benign;
      }
    } ThisWindow{*this};
    Form() {
      QuickWindow.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 120, 40);
      QuickWindow.button("?OK", "&OK").at(8, 20, 45, 14);
      QuickWindow.button("?Cancel", "&Cancel").at(60, 20, 45, 14);
    }
  } f;
  GLOBALRESPONSE = f.ThisWindow.Run();
}

}  // namespace crv::pos
