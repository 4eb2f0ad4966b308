// "Time Billing": the customers with payroll time billable to them, tagged and billed into one
// unposted trade invoice each.
#include <algorithm>

#include "billing/billingprocedures.h"
#include "billing/billingwork.h"
#include "billing/pricing.h"
#include "frame/browselist.h"
#include "frame/pickfield.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// The date limit outlives the window, as long as the program runs.
Byte SelectDates = 0;
// Both limits go into the request even while SelectDates is 0, with byDates beside them as the
// switch.
Date DateFrom = 0, DateTo = 0;

// The window, its browse and the tag list of one run. Opening picks a default batch and loads the
// list, the handlers set in SetUp change Tags and the filter, and proceed copies the choices into
// a request for runTimeBilling. Member order matters: BRW1 and ThisWindow come last because they
// take a reference to this object, and ThisWindow hands QuickWindow to its base.
class TimeBillingWindow {
 public:
  // The members are built before this body runs, so ThisWindow's constructor has already run when
  // the controls are added here. Code that needs a control to exist belongs in SetUp or Opened.
  TimeBillingWindow() : View1(ARCUST) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 400, 300).icon("Ar.ico").resizable();
    w.string("?Text1", "     This procedure will create a Time Billing for each customer tagged in the box below.")
        .at(4, 4, 392, 10);
    w.string("?Text2", "     Billing amounts are based on timesheets entered as billable to a customer, and will be "
                       "calculated by multiplying the number of hours posted times the Employee Charge Rate specified in "
                       "Employee Record Entry.")
        .at(4, 16, 392, 20);
    w.list("?Browse:1").at(4, 40, 392, 130).imm().from(List1.source()).columns(List1.formats());
    w.button("?Tag", "&Tag/Untag").at(4, 174, 48, 14);
    w.button("?TagAll", "Tag &All").at(56, 174, 40, 14);
    w.button("?UntagAll", "&Untag All").at(100, 174, 44, 14);
    w.button("?RevTags", "&Rev tags").at(148, 174, 40, 14);
    w.button("?ShowTags", "Show All").at(192, 174, 60, 14);
    w.check("?ShowUnbilled", "Show Only Customers with Unbilled Time", ShowUnbilled).at(4, 194);
    w.prompt("?Batch:Prompt", "Place Invoice(s) in Batch:").at(4, 210);
    w.entry("?Batch", Batch, "n_6b").at(100, 210, 40, 10);
    w.button("?LookupBatch", "...").at(142, 209, 12, 12);
    w.string("?BatchDescription", BatchDescription, "s25").at(160, 210, 120, 10);
    w.check("?SelectDates", "Select Timesheet Dates", SelectDates).at(4, 226);
    w.entry("?DateFrom", DateFrom, "d1b").at(100, 226, 50, 10);
    w.button("?CalendarFrom", "...").at(152, 225, 12, 12);
    w.entry("?DateTo", DateTo, "d1b").at(170, 226, 50, 10);
    w.button("?CalendarTo", "...").at(222, 225, 12, 12);
    w.within(w.option("?NumberType", "", NumberType).at(4, 240, 230, 30), [&] {
      w.radio("?NumberType:Radio1", "User-Defined Invoice Number", Value(0)).at(8, 242);
      w.radio("?NumberType:Radio2", "Next Available Invoice Number", Value(1)).at(8, 256);
    });
    w.entry("?InvoiceNumber", InvoiceNumber, "s10").at(130, 242, 60, 10);
    w.progressBar("?Progress").at(4, 274, 200, 8).range(Value(0), Value(100)).hide();
    w.button("?Proceed", "Proceed").at(250, 278, 45, 14).def();
    w.button("?Help", "Help").at(300, 278, 45, 14);
    w.button("?Close", "Close").at(350, 278, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ShowTags runs through 0 for every listed row, 1 for tagged rows and 2 for untagged ones.
  // ShowUnbilled starts at 1, so the list opens narrowed to customers with Aging5 equal to 1.
  Byte ShowUnbilled = 1, ShowTags = 0, NumberType = 0;
  UShort Batch = 0;
  Str<25> BatchDescription;
  Str<10> InvoiceNumber = "Time Bill";
  Str<1> TagStr;
  // Customer ids in ascending order without duplicates. The binary searches depend on that order,
  // so ids are added through setTag and not pushed on the end.
  std::vector<Long> Tags;
  CalendarClass Calendar;
  BrowseList List1{"?Browse:1",
                   {
                       Computed("", 14,
                                [this] {
                                  // Reads the customer in the ARC buffer, so that buffer must hold
                                  // the row being drawn. The icon below tests TagStr as set here,
                                  // so the value has to be worked out before the icon.
                                  TagStr = std::binary_search(Tags.begin(), Tags.end(), Long(ARC.CustomerID)) ? "*" : "";
                                  return Value(TagStr.clip());
                                })
                           .named("TagStr")
                           .withIcon([this] { return std::string(TagStr.blank() ? "~checkoff.ico" : "~checkon.ico"); }),
                       Column(ARC.CustomerID, "ID", 32).pic("@n_7").right(),
                       Column(ARC.CustomerName, "Customer Name", 200).resize(),
                   }};
  db::View View1;
  Window QuickWindow{"P145$QUICKWINDOW", "Time Billing"};

  bool tagged(Long id) const { return std::binary_search(Tags.begin(), Tags.end(), id); }
  // The lower bound is both the test for presence and the place to insert, which keeps the list
  // sorted. With 3 and 9 tagged, adding 5 finds the 9 and goes in before it, giving 3, 5, 9.
  // Tagging twice or untagging an absent id changes nothing.
  void setTag(Long id, bool on) {
    auto it = std::lower_bound(Tags.begin(), Tags.end(), id);
    const bool present = it != Tags.end() && *it == id;
    if (on && !present) Tags.insert(it, id);
    if (!on && present) Tags.erase(it);
  }
  // The same test as the ShowUnbilled half of the browse filter in SetUp, so the two must change
  // together. ShowTags is left out on purpose of the walk: Tag All and Rev tags also reach
  // customers hidden by the tag mode.
  bool passesFilter(const ARCUST_Rec& c) const { return ShowUnbilled == 0 || c.Aging5 == 1; }

  // Batch 0 counts as not found without a read. The description is refreshed either way, so a
  // wrong number blanks the old text.
  bool findBatch() {
    ARBATCH_Rec b;
    const UShort id = Batch;
    const bool found = id != 0 && db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = id; });
    BatchDescription = found ? b.Description.clip() : std::string();
    return found;
  }
  // The current number is put in the ARB buffer before the list opens, and the chosen one is read
  // back from it. A cancelled pick leaves Batch as it was. The description is not touched here, so
  // proceed calls findBatch afterwards.
  bool pickBatch() {
    GLOBALREQUEST = SelectRecord;
    CLEAR(ARB);
    ARB.BatchID = Batch;
    openProcedure("SelectAIABatch");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    Batch = ARB.BatchID;
    return true;
  }
  void dateRule() {
    for (const char* id : {"?DateFrom", "?CalendarFrom", "?DateTo", "?CalendarTo"}) QuickWindow[id].disable(SelectDates == 0);
  }
  // The reference is to DateFrom or DateTo itself, so a chosen date outlives the window too.
  // Leaving the calendar without a choice keeps the old date.
  void pickDate(Date& d) {
    ThisWindow.Update();
    if (Calendar.Ask("Select a Date", d) == RequestCompleted) d = Calendar.SelectedDate;
    ThisWindow.Reset();
  }

  // A failed refresh of the flags is reported, but the window still opens. The list is loaded
  // last, after the refresh and after Tags is emptied, because its filter reads both Aging5 and
  // the tags.
  void open() {
    std::string failure;
    if (!refreshUnbilledTimeFlags(failure)) MESSAGE(failure, "", ICON::None, BUTTON::OK);
    ARBATCH_Rec first;
    // Any batch will do, so this takes the first one in key order, or 0 when there is none.
    Batch = db::first(first, &ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec&) {}, [](const ARBATCH_Rec&) { return true; })
                ? first.BatchID
                : UShort(0);
    findBatch();
    const SYSTEMS_Rec sys = companyRow();
    Control& next = QuickWindow["?NumberType:Radio2"];
    // NumberType starts at 0, so with automatic numbering off the disabled second choice cannot be
    // picked and the user-defined number stands.
    if (sys.AutoNumberARInvoices == 1) {
      next.text("Next Available Invoice Number (" + std::to_string(sys.NextARInvoice) + ")");
    } else {
      next.text("Next Available Invoice Number (Feature Not Enabled)");
      next.disable();
    }
    Tags.clear();
    dateRule();
    BRW1.ResetSort(true);
  }

  void proceed() {
    if (Tags.empty()) {
      MESSAGE("Please tag one or more Customers for billing.", "No Customers Tagged", ICON::Asterisk, BUTTON::OK);
      return;
    }
    // The batch the invoices go to must be there: a run into a batch nobody can open is lost.
    if (!findBatch()) {
      DISPLAY();
      if (!pickBatch() || !findBatch()) {
        SELECT("?Batch");
        return;
      }
    }
    if (!mayCreateARInvoices()) return;
    QuickWindow["?Progress"].unhide();
    int percent = 0;
    // The check for empty Tags above keeps this from dividing by zero. Whole percents are used, so
    // three customers give steps of 33 and three calls bring the bar to 99.
    const int step = 100 / static_cast<int>(Tags.size());
    TimeBillingRequest req;
    req.customers = Tags;
    req.batch = Batch;
    req.byDates = SelectDates != 0;
    req.from = DateFrom;
    req.to = DateTo;
    req.numbering = NumberType;
    req.invoiceNumber = InvoiceNumber.clip();
    const TimeBillingResult r = runTimeBilling(req, [&] {
      percent += step;
      QuickWindow["?Progress"].progress(std::min(percent, 100));
    });
    QuickWindow["?Progress"].hide();
    // These two outcomes end the run with its reason. Other outcomes go on to the created list,
    // where an empty one gives the "No invoices" message.
    if (r.stop == Stop::Busy || r.stop == Stop::Failed) {
      MESSAGE(r.failure + "||No invoice has been created.", "", ICON::None, BUTTON::OK);
      return;
    }
    auto made = r.created;
    if (made.size() == 1) {
      MESSAGE("A billing for " + money(made[0].amount) + " was created for Customer (" + std::to_string(made[0].customerID) +
                  ") " + made[0].name + ".",
              "Invoice Created", ICON::Asterisk, BUTTON::OK);
    } else if (made.size() > 1) {
      // Sorted by name for the message only. The stable sort leaves customers of the same name in
      // the order the run returned them.
      std::stable_sort(made.begin(), made.end(), [](const TimeBilled& a, const TimeBilled& b) { return a.name < b.name; });
      std::string text = "Billings for the following customers were created:||";
      for (const TimeBilled& t : made)
        text += money(t.amount) + " for Customer (" + std::to_string(t.customerID) + ")" + t.name + "|";
      // The cut shortens the message, not the billing: a long list may lose its last names here
      // although their invoices are among those created.
      MESSAGE(text.substr(0, 2000), "Invoices Created", ICON::Asterisk, BUTTON::OK);
    } else {
      MESSAGE("No invoices were created.", "No Invoices", ICON::Asterisk, BUTTON::OK);
    }
    if (!made.empty()) {
      // Set before the browse opens, as the batch number is not passed as an argument.
      DECIMALVARIABLE = Batch;
      openProcedure("BrowseARBatch");
    }
  }

  // Walks the customer table in id order instead of the loaded page, so Tag All covers rows not on
  // screen. It hands over its own record and leaves the ARC buffer alone in this code.
  void forEachListed(const std::function<void(const ARCUST_Rec&)>& each) {
    (void)db::forAll(&ARCUST_Rec::KEYCUSTOMERID, [&](const ARCUST_Rec& c) {
      if (passesFilter(c)) each(c);
    });
  }

  struct BRW1Class : BrowseClass {
    TimeBillingWindow& p;
    explicit BRW1Class(TimeBillingWindow& proc) : p(proc) {}
    // The base class loads the page first, since striping works on the rows that are there.
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    TimeBillingWindow& p;
    explicit ThisWindowClass(TimeBillingWindow& proc) : ProcedureWindow(proc.QuickWindow, "GenerateTimeBilling"), p(proc) {
      relates({ARBATCH, ARCUST, ARDETB, SYSTEMS, USERLOG});
      accesses({ARINVB, PRDETAIL, PREMP});
      helpTopic("html/AR_Time_Billing.htm");
      autoEntry({"?InvoiceNumber"});
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARCUST));
      p.List1.bind(b);
      b.AddSortOrder(ARC.KEYCUSTOMERNAME);
      BIND("ShowUnbilled", p.ShowUnbilled);
      BIND("ShowTags", p.ShowTags);
      // The show-tags mode: 1 tagged rows only, 2 untagged rows only.
      BIND("IsTagged", BoundFunction([this](std::span<const Value>) { return Value(p.tagged(ARC.CustomerID) ? 1 : 0); }));
      // The names in this text are those bound above, and IsTagged looks up the customer in ARC.
      // With ShowUnbilled 1 and ShowTags 2, a customer passes when Aging5 is 1 and the id is not
      // in Tags.
      b.SetFilter("(ShowUnbilled=0 OR (ShowUnbilled=1 AND ARC:Aging5=1)) AND (ShowTags=0 OR (ShowTags=1 AND "
                  "IsTagged()=1) OR (ShowTags=2 AND IsTagged()=0))");
      // Makes the check box reload the list by itself. ShowTags has no such link, so its button
      // calls refreshList.
      b.AddResetField(p.ShowUnbilled);
      ownList(b, p.List1, nullptr, false);
      // Enter on a customer presses Proceed, the window's default; a double-click is no billing.
      rowOpens("?Browse:1", "?Proceed", false);
      const auto refreshList = [this] { p.BRW1.ResetSort(true); };
      // UpdateViewRecord brings the selected row into ARC before its id is read; without it the
      // buffer could still hold another row. An empty list or a failed fetch changes no tag.
      const auto toggleRow = [this, refreshList] {
        if (p.BRW1.Records() == 0 || p.BRW1.UpdateViewRecord() != Level::Benign) return;
        p.setTag(ARC.CustomerID, !p.tagged(ARC.CustomerID));
        refreshList();
      };
      onAccepted("?Tag", toggleRow);
      on(EVENT::AlertKey, "?Browse:1", [this, toggleRow] {
        if (p.QuickWindow.event().key == KEY::Space) toggleRow();
      });
      // Tags are emptied first, so a customer tagged earlier but shut out by the check box now
      // loses the tag.
      onAccepted("?TagAll", [this, refreshList] {
        p.Tags.clear();
        p.forEachListed([&](const ARCUST_Rec& c) { p.setTag(c.CustomerID, true); });
        refreshList();
      });
      onAccepted("?UntagAll", [this, refreshList] {
        p.Tags.clear();
        refreshList();
      });
      // The old tags are copied before the list is emptied. With 1, 2 and 3 listed and 2 and 7
      // tagged, the result is 1 and 3; the unlisted 7 is dropped.
      onAccepted("?RevTags", [this, refreshList] {
        const std::vector<Long> before = p.Tags;
        p.Tags.clear();
        p.forEachListed([&](const ARCUST_Rec& c) {
          if (!std::binary_search(before.begin(), before.end(), Long(c.CustomerID))) p.setTag(c.CustomerID, true);
        });
        refreshList();
      });
      onAccepted("?ShowTags", [this, refreshList] {
        p.ShowTags = static_cast<Byte>((p.ShowTags + 1) % 3);
        p.QuickWindow["?ShowTags"].text(p.ShowTags == 1 ? "Showing Tagged" : p.ShowTags == 2 ? "Showing UnTagged" : "Show All");
        refreshList();
      });
      pickField(*this, {"?Batch", "?LookupBatch", [this] { return p.findBatch(); }, [this] { return p.pickBatch(); },
                        [this] { return p.Batch == 0; }});
      onAccepted("?SelectDates", [this] { p.dateRule(); });
      onAccepted("?CalendarFrom", [this] { p.pickDate(DateFrom); });
      onAccepted("?CalendarTo", [this] { p.pickDate(DateTo); });
      // Update comes first because proceed reads the members, not the controls. The tags stay
      // after a run.
      onAccepted("?Proceed", [this, refreshList] {
        Update();
        p.proceed();
        refreshList();
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      return Level::Benign;
    }
    void Opened() override {
      p.QuickWindow["?Browse:1"].alert(KEY::Space);
      p.QuickWindow["?Batch"].alert(KEY::F2);
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      p.open();
      DISPLAY();
    }
    // F2 in the batch field is turned into a press of the lookup button, so both take the same
    // path. Other events, Space on the list included, go on to the base class.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?Batch")) {
        POST(EVENT::Accepted, "?LookupBatch");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

// Each call builds a new window, so tags, batch and invoice number start afresh, while the date
// limits carry over.
void GenerateTimeBilling() {
  TimeBillingWindow w;
  w();
}

}  // namespace crv::billing
