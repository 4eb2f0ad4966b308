/*
 * Runs a window procedure from start to shutdown out of what was declared for it: files, lists,
 * controls and handlers. The declaring calls only append to vectors; Init then opens the files,
 * calls SetUp, opens the window and hands the declared lists to sort headers and column auto-fit.
 * Init opens the files before SetUp, so a file named in SetUp comes too late for it, while a list
 * or control named there is still picked up. Each event passes the sort headers, field navigation,
 * auto-fit and the row actions before WindowManager sees it. Kill shuts the helpers down and
 * closes the files that were counted as opened.
 */
#include "frame/procedurewindow.h"

#include <utility>

#include "frame/browselist.h"
#include "frame/module.h"
#include "platform/abc/browse.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/calc.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using abc::Level;
using namespace crv::ui;

// An empty order puts the browse's own sort back; any other replaces it, and the locator, when
// there is one, is then set from the new sort. Without a browse nothing happens.
void BrowseSortHeader::SetSortOrder(std::string_view order) {
  if (!Browse) return;
  if (!order.empty()) {
    Browse->ReplaceSort(order, Locator);
    if (Locator) Browse->SetLocatorFromSort();
  } else {
    Browse->RestoreSort();
    Browse->ResetSort(true);
  }
}

ProcedureWindow::ProcedureWindow(ui::Window& window, std::string procedureName)
    : window_(window), name_(std::move(procedureName)) {}

ProcedureWindow::~ProcedureWindow() = default;

void ProcedureWindow::relates(std::initializer_list<db::File> files) {
  relates_.insert(relates_.end(), files.begin(), files.end());
}

void ProcedureWindow::relates(const std::vector<db::File>& files) {
  relates_.insert(relates_.end(), files.begin(), files.end());
}

void ProcedureWindow::accesses(std::initializer_list<db::File> files) {
  accesses_.insert(accesses_.end(), files.begin(), files.end());
}

void ProcedureWindow::autoEntry(std::initializer_list<std::string_view> controls) {
  // Kept apart from the list itself, so that a declaration naming no controls still starts the
  // section in Init.
  autoEntryDeclared_ = true;
  for (std::string_view c : controls) autoEntry_.emplace_back(c);
}

void ProcedureWindow::autoEntry(const std::vector<std::string>& controls) {
  autoEntryDeclared_ = true;
  autoEntry_.insert(autoEntry_.end(), controls.begin(), controls.end());
}

void ProcedureWindow::fieldNavigation(std::initializer_list<std::string_view> excluded) {
  navigates_ = true;
  for (std::string_view c : excluded) excluded_.emplace_back(c);
}

void ProcedureWindow::ownList(abc::BrowseClass& browse, BrowseList& list, abc::LocatorClass* locator,
                              bool rowAction) {
  ownList(browse, list.queue(), list.list(), locator, rowAction);
}

// Browse, queue and locator are kept as plain pointers and must outlive their use here. The header
// sits on the heap, so a pointer from SortHeader stays good when lists_ grows and moves its
// entries.
void ProcedureWindow::ownList(abc::BrowseClass& browse, QueueBase& queue, std::string_view list,
                              abc::LocatorClass* locator, bool rowAction) {
  OwnedList o;
  o.rowAction = rowAction;
  o.browse = &browse;
  o.queue = &queue;
  o.list = std::string(list);
  o.header = std::make_unique<BrowseSortHeader>();
  o.header->Browse = &browse;
  o.header->Locator = locator;
  lists_.push_back(std::move(o));
}

BrowseSortHeader* ProcedureWindow::SortHeader(std::string_view list) {
  for (OwnedList& o : lists_) {
    // Control numbers are compared, not the names as written.
    if (window_.feq(o.list) == window_.feq(list)) return o.header.get();
  }
  return nullptr;
}

