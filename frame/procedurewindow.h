#pragma once
// The window manager every window procedure of the module stands on. A procedure declares
// what it is — its name, its tables, its lists, its help topic, its remembered entries — and
// keeps to its layout, its rules and what it hands back; the wiring of the shared window
// services is done here, always in the same order:
//
//   Init    the procedure's name to the error object; the request (WindowManager::Init);
//           its tables opened (relates: through the relation managers, accesses: through
//           the file managers); SetUp (the procedure's lists and its form record); the
//           calculator key and the help topic; the window opened (Open: the spell checker
//           starts) and kept on the visible desktop; the user's window font unless
//           AnyFont.Disable; each owned list's sort header and column auto-fit; the resizer;
//           the remembered-entries section; Opened; last, the field navigator (when
//           declared).
//   SetAlerts  F7 (spell check) and each sort header's alerts.
//   TakeEvent  the sort headers, the field navigator, the column auto-fit (any of them that
//           takes the event ends it), Enter or a double-click on a row of a list declared
//           with rowOpens (its button), a double-click on an owned list's row (the list's own
//           action: select or change), the spell checker; then the window's own handling.
//   Kill    the spell checker, the sort headers and the column auto-fit end; the window
//           closes (WindowManager::Kill); the tables close in the reverse order.
//
//   struct ThisWindowClass : ProcedureWindow {
//     ThisWindowClass(CustomerList& p) : ProcedureWindow(p.QuickWindow, "BrowseARCust"), p(p) {
//       relates({ARCUST, ARINV});  accesses({ARRCPT});
//       helpTopic("html/AR_Customers.htm");  autoEntry({"?Locator"});
//     }
//     Level SetUp() override { …BRW1.Init…; ownList(p.BRW1, p.List1, &p.Locator1); return Level::Benign; }
//     void Opened() override { Resizer.SetStrategy("?Browse:1", …); }
//   } ThisWindow{*this};
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/anyfont.h"
#include "frame/columnautofit.h"
#include "frame/fieldnavigator.h"
#include "frame/sortheader.h"
#include "frame/spellchecker.h"
#include "platform/abc/resize.h"
#include "platform/abc/window.h"
#include "platform/db/file.h"
#include "platform/suite/crvmisc/openers.h"

namespace crv::db {
class View;
}  // namespace crv::db
namespace crv::abc {
class BrowseClass;
class LocatorClass;
}  // namespace crv::abc

namespace crv::ar {

class BrowseList;

// The column-header sort of one list, handed to its browse: a header order replaces the
// browse's own (the locator follows its first column); no order gives the browse its own
// back.
class BrowseSortHeader : public SortHeaderClass {
 public:
  abc::BrowseClass* Browse = nullptr;
  abc::LocatorClass* Locator = nullptr;
  void SetSortOrder(std::string_view order) override;
};

class ProcedureWindow : public abc::WindowManager {
 public:
  ProcedureWindow(ui::Window& window, std::string procedureName);
  ~ProcedureWindow() override;

  // ---- what the procedure declares (in its constructor)
  // Tables opened through their relation managers / file managers, in this order, while
  // the window runs.
  void relates(std::initializer_list<db::File> files);
  void relates(const std::vector<db::File>& files);
  void accesses(std::initializer_list<db::File> files);
  void helpTopic(std::string topic) { helpTopic_ = std::move(topic); }
  // The remembered-entries section is the procedure's name; these controls remember.
  void autoEntry(std::initializer_list<std::string_view> controls);
  void autoEntry(const std::vector<std::string>& controls);
  // Enter and the arrow keys move from field to field (most windows leave it off), except
  // on the controls named (a form's OK button).
  void fieldNavigation(std::initializer_list<std::string_view> excluded = {});
  // The number the spell checker knows the window by.
  void spellWindow(int number) { spellWindow_ = number; }

  // ---- in SetUp: a list the window owns (sort header, column auto-fit and, unless
  // rowAction is false, a double-click on a row does the list's own action)
  void ownList(abc::BrowseClass& browse, BrowseList& list, abc::LocatorClass* locator = nullptr,
               bool rowAction = true);
  void ownList(abc::BrowseClass& browse, QueueBase& queue, std::string_view list,
               abc::LocatorClass* locator = nullptr, bool rowAction = true);

  // ---- a list whose row's action is one of the window's buttons (a queue list, or a browse
  // that neither selects nor changes): Enter on a row presses `button` (the list's Select,
  // Change or Proceed, or the window's default), as Enter on an owned browse does its own
  // action; so does a double-click, unless `doubleClick` is false (the click's own use).
  void rowOpens(std::string_view list, std::string_view button, bool doubleClick = true);

