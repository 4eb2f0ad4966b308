/*
 * Runs the window that lists one report kind's saved formats. The browse shows the ARLIMITS rows
 * whose report text is the kind's. Insert, change and delete pass through the browse to the kind's
 * form, while duplicate, print and favourite first load the highlighted row into the ARLIMITS
 * buffer and work from there. The window manager sets up the browse, then routes keys and button
 * presses to these actions. In one-row mode the list is narrowed to a single format id.
 */
#include "frame/printmenu.h"
#include "frame/formats/formatlist.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/browselist.h"
#include "frame/formats/formatregistry.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/memlimit.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

ListColumn dateColumn(bool left) {
  ListColumn c = Column(ARL.ModifyDate, "Modify Date", 50).pic("@d1b");
  if (left) return c.left();
  return c.right();
}

// Members are built in declaration order, and that order matters: the list and window read the
// configuration, and ThisWindow is handed QuickWindow and the kind while it is being constructed,
// so it has to stay last.
class FormatList {
 public:
  explicit FormatList(const FormatListConfig& config)
      : cfg(config),
        kind(*config.kind),
        List1{"?Browse:1",
              {
                  Column(ARL.ReportTitle, config.firstHeader, 150).resize(),
                  Column(ARL.UserID, "User ID", 40),
                  dateColumn(config.dateLeft),
              }},
        View1(ARLIMITS),
        QuickWindow(config.windowId, config.title) {
    // No column shows these fields. LimitID is what the one-row filter tests, and Report is the
    // field the list is ranged on.
    List1.carries(ARL.LimitID).carries(ARL.Locked).carries(ARL.Report);
    // Has to be filled before the window runs, because SetUp gives this field to the browse as its
    // range value.
    ReportText = std::string(kind.report);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 200).icon("Ar.ico").resizable().status({-1});
    w.list("?Browse:1")
        .at(4, 4, 292, 150)
        .imm()
        .tip(cfg.tips.list)
        .msg(cfg.tips.list)
        .from(List1.source())
        .columns(List1.formats());
    w.button("?Insert", "&Insert").at(4, 160, 45, 14).tip(cfg.tips.insert).msg(cfg.tips.insert);
    w.button("?Change", "&Change").at(52, 160, 45, 14).tip(cfg.tips.change).msg(cfg.tips.change);
    w.button("?Delete", "&Delete").at(100, 160, 45, 14).tip(cfg.tips.remove).msg(cfg.tips.remove);
    // The button exists only for kinds with a favourite entry, so later uses of "?Favorite" must
    // repeat this test.
    if (hasFavourites()) {
      w.button("?Favorite", "")
          .at(150, 160, 16, 14)
          .icon("Fave.ico")
          .tip("Add to Favorite Reports")
          .msg("Add to Favorite Reports");
    }
    w.button("?Duplicate", "").at(170, 160, 16, 14).icon("copy.ico").tip("Duplicate Highlighted Report");
    w.button("?Print", "&Print").at(190, 160, 45, 14).tip(cfg.tips.print).msg(cfg.tips.print);
    w.button("?Close", "Close").at(200, 180, 45, 14);
    w.button("?Help", "Help").at(251, 180, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  bool hasFavourites() const { return !kind.favourite.empty(); }
  // Zero means the ordinary list of all the kind's formats.
  bool oneRow() const { return OneRowId != 0; }

  // The highlighted format, read whole into the ARLIMITS buffer.
  bool loadHighlighted() {
    // An empty list or no highlighted row gives false, and the callers then stop without touching
    // whatever the buffer held before.
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return false;
    return BRW1.UpdateViewRecord() == Level::Benign;
  }

  void duplicate() {
    if (!loadHighlighted()) return;
    const bool copied = duplicateFormat(USERID.view());
    if (copied) {
      // A copy adds a row, so the list is positioned again from the file; without a copy only the
      // displayed rows are reloaded.
      BRW1.ResetFromFile();
    } else {
      BRW1.ResetQueue();
    }
  }

  void favourite() {
    if (!loadHighlighted()) return;
    switch (addFavourite(kind, USERID.view())) {
      case FavouriteResult::AlreadyThere:
        BEEP(SOUND::SystemExclamation);
        MESSAGE("This report has already been added to your Favorite Report list.", "Report Already Added",
                ICON::Exclamation);
        break;
      case FavouriteResult::Added:
        MESSAGE("This report has now been added to your Favorite Report list", "Report Added");
        break;
      case FavouriteResult::Failed:
        break;
    }
  }

  void print() {
    // An empty list gets an explanation, whereas a list with rows but none highlighted ends
    // quietly at the load below.
    if (BRW1.Records() == 0) {
      MESSAGE(
          "This report cannot be printed without first creating |a 'Report Format' with the desired report "
          "limits.|Press the Insert button to create a report format.",
          "No Report Format Selected", ICON::Exclamation);
      return;
    }
    if (!loadHighlighted()) return;
    // A format with id 0 needs an id before it can be printed; if none can be given, the run is
    // dropped. A row that has an id skips the call.
    if (ARL.LimitID == 0 && !giveFormatAnId()) return;
    runFormatReport(kind);
  }

  void printPopup() {
    switch (POPUP(ar::kPrintMenu)) {
      case 1:
        print();
        break;
      case 2:
        // Straight to the printer for this one run only, whatever became of it.
        GLO.PRINTPREVIEW = 0;
        print();
        GLO.PRINTPREVIEW = 1;
        break;
      default:
        break;
    }
  }

  // Held by reference, so the configuration must outlive this object.
  const FormatListConfig& cfg;
  const FormatKind& kind;
  BrowseList List1;
  db::View View1;
  Str<30> ReportText;
  Long OneRowId = 0;

  Window QuickWindow;

  struct BRW1Class : BrowseClass {
    FormatList& p;
    explicit BRW1Class(FormatList& proc) : p(proc) {}

    // Loading a page replaces the rows, so the striping is applied after the base class has filled
    // them.
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }

    // Deletion is stopped here, before the base class can confirm or carry it out. The row is read
    // first so that the lock test sees the record's own owner and lock; a row that cannot be read
    // is not deleted either. Other requests pass straight on.
    Level Ask(Long request) override {
      if (request == DeleteRecord) {
        if (UpdateViewRecord() != Level::Benign) return Level::Notify;
        if (deleteRefusedByLock(ARL, USERID.view())) {
          MESSAGE(lockMessage(ARL.UserID.view()), "Report Cannot Be Deleted", ICON::Exclamation);
          return Level::Notify;
        }
      }
      return BrowseClass::Ask(request);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    FormatList& p;
    explicit ThisWindowClass(FormatList& proc)
        : ProcedureWindow(proc.QuickWindow, std::string(proc.kind.list)), p(proc) {
      if (p.hasFavourites()) {
        relates({ARLIMITS, MEMLIMIT, USERFILE});
      } else {
        relates({ARLIMITS, USERFILE});
      }
      helpTopic(p.cfg.helpTopic);
    }

    Level SetUp() override {
      // With GlobalReportLimit at 57, only format 57 is listed, and only if it belongs to this
      // kind, since the report range still applies. A value of 0 gives the full list.
      if (p.cfg.oneRowMode) p.OneRowId = static_cast<Long>(GlobalReportLimit);
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARLIMITS));
      p.List1.bind(b);
      b.AddSortOrder(ARL.KEYREPORT);
      b.AddRange(ARL.Report, p.ReportText);
      if (p.oneRow()) {
        // The filter is text evaluated at run time, so the variable must be bound under exactly
        // the name the filter uses.
        BIND("OneRowId", p.OneRowId);
        b.SetFilter("ARL:LimitID = OneRowId");
      }
      // When the list is opened only to view, the browse gets no update buttons to act on.
      if (Request != ViewRecord) {
        Window& w = p.QuickWindow;
        b.InsertControl = w.feq("?Insert");
        b.ChangeControl = w.feq("?Change");
        b.DeleteControl = w.feq("?Delete");
      }
      // This number comes back in CallProcedure, which opens the kind's form for it.
      b.AskProcedure = 1;
      ownList(b, p.List1);
      return Level::Benign;
    }