bool ProcedureWindow::openTables() {
  for (const db::File& f : relates_) {
    if (Relate::get(f).Open() != Level::Benign) return false;
    // Counted only after a successful open: if the second of three files fails, the count stays 1
    // and closeTables closes just the first.
    ++relatesOpened_;
  }
  for (const db::File& f : accesses_) {
    if (Access::get(f).Open() != Level::Benign) return false;
    ++accessesOpened_;
  }
  return true;
}

// Closes in the reverse of the opening order, accesses before relates. The counts end at zero, so
// a second call closes nothing.
void ProcedureWindow::closeTables() {
  for (int i = accessesOpened_ - 1; i >= 0; --i) Access::get(accesses_[static_cast<std::size_t>(i)]).Close();
  for (int i = relatesOpened_ - 1; i >= 0; --i) Relate::get(relates_[static_cast<std::size_t>(i)]).Close();
  accessesOpened_ = relatesOpened_ = 0;
}

Level ProcedureWindow::Init() {
  abc::errorsInUse().SetProcedureName(name_);
  Level rv = WindowManager::Init();
  if (rv != Level::Benign) return rv;
  // Files opened before the failing one stay open until Kill closes them.
  if (!openTables()) return Level::Notify;
  rv = SetUp();
  if (rv != Level::Benign) return rv;
  AddItem(GCalc);
  if (!helpTopic_.empty()) {
    Help.Init(HELPNAME.clip());
    Help.SetTopic(helpTopic_);
    AddItem(Help);
  }
  Open(window_);
  ds_VisibleOnDesktop(window_);
  if (!crv::AnyFont.Disable) WindowFont.ApplyUserFont(window_, crv::AnyFont);
  AutoFit.Init(window_);
  for (OwnedList& o : lists_) {
    const db::View& view = o.browse->View();
    o.header->Init(*o.queue, o.list, view);
    AutoFit.AddList(o.list);
  }
  Resizer.Init(window_);
  AddItem(Resizer);
  if (autoEntryDeclared_) {
    ModuleAutoEntry.InitSection(name_);
    for (const std::string& c : autoEntry_) ModuleAutoEntry.RegControl(c);
  }
  Opened();
  if (navigates_) {
    for (const std::string& c : excluded_) Navigator.AddExcludedControl(window_.feq(c));
    // Enter on such a list presses its row's button instead of moving on.
    for (const RowButton& r : rowButtons_) Navigator.AddExcludedControl(window_.feq(r.list));
    Navigator.Init(window_);
  }
  return Level::Benign;
}

void ProcedureWindow::Open(ui::Window& w) {
  WindowManager::Open(w);
  Spell.Init(w, spellWindow_, MOD.SpellLanguage.clip());
}

void ProcedureWindow::SetAlerts() {
  WindowManager::SetAlerts();
  window_.alert(KEY::F7);
  for (OwnedList& o : lists_) {
    // Headers get their Init only after the window is open; one not yet initialised is passed
    // over.
    if (o.header->initialised()) o.header->SetAlerts();
  }
}

bool ProcedureWindow::takeRowDoubleClick() {
  const EventInfo& ev = window_.event();
  if (ev.event != EVENT::AlertKey || ev.key != KEY::MouseLeft2) return false;
  for (OwnedList& o : lists_) {
    if (!o.rowAction || ev.field != window_.feq(o.list)) continue;
    // The column auto-fit alerts the double-click for its dividers; one on a row is still
    // the list's own action (select, or change).
    Control& list = window_[o.list];
    const int row = list.mouseDownRow();
    // With 5 rows and row 1 selected, a press on row 3 moves the selection there; an answer of 0
    // or 6 is no row and leaves it. The browse is told directly, before the Accepted posted below
    // is handled.
    if (row >= 1 && row <= list.rowCount() && row != list.selected()) {
      list.setSelected(row);
      o.browse->TakeNewSelection();
    }
    POST(EVENT::Accepted, o.list);
    return true;
  }
  return false;
}

void ProcedureWindow::rowOpens(std::string_view list, std::string_view button, bool doubleClick) {
  rowButtons_.push_back({std::string(list), std::string(button), doubleClick});
}