  // ---- a control's own rules: one small function per control and event, run after the
  // frame's own handling of the event (OK and Cancel of a form, the field last selected).
  // Answering anything but Level::Benign ends the event there, as a Take… method's answer
  // does. A procedure that overrides TakeAccepted/TakeSelected/TakeNewSelection calls
  // ProcedureWindow's, so the handlers still run.
  //   onAccepted("?LookupJob", [this] { return lookUpJob(); });
  //   onAccepted("?Insert", [this] { insertLine(); });    // a void handler answers Benign
  using Handler = std::function<abc::Level()>;
  template <class F>
  void onAccepted(std::string_view control, F f) { on(ui::EVENT::Accepted, control, handler(std::move(f))); }
  // An accepted control's rule for what the user entered there: look-ups, fills, layout
  // changes. The accept-all pass of OK (AcceptingAll) leaves it out, so OK only checks.
  template <class F>
  void onEntered(std::string_view control, F f) {
    on(ui::EVENT::Accepted, control, [this, h = handler(std::move(f))] { return AcceptingAll() ? abc::Level::Benign : h(); });
  }
  template <class F>
  void onSelected(std::string_view control, F f) { on(ui::EVENT::Selected, control, handler(std::move(f))); }
  template <class F>
  void onNewSelection(std::string_view control, F f) { on(ui::EVENT::NewSelection, control, handler(std::move(f))); }
  // Any other field event of a control (EVENT::Drop, EVENT::AlertKey …), after TakeFieldEvent.
  void on(int event, std::string_view control, Handler h);
  template <class F>
    requires(!std::is_same_v<F, Handler>)
  void on(int event, std::string_view control, F f) {
    on(event, control, handler(std::move(f)));
  }

  // ---- the wiring (override SetUp and Opened instead)
  abc::Level Init() final;
  abc::Level Kill() override;
  void Open(ui::Window& w) override;
  void SetAlerts() override;
  abc::Level TakeEvent() override;
  abc::Level TakeAccepted() override;
  abc::Level TakeSelected() override;
  abc::Level TakeNewSelection() override;
  abc::Level TakeFieldEvent() override;

  const std::string& ProcedureName() const { return name_; }
  // The sort header of the owned list `list` ("?Browse:1"); null when not owned.
  BrowseSortHeader* SortHeader(std::string_view list);

  // The shared services, for what a procedure adds to them (resizing strategies …).
  AnyFontClass WindowFont;
  ColumnAutoFit AutoFit;
  FieldNavigator Navigator;
  SpellChecker Spell;
  abc::WindowResizeClass Resizer;
  tagHTMLHelp Help;

 protected:
  // The procedure's set-up before the window opens: lists, ranges, the form's record
  // (AddUpdateFile, PrimeUpdate). Anything but Level::Benign ends the window.
  virtual abc::Level SetUp() { return abc::Level::Benign; }
  // After the window is open and wired, before the field navigator starts: the
  // procedure's own finishing touches.
  virtual void Opened() {}
  // Whether the double-click on a row of an owned list did the list's action.
  bool takeRowDoubleClick();
  // Whether Enter (or a double-click) on a list declared with rowOpens pressed its button.
  bool takeRowOpens();

 private:
  struct OwnedList {
    abc::BrowseClass* browse = nullptr;
    QueueBase* queue = nullptr;
    std::string list;
    bool rowAction = true;
    std::unique_ptr<BrowseSortHeader> header;
  };
  bool openTables();
  void closeTables();
  template <class F>
  static Handler handler(F f) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      return [f = std::move(f)]() mutable {
        f();
        return abc::Level::Benign;
      };
    } else {
      return Handler(std::move(f));
    }
  }
  // The handler of this event on the control it came from; Benign when there is none.
  abc::Level runHandler(int event);
  struct ControlHandler {
    int event;
    std::string control;
    Handler handler;
  };

  ui::Window& window_;
  std::string name_;
  std::string helpTopic_;
  std::vector<db::File> relates_;
  std::vector<db::File> accesses_;
  int relatesOpened_ = 0;
  int accessesOpened_ = 0;
  std::vector<std::string> autoEntry_;
  bool autoEntryDeclared_ = false;
  bool navigates_ = false;
  std::vector<std::string> excluded_;
  int spellWindow_ = 1;
  std::vector<OwnedList> lists_;
  struct RowButton {
    std::string list;
    std::string button;
    bool doubleClick = true;
  };
  std::vector<RowButton> rowButtons_;
  std::vector<ControlHandler> handlers_;
};

}  // namespace crv::ar