    void Opened() override {
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      Window& w = p.QuickWindow;
      // Without this alert the right click on Print would not reach TakeEvent as an alert key.
      w["?Print"].alert(KEY::MouseRight);
      if (p.oneRow()) {
        w["?Insert"].hide();
        w["?Delete"].hide();
        if (p.hasFavourites()) w["?Favorite"].hide();
      }
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::Insert);
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?Print")) {
        p.printPopup();
        return Level::Notify;
      }
      // The key is turned into a press of the Insert button, so both take the same path.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert && Request != ViewRecord) {
        POST(EVENT::Accepted, "?Insert");
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Duplicate")) {
        p.duplicate();
      } else if (p.hasFavourites() && f == w.feq("?Favorite")) {
        p.favourite();
      } else if (f == w.feq("?Print")) {
        p.print();
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      } else if (f == w.feq("?Close")) {
        SetResponse(RequestCompleted);
      }
      // Insert, Change and Delete match none of the branches above and are left to the base class.
      return ProcedureWindow::TakeAccepted();
    }

    Level TakeWindowEvent() override {
      if (EVENT() == EVENT::OpenWindow) SELECT("?Browse:1");
      return ProcedureWindow::TakeWindowEvent();
    }

    void CallProcedure(int number, Long) override {
      // The request argument is ignored because the form takes its request from GLOBALREQUEST.
      if (number == 1) openProcedure(p.kind.form);
    }
  } ThisWindow{*this};
};


}  // namespace

// The list lives on the stack and the call returns once the window has closed, so the
// configuration need only last that long.
void runFormatList(const FormatListConfig& config) {
  FormatList list(config);
  list();
}

const FormatListConfig* findFormatList(std::string_view report) { return FormatRegistry<FormatListConfig>::find(report); }

}  // namespace crv::ar
