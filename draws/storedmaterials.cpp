// The small windows around a draw: the stored material to move into the work at posting (all
// of a line, part of it or none), an amount of stored material to bill, and the choices of the
// automatic calculation.
#include "draws/drawfigures.h"
#include "draws/drawprocedures.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;
using ar::QueueList;

// The order matters: SMQIcon counts from 1, so 1 shows the first icon, 2 the second and 3 the
// third.
const char* const kIcons[] = {"~Checkoff.ico", "~Partial.ico", "~Full.ico"};

// Works directly on the rows of StoredMaterialsQueue, so a change stands as soon as it is made and
// ?OK merely ends the window. ThisWindow must stay declared after QuickWindow, because its
// constructor is handed that window.
class StoredPick {
 public:
  // The members are built before this body runs, so ThisWindow has already registered its handlers
  // by name when the controls are added here. A control renamed here must be renamed there too.
  StoredPick() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 360, 180).icon("Ar.ico");
    w.list("?List").at(4, 4, 352, 140).imm().from(List.source()).columns(List.formats());
    w.button("?Toggle", "Select / Deselect").at(4, 150, 70, 14);
    w.button("?SelectAll", "Select All").at(78, 150, 50, 14);
    w.button("?DeselectAll", "Deselect All").at(132, 150, 50, 14);
    w.button("?Partial", "Partially Select Highlighted").at(186, 150, 100, 14);
    w.button("?OK", "&OK").at(306, 150, 45, 14).def();
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  QueueList<StoredMaterialRow> List{
      StoredMaterialsQueue,
      {
          ar::Column(&StoredMaterialRow::SMQMark, "", 14).icon([](const StoredMaterialRow& r) {
            // An icon number outside 1 to 3 falls back to the first icon instead of reading past
            // the array: 3 gives index 2, while 0 or 7 gives index 0.
            return std::string(kIcons[r.SMQIcon >= 1 && r.SMQIcon <= 3 ? r.SMQIcon - 1 : 0]);
          }),
          ar::Column(&StoredMaterialRow::SMQDescription, "Phase Description", 160).pic("@s50"),
          ar::Column(&StoredMaterialRow::SMQAvailable, "Stored Amount", 80).pic("@n-21.2").right(),
          ar::Column(&StoredMaterialRow::SMQSelected, "Amount to Transfer", 80).pic("@n-21.2").right(),
      }};
  Window QuickWindow{"P83$WINDOW", "Select Stored Materials to Transfer"};

  // Answers the chosen row counted from 1, or 0 when the list is empty or the choice lies outside
  // the queue. Callers test for 0 before they touch an entry.
  int highlighted() {
    const int at = CHOICE("?List");
    return at >= 1 && at <= RECORDS(StoredMaterialsQueue) ? at : 0;
  }
  // Moves all of the stored amount or none of it. markStoredRow comes after the amount is set,
  // here as in partial(), so that it sees the new figure.
  void set(StoredMaterialRow& r, bool all) {
    r.SMQSelected = all ? Decimal(r.SMQAvailable) : Decimal(0);
    markStoredRow(r);
  }
  // A row not yet taken in full becomes full, and a full row becomes empty. With 500.00 stored and
  // 200.00 selected, the first toggle selects 500.00 and the second 0.00.
  void toggle() {
    if (const int at = highlighted()) {
      StoredMaterialRow& r = StoredMaterialsQueue.entry(at);
      set(r, Decimal(r.SMQSelected) != Decimal(r.SMQAvailable));
    }
    DISPLAY();
  }
  // Queue entries count from 1, hence the inclusive upper bound. The list is redrawn once, after
  // the last row.
  void every(bool all) {
    for (int i = 1; i <= RECORDS(StoredMaterialsQueue); ++i) set(StoredMaterialsQueue.entry(i), all);
    DISPLAY();
  }
  // Lets the user type an amount for the highlighted row. PartialPick works on the queue's buffer
  // and not on an entry, so the row is copied into the buffer, edited there and copied back.
  void partial() {
    const int at = highlighted();
    if (!at) return;
    StoredMaterialsQueue.buffer() = StoredMaterialsQueue.entry(at);
    PickStoredMaterialsPartial();
    StoredMaterialRow& r = StoredMaterialsQueue.entry(at);
    // The copy back happens after Cancel as well as after OK. That leaves the amount unchanged on
    // Cancel because PartialPick has by then put the earlier amount back into the buffer.
    r = StoredMaterialsQueue.buffer();
    markStoredRow(r);
    DISPLAY();
  }

  struct ThisWindowClass : ProcedureWindow {
    StoredPick& p;
    explicit ThisWindowClass(StoredPick& proc) : ProcedureWindow(proc.QuickWindow, "PickStoredMaterials"), p(proc) {
      relates({JCHEADER});
      onAccepted("?Toggle", [this] { p.toggle(); });
      onAccepted("?SelectAll", [this] { p.every(true); });
      onAccepted("?DeselectAll", [this] { p.every(false); });
      onAccepted("?Partial", [this] { p.partial(); });
      onAccepted("?OK", [this] { SetResponse(RequestCompleted); });
    }
    void Opened() override {
      // The key is alerted so that Space on the list reaches TakeFieldEvent as an AlertKey event.
      p.QuickWindow["?List"].alert(KEY::Space);
      // Starting on the first row gives ?Toggle and ?Partial a row to act on at once; an empty
      // queue has none to select.
      if (RECORDS(StoredMaterialsQueue) > 0) p.QuickWindow["?List"].setSelected(1);
    }
    // Double click and Space on the list both toggle the row and end here with Notify. Other
    // events go on to the base class, which must still be called for them.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.field == p.QuickWindow.feq("?List")) {
        if (ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
          p.toggle();
          return Level::Notify;
        }
        if (ev.event == EVENT::AlertKey && ev.key == KEY::Space) {
          p.toggle();
          const int at = p.highlighted();
          // Space also steps down a row, so repeated presses work through the list. With three
          // rows, Space on row 2 moves to row 3, and on row 3 the selection stays.
          if (at && at < RECORDS(StoredMaterialsQueue)) p.QuickWindow["?List"].setSelected(at + 1);
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

// Edits SMQSelected in the buffer of StoredMaterialsQueue. The caller must load the row into the
// buffer beforehand and copy it back afterwards, as StoredPick::partial does.
class PartialPick {
 public:
  PartialPick() {
    StoredMaterialRow& r = StoredMaterialsQueue.buffer();
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 80).icon("Ar.ico");
    w.prompt("?Phase:Prompt", "Phase").at(8, 8);
    w.string("?SMQDescription", r.SMQDescription, "@s50").at(80, 8, 170, 10);
    w.prompt("?Stored:Prompt", "Stored Material").at(8, 22);
    w.string("?SMQAvailable", r.SMQAvailable, "@n-21.2").at(80, 22, 80, 10);
    w.prompt("?Transfer:Prompt", "Amount to Transfer").at(8, 36);
    w.entry("?SMQSelected", r.SMQSelected, "@n-21.2").at(80, 36, 80, 10);
    w.button("?OK", "OK").at(150, 60, 45, 14).def();
    w.button("?Cancel", "Cancel").at(200, 60, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window QuickWindow{"P335$WINDOW", "Please Select the Amount to Transfer"};
  // The amount as it stood before editing, for ?Cancel to put back.
  Dec<15, 2> Kept;

  struct ThisWindowClass : ProcedureWindow {
    PartialPick& p;
    explicit ThisWindowClass(PartialPick& proc)
        : ProcedureWindow(proc.QuickWindow, "PickStoredMaterialsPartial"), p(proc) {
      autoEntry({"?SMQDescription"});
      onAccepted("?OK", [this] {
        // Only what is stored can move: nothing below 0, nothing above the stored amount.
        if (!transferAllowed(StoredMaterialsQueue.buffer())) {
          MESSAGE("The amount to transfer must lie between 0 and the stored amount of " +
                      Decimal(StoredMaterialsQueue.buffer().SMQAvailable).toString(2) + ".",
                  "Amount to Transfer", ICON::Exclamation, BUTTON::OK);
          // This path sets no response, so the window stays open and the user returns to the
          // amount. An amount of 600.00 against 500.00 stored ends up here.
          SELECT("?SMQSelected");
          return Level::Notify;
        }
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        Update();
        // Restored after Update() so that the kept amount is the last value written to the buffer,
        // whatever had been typed.
        StoredMaterialsQueue.buffer().SMQSelected = p.Kept;
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    // The entry field is bound to the buffer itself, so the earlier amount has to be saved before
    // the user can type over it.
    Level SetUp() override {
      p.Kept = StoredMaterialsQueue.buffer().SMQSelected;
      return Level::Benign;
    }
  } ThisWindow{*this};
};

// Asks for one amount and leaves it in DRAW.StoredMaterial, where 0 means that nothing is to be
// billed.
class StoredBill {
 public:
  StoredBill() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 220, 60).icon("Ar.ico");
    w.prompt("?Amount:Prompt", "Amount to Bill This Application").at(8, 8);
    w.entry("?StoredMaterial", DRAW.StoredMaterial, "@n-21.2").at(120, 8, 80, 10);
    w.button("?OK", "&OK").at(110, 40, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(160, 40, 45, 14);
  }
  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    // The entry writes straight into DRAW, so a typed amount would outlast a cancelled window. If
    // 750.00 is typed and the window ends by any way other than ?OK, the caller finds 0.
    if (!Confirmed) DRAW.StoredMaterial = 0;
  }

 private:
  bool Confirmed = false;
  Window QuickWindow{"P347$WINDOW", "Bill Stored Materials"};
  struct ThisWindowClass : ProcedureWindow {
    StoredBill& p;
    explicit ThisWindowClass(StoredBill& proc) : ProcedureWindow(proc.QuickWindow, "BillStoredMaterials"), p(proc) {
      onAccepted("?OK", [this] {
        p.Confirmed = true;
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
  } ThisWindow{*this};
};

// Collects the settings for the calculation without doing any of it. The controls are bound to
// DRAW, so choices changed before ?Cancel remain there, and CalculateProceed is what tells the
// caller to go ahead.
class AmountsChoice {
 public:
  AmountsChoice() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 280, 170).icon("Ar.ico").font("MS Sans Serif", 8);
    w.string("?Intro", "This process will update either the Percent Complete or the Amount Complete figure for line "
                       "items in the draw.")
        .at(8, 6, 264, 20);
    // The radios are added inside the option so that they share its variable. DRAW.PercentOrAmount
    // receives the text "Percent", "Actual" or "Markup", which code reading it has to match
    // exactly.
    w.within(w.option("?PercentOrAmount", "Calculation Method", DRAW.PercentOrAmount).at(8, 28, 264, 52)
                 .font("Microsoft Sans Serif", 8),
             [&] {
               w.radio("?PercentOrAmount:Radio1", "Percent of Completion (requires up to date Field Reports)",
                       Value("Percent"))
                   .at(14, 40);
               w.radio("?PercentOrAmount:Radio2", "Cost to Date (Actual costs posted to the phase)", Value("Actual"))
                   .at(14, 52);
               w.radio("?PercentOrAmount:Radio3", "Marked-up Cost to Date (Actual costs plus mark-ups)", Value("Markup"))
                   .at(14, 64);
             });
    w.check("?OverwriteCost", "Override if calculated figure is lower than current completed", DRAW.OverwriteCost)
        .at(8, 86);
    w.within(w.option("?CalculateAll", "Calculation Scope", DRAW.CalculateAll).at(8, 100, 264, 40), [&] {
      w.radio("?CalculateAll:Radio1", "Calculate for highlighted line item only", Value(0)).at(14, 112);
      w.radio("?CalculateAll:Radio2", "Calculate for all line items", Value(1)).at(14, 124);
    });
    w.button("?Proceed", "&Proceed").at(170, 148, 50, 14).def();
    w.button("?Cancel", "&Cancel").at(224, 148, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window QuickWindow{"P359$WINDOW", "Automatic Calculation of Draw Amounts"};
  struct ThisWindowClass : ProcedureWindow {
    explicit ThisWindowClass(AmountsChoice& proc) : ProcedureWindow(proc.QuickWindow, "UpdateAmounts") {
      onAccepted("?Proceed", [this] {
        // Set by this button alone. Nothing in this class sets it back to 0, so the caller has to
        // clear it before opening the window.
        DRAW.CalculateProceed = 1;
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
  } ThisWindow{*this};
};

}  // namespace

void PickStoredMaterials() {
  StoredPick w;
  w();
}

// Expects the row to edit in the buffer of StoredMaterialsQueue, and leaves the outcome there.
void PickStoredMaterialsPartial() {
  PartialPick w;
  w();
}

void BillStoredMaterials() {
  StoredBill w;
  w();
}

void UpdateAmounts() {
  AmountsChoice w;
  w();
}

}  // namespace crv::draws