// Turns Enter or a double-click on a declared list into a press of its button. The first entry for
// the list decides.
bool ProcedureWindow::takeRowOpens() {
  const EventInfo& ev = window_.event();
  const bool doubleClick = ev.key == KEY::MouseLeft2;
  // A double-click comes as the list's Accepted, or as its alerted key where the column
  // auto-fit listens for a double-click on a divider (and has let this one go).
  if (ev.event != EVENT::Accepted && !(ev.event == EVENT::AlertKey && doubleClick)) return false;
  for (const RowButton& r : rowButtons_) {
    if (ev.field == 0 || ev.field != window_.feq(r.list)) continue;
    // Not taken here, so takeRowDoubleClick may still treat it as the list's own action.
    if (doubleClick && !r.doubleClick) return false;
    Control& list = window_[r.list];
    if (doubleClick) {
      const int row = list.mouseDownRow();
      if (row >= 1 && row <= list.rowCount() && row != list.selected()) {
        list.setSelected(row);
        // Posted ahead of the button's Accepted, so the new row is announced first.
        POST(EVENT::NewSelection, r.list);
      }
    }
    const Control* button = window_.find(r.button);
    // An empty list or a missing, hidden or disabled button presses nothing, yet the event still
    // counts as taken.
    if (list.rowCount() > 0 && button && button->visible() && button->enabled()) POST(EVENT::Accepted, r.button);
    return true;
  }
  return false;
}

// The order matters: takeRowOpens comes before takeRowDoubleClick, so a list declared for both
// presses its button. Spell's answer is not used, and the event goes on to WindowManager either
// way.
Level ProcedureWindow::TakeEvent() {
  for (OwnedList& o : lists_) {
    if (o.header->TakeEvents()) return Level::Notify;
  }
  if (Navigator.TakeEvent()) return Level::Notify;
  if (AutoFit.TakeEvent()) return Level::Notify;
  if (takeRowOpens()) return Level::Notify;
  if (takeRowDoubleClick()) return Level::Notify;
  Spell.TakeEvent();
  return WindowManager::TakeEvent();
}

void ProcedureWindow::on(int event, std::string_view control, Handler h) {
  handlers_.push_back({event, std::string(control), std::move(h)});
}

// Only the first handler registered for an event and control runs; a later one for the same pair
// is never reached. An event without a field runs none.
Level ProcedureWindow::runHandler(int event) {
  const int field = window_.event().field;
  if (field == 0) return Level::Benign;
  for (ControlHandler& h : handlers_) {
    if (h.event == event && window_.feq(h.control) == field) return h.handler();
  }
  return Level::Benign;
}

Level ProcedureWindow::TakeAccepted() {
  const Level rv = WindowManager::TakeAccepted();
  // The handler runs only when the base class answers Benign; its own answer then becomes the
  // result.
  return rv != Level::Benign ? rv : runHandler(EVENT::Accepted);
}

Level ProcedureWindow::TakeSelected() {
  const Level rv = WindowManager::TakeSelected();
  return rv != Level::Benign ? rv : runHandler(EVENT::Selected);
}

Level ProcedureWindow::TakeNewSelection() {
  const Level rv = WindowManager::TakeNewSelection();
  return rv != Level::Benign ? rv : runHandler(EVENT::NewSelection);
}

Level ProcedureWindow::TakeFieldEvent() {
  const Level rv = WindowManager::TakeFieldEvent();
  if (rv != Level::Benign) return rv;
  const int event = window_.event().event;
  // These three have their handlers run from their own Take methods; going on here would run them
  // a second time.
  if (event == EVENT::Accepted || event == EVENT::Selected || event == EVENT::NewSelection) return Level::Benign;
  return runHandler(event);
}

Level ProcedureWindow::Kill() {
  Spell.Kill();
  for (OwnedList& o : lists_) o.header->Kill();
  AutoFit.Kill();
  const Level rv = WindowManager::Kill();
  // Done whatever WindowManager::Kill answered, and after it; its answer is still the one
  // returned.
  closeTables();
  return rv;
}

}  // namespace crv::ar
