// The accept loop: a thread's open windows, the user's actions turned into the runtime's
// events, posted events (also from other threads), and the runtime's operations on the
// thread's top window.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/textline.h"
#include "platform/runtime/threads.h"
#include "platform/ui/caret.h"
#include "platform/ui/internal.h"
#include "platform/ui/waithook.h"
#include "platform/ui/window.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

namespace crv::ui {

namespace {

// Shared by the loops of all threads, hence atomic. accept() loads it once and calls that copy, so
// a change made meanwhile cannot turn the tested pointer into null before the call.
std::atomic<void (*)()> gWaitHook{nullptr};  // setWaitHook

// An event on its way from another thread. The control is named by feq or by id; an id stays text
// until takeInbox() looks it up, because the sender's windows are not the receiver's. An id that
// the receiving window does not have becomes field 0.
struct Posted {
  int event = 0;
  int feq = 0;
  std::string id;  // resolved in the receiving thread's window
};

// What one thread has of the UI: its driver, its open windows, the events it handled last,
// and the events other threads posted to it.
struct ThreadUi {
  int number = 0;
  std::shared_ptr<UiDriver> driver;
  std::vector<Window*> stack;
  std::deque<std::string> history;
  // Guards inbox alone. The stack, the history and the carets are used without a lock, through
  // tls(), so only the owning thread may touch them.
  std::mutex inboxMutex;
  std::deque<Posted> inbox;
  // The front end's caret reports, by window and control; a window's go when it closes.
  std::map<std::pair<const Window*, int>, Caret> carets;
  // Goes up by one with each report, so a caret's number tells a newer report from an older one,
  // across all windows of the thread.
  unsigned long caretReports = 0;

  ThreadUi();
  ~ThreadUi();
};

// A static inside a function is made at its first use, so the registry works whatever the order in
// which other files' statics are initialised.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<int, ThreadUi*>& registry() {
  static std::map<int, ThreadUi*> r;
  return r;
}

ThreadUi::ThreadUi() : number(THREAD()) {
  std::lock_guard lock(registryMutex());
  registry()[number] = this;
}
// POST() holds the same mutex for as long as it uses a ThreadUi of another thread, so this
// destructor waits until that event is handed over.
ThreadUi::~ThreadUi() {
  std::lock_guard lock(registryMutex());
  registry().erase(number);
}

// Made when a thread first touches the UI, and only then entered in the registry. Until that
// moment a POST() to the thread finds nobody and the event is dropped.
ThreadUi& tls() {
  thread_local ThreadUi t;
  return t;
}

constexpr std::size_t kHistory = 24;

// The kinds whose text is edited in contents_ and checked and stored when the focus leaves. A
// DropList is not one of them: its value is the chosen row, stored at once.
bool isEntryLike(CtlKind k) {
  return k == CtlKind::Entry || k == CtlKind::Text || k == CtlKind::Spin || k == CtlKind::Combo || k == CtlKind::DropCombo;
}

}  // namespace

// Private access for the loop.
struct WindowRun {
  using Step = Window::Step;
  using K = Step::Kind;

  // fromAction says whether the event belongs to what the user just did. cancelAction() removes
  // such steps; events posted by the program pass false, survive it, and carry no key of the
  // user's.
  static Step deliver(int event, int field, bool fromAction = true) {
    Step s;
    s.kind = K::Deliver;
    s.fromAction = fromAction;
    s.ev.event = event;
    s.ev.field = field;
    return s;
  }
  static Step make(K kind, int feq = 0, int index = 0) {
    Step s;
    s.kind = kind;
    s.feq = feq;
    s.index = index;
    return s;
  }

  // Goes through the steps backwards so that they keep their order in the queue: A, B put before a
  // waiting C run as A, B, C. A step's follow-ups thus finish before anything that was queued
  // earlier.
  static void pushFront(Window& w, std::vector<Step> steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) w.steps_->push_front(std::move(*it));
  }
  // Drops what is left of the user's action, as when a field's text is refused or the program
  // selects another control: a click on a button then never presses it. A SELECT() sweep in
  // progress ends with it.
  static void cancelAction(Window& w) {
    auto& q = *w.steps_;
    q.erase(std::remove_if(q.begin(), q.end(), [](const Step& s) { return s.fromAction; }), q.end());
    w.sweeping_ = false;
  }

  // expand() returns with this before it queues its collected steps, so none of a refused action's
  // steps run.
  static void refuse(Window& w, const UserAction& a, const std::string& why) { driver().refused(w, a, why); }

  // Usable by the user: there, shown and enabled.
  static Control* usable(Window& w, int feq) {
    Control* c = w.find(feq);
    if (!c) return nullptr;
    if (c->kind() == CtlKind::Item || c->kind() == CtlKind::Menu) return c->enabled() ? c : nullptr;
    return c->visible() && c->enabled() ? c : nullptr;
  }

  static bool keyAlerted(Window& w, const Control* c, int key) { return (c && c->alerted(key)) || w.alerted(key); }

  // The key's usual action, or the alert events around it.
  static std::vector<Step> alertOr(Window& w, const Control* c, int key, std::vector<Step> usual) {
    // An alerted key gives two events. PreAlertKey comes first; what the key normally does follows
    // only if the program calls CYCLE() on it; AlertKey comes last in either case. A key that is
    // not alerted passes through unchanged.
    if (!keyAlerted(w, c, key)) return usual;
    std::vector<Step> out;
    Step pre = deliver(EVENT::PreAlertKey, w.focus_);
    pre.ev.key = key;
    out.push_back(pre);
    Step after = make(K::AfterPreAlert, w.focus_);
    after.key = key;
    // The usual steps travel inside this step, since whether they run is known only after the
    // program has handled PreAlertKey.
    after.then = std::make_shared<std::vector<Step>>(std::move(usual));
    out.push_back(std::move(after));
    return out;
  }

  // The target goes in the step's index. Leaving for the field that already has the focus
  // completes nothing; target 0, used for tabs and menu items, takes no focus but still completes
  // the field being edited.
  static Step leave(int target) { return make(K::Complete, 0, target); }
  // Leaving for the window's Cancel: text that cannot be taken is dropped, not refused.
  static Step leaveForgiving(int target) {
    // In a Complete step key is no key but a flag: 1 means forgiving.
    Step s = make(K::Complete, 0, target);
    s.key = 1;
    return s;
  }

  // ---- user actions --------------------------------------------------------------------

  static void expand(Window& w, const UserAction& a) {
    using AK = UserAction::Kind;
    // Steps are collected here and queued together at the end; no event is delivered from this
    // function. The program's handlers run between the steps, so a step carries a feq and looks
    // its control up again when its turn comes.
    std::vector<Step> s;
    w.actionKey_ = 0;
    w.actionText_.clear();
    switch (a.kind) {
      case AK::None:
        return;
      case AK::Timer:
        s.push_back(deliver(EVENT::Timer, 0));
        break;
      case AK::Close:
        s.push_back(deliver(EVENT::CloseWindow, 0));
        break;
      case AK::Resize:
        // The new size is in place before Sized is delivered, so the handler lays the window out
        // by it.
        w.w_ = a.width;
        w.h_ = a.height;
        w.note({Change::What::Window, 0, PROP::Width});
        s.push_back(deliver(EVENT::Sized, 0));
        break;
      case AK::Move:
        w.x_ = a.x;
        w.y_ = a.y;
        w.note({Change::What::Window, 0, PROP::Xpos});
        s.push_back(deliver(EVENT::Moved, 0));
        break;
      case AK::Maximize:
        s.push_back(deliver(EVENT::Maximize, 0));
        // The flags change at once while both events still wait in s, so the handler of the first
        // event already finds the window in its new state. Iconize and Restore work the same way.
        w.maximized_ = true;
        w.iconized_ = false;
        s.push_back(deliver(EVENT::Maximized, 0));
        break;
      case AK::Iconize:
        s.push_back(deliver(EVENT::Iconize, 0));
        w.iconized_ = true;
        s.push_back(deliver(EVENT::Iconized, 0));
        break;
      case AK::Restore:
        s.push_back(deliver(EVENT::Restore, 0));
        w.iconized_ = false;
        w.maximized_ = false;
        s.push_back(deliver(EVENT::Restored, 0));
        break;
      case AK::Type: {
        Control* c = usable(w, a.feq);
        if (!c || !isEntryLike(c->kind())) return refuse(w, a, "no entry there to type into");
        if (c->isReadOnly()) return refuse(w, a, c->id() + " is read-only");
        // Order matters: the field being left is completed first, and if its text is refused the
        // remaining steps are dropped, so the focus stays and the new text is not set. The key
        // that ended the typing is handled last, when the text is in place.
        s.push_back(leave(c->feq()));
        s.push_back(make(K::FocusTo, c->feq()));
        Step t = make(K::SetText, c->feq());
        t.text = a.text;
        s.push_back(std::move(t));
        if (a.key != KEY::None) {
          Step k = make(K::KeyPress, c->feq());
          k.key = a.key;
          s.push_back(std::move(k));
        }
        break;
      }
      case AK::Press: {
        Control* c = usable(w, a.feq);
        if (!c) return refuse(w, a, "the control cannot be used now");
        w.actionKey_ = KEY::MouseLeft;
        switch (c->kind()) {
          case CtlKind::Button:
            // The window's Cancel must work even when the field being edited holds text that
            // cannot be stored, so it leaves forgivingly; other buttons do not.
            s.push_back(c->feq() == w.cancelControl_ ? leaveForgiving(c->feq()) : leave(c->feq()));
            s.push_back(make(K::FocusTo, c->feq()));
            s.push_back(make(K::PressButton, c->feq()));
            break;
          case CtlKind::Check:
            s.push_back(leave(c->feq()));
            s.push_back(make(K::FocusTo, c->feq()));
            s.push_back(make(K::Toggle, c->feq()));
            break;
          case CtlKind::Radio:
            s.push_back(leave(c->feq()));
            s.push_back(make(K::FocusTo, c->feq()));
            s.push_back(make(K::ChooseRadio, c->feq()));
            break;
          case CtlKind::Tab: {
            Control* sheet = c->parent();
            if (!sheet) return refuse(w, a, "a tab outside a sheet");
            const auto tabs = sheet->tabs();
            // Tabs are chosen by their place in the sheet counted from 1, so the second tab gives
            // 2.
            const int index = static_cast<int>(std::find(tabs.begin(), tabs.end(), c) - tabs.begin()) + 1;
            s.push_back(leave(0));
            s.push_back(make(K::TabChange, sheet->feq(), index));
            break;
          }
          case CtlKind::Item:
            s.push_back(leave(0));
            s.push_back(deliver(EVENT::Accepted, c->feq()));
            break;
          default:
            if (!c->focusable()) return refuse(w, a, c->id() + " cannot take the focus");
            s.push_back(leave(c->feq()));
            s.push_back(make(K::FocusTo, c->feq()));
            break;
        }
        break;
      }
      case AK::Menu: {
        Control* c = usable(w, a.feq);
        if (!c || c->kind() != CtlKind::Item) return refuse(w, a, "no menu item there");
        s.push_back(leave(0));
        s.push_back(deliver(EVENT::Accepted, c->feq()));
        break;
      }
      case AK::Key: {
        w.actionKey_ = a.key;
        // A UTF-8 character is at most four bytes long, so one typed character fits.
        w.actionText_ = a.text.substr(0, 4);
        // A key aimed at a control without the focus moves the focus there first. The KeyPress
        // step itself goes by the focus of that later moment, not by the feq it carries.
        if (a.feq != 0 && a.feq != w.focus_) {
          Control* c = usable(w, a.feq);
          if (!c || !c->focusable()) return refuse(w, a, "the control cannot take the focus");
          s.push_back(leave(c->feq()));
          s.push_back(make(K::FocusTo, c->feq()));
        }
        Step k = make(K::KeyPress, a.feq);
        k.key = a.key;
        s.push_back(std::move(k));
        break;
      }
      case AK::PickRow:
      case AK::DoubleClick: {
        Control* c = usable(w, a.feq);
        if (!c || c->kind() != CtlKind::List) return refuse(w, a, "no list there");
        if (a.row < 1 || a.row > c->rowCount()) return refuse(w, a, "the list has no row " + std::to_string(a.row));
        const bool dbl = a.kind == AK::DoubleClick;
        const int key = (dbl ? KEY::MouseLeft2 : KEY::MouseLeft) | KEY::modifiers(a.key);
        w.actionKey_ = key;
        // Set before any event goes out, so that handlers can ask which row and column the mouse
        // was on. Here, unlike the highlight, it changes even when the key is alerted and the row
        // is not selected.
        c->mouseRow_ = a.row;
        c->mouseField_ = std::max(1, a.column);
        c->mouseZone_ = LISTZONE::Field;
        s.push_back(leave(c->feq()));
        s.push_back(make(K::FocusTo, c->feq()));
        // With the mouse key alerted these steps wait for a CYCLE() on PreAlertKey. Otherwise a
        // double click gives NewSelection, if the row differs from the highlighted one, and then
        // Accepted.
        std::vector<Step> usual{make(K::SelectRow, c->feq(), a.row)};
        if (dbl) usual.push_back(deliver(EVENT::Accepted, c->feq()));
        for (auto& st : alertOr(w, c, key, std::move(usual))) s.push_back(std::move(st));
        break;
      }
      case AK::HeaderClick:
      case AK::Divider: {
        Control* c = usable(w, a.feq);
        if (!c || c->kind() != CtlKind::List) return refuse(w, a, "no list there");
        if (a.column < 1 || a.column > c->columnCount()) return refuse(w, a, "the list has no column " + std::to_string(a.column));
        const bool divider = a.kind == AK::Divider;
        // For a divider a.row is no row: 2 means a double click. A divider click has no usual
        // action, so apart from the focus change it reaches the program only when the mouse key is
        // alerted.
        const int key = (divider && a.row == 2 ? KEY::MouseLeft2 : KEY::MouseLeft) | KEY::modifiers(a.key);
        w.actionKey_ = key;
        c->mouseRow_ = 0;
        c->mouseField_ = a.column;
        c->mouseZone_ = divider ? LISTZONE::Right : LISTZONE::Header;
        s.push_back(leave(c->feq()));
        s.push_back(make(K::FocusTo, c->feq()));
        std::vector<Step> usual;
        if (!divider) usual.push_back(deliver(EVENT::HeaderPressed, c->feq()));
        for (auto& st : alertOr(w, c, key, std::move(usual))) s.push_back(std::move(st));
        break;
      }
      case AK::ResizeColumn: {
        Control* c = usable(w, a.feq);
        if (!c || c->kind() != CtlKind::List || a.column < 1 || a.column > c->columnCount()) return refuse(w, a, "no such column");
        if (!c->column(a.column).resizable) return refuse(w, a, "the column cannot be resized");
        // The width is changed before the event, so the handler reads the new one; a drag past the
        // left edge gives 0, not a negative width.
        c->column(a.column).width = std::max(0, a.width);
        c->mouseField_ = a.column;
        c->mouseZone_ = LISTZONE::Right;
        s.push_back(deliver(EVENT::ColumnResize, c->feq()));
        break;
      }
      case AK::Scroll: {
        Control* c = usable(w, a.feq);
        if (!c || c->kind() != CtlKind::List) return refuse(w, a, "no list there");
        // An immediate list holds only the page the program gave it, so the program must do the
        // scrolling. a.row carries the scroll event's code here, and for a drag a.x is the thumb's
        // place from 0 to 100.
        if (c->isImm()) {
          if (a.row == EVENT::ScrollDrag) c->vscroll_ = std::clamp(a.x, 0, 100);
          s.push_back(deliver(a.row, c->feq()));
        } else {
          // A list that holds all its rows scrolls by itself; the highlight stays.
          const int n = c->rowCount(), vis = c->visibleRows();
          int top = c->topRow_;
          switch (a.row) {
            case EVENT::ScrollUp: --top; break;
            case EVENT::ScrollDown: ++top; break;
            case EVENT::PageUp: top -= vis; break;
            case EVENT::PageDown: top += vis; break;
            case EVENT::ScrollTop: top = 1; break;
            case EVENT::ScrollBottom: top = n; break;
            // With 50 rows, 10 of them visible, and the thumb at 50, the top row is 1 + 40 * 50 /
            // 100 = 21.
            case EVENT::ScrollDrag: top = 1 + (std::max(0, n - vis) * std::clamp(a.x, 0, 100)) / 100; break;
            default: break;
          }
          // The last allowed top row shows a full page: 41 for 50 rows with 10 visible. A list
          // shorter than its page stays at row 1.
          c->topRow_ = std::clamp(top, 1, std::max(1, n - vis + 1));
          c->changedWhat(Change::What::Choice);
        }
        break;
      }
      case AK::Choose: {
        Control* c = usable(w, a.feq);
        if (!c) return refuse(w, a, "the control cannot be used now");
        switch (c->kind()) {
          case CtlKind::Option: {
            int n = 0;
            for (Control* r : c->children()) {
              // a.row counts the radio buttons only; other children of the option do not take a
              // number.
              if (r->kind() == CtlKind::Radio && ++n == a.row) {
                if (!r->visible() || !r->enabled()) return refuse(w, a, "that choice cannot be used now");
                s.push_back(leave(r->feq()));
                s.push_back(make(K::FocusTo, r->feq()));
                s.push_back(make(K::ChooseRadio, r->feq()));
              }
            }
            if (s.empty()) return refuse(w, a, "the option has no choice " + std::to_string(a.row));
            break;
          }
          case CtlKind::Sheet: {
            const auto tabs = c->tabs();
            if (a.row < 1 || a.row > static_cast<int>(tabs.size()) || tabs[static_cast<std::size_t>(a.row - 1)]->hidden()) {
              return refuse(w, a, "the sheet has no tab " + std::to_string(a.row) + " to show");
            }
            s.push_back(leave(0));
            s.push_back(make(K::TabChange, c->feq(), a.row));
            break;
          }
          case CtlKind::DropList:
          case CtlKind::Combo:
          case CtlKind::DropCombo:
            if (c->isReadOnly()) return refuse(w, a, c->id() + " is read-only");
            if (a.row < 1 || a.row > c->rowCount()) return refuse(w, a, "no item " + std::to_string(a.row));
            s.push_back(leave(c->feq()));
            s.push_back(make(K::FocusTo, c->feq()));
            s.push_back(make(K::ChooseItem, c->feq(), a.row));
            break;
          case CtlKind::List:
            return expand(w, UserAction::pickRow(a.feq, a.row));
          default:
            return refuse(w, a, c->id() + " offers no choices");
        }
        break;
      }
      case AK::Drag: {
        Control* from = usable(w, a.feq);
        Control* to = usable(w, a.target);
        if (!from || !to) return refuse(w, a, "nothing to drag from or to");
        std::string id;
        for (const auto& d : from->dragIds()) {
          for (const auto& t : to->dropIds()) {
            // The first id of the source that the target also takes wins, and later matches are
            // ignored.
            if (id.empty() && sameId(d, t)) id = d;
          }
        }
        if (id.empty()) return refuse(w, a, to->id() + " takes nothing " + from->id() + " gives");
        // The dragged row becomes the highlighted one at once, with no NewSelection queued, so the
        // Drag handler finds it by the list's choice.
        if (from->kind() == CtlKind::List && a.row >= 1 && a.row <= from->rowCount()) from->setSelected(a.row);
        // The row under the mouse where it is dropped, and the keys held while dragging.
        if (to->kind() == CtlKind::List) to->mouseRow_ = a.x >= 1 && a.x <= to->rowCount() ? a.x : 0;
        // Both events carry the keys held during the drag, which give() copies from here.
        w.actionKey_ = a.key;
        Step d = deliver(EVENT::Drag, from->feq());
        d.ev.dragId = id;
        s.push_back(d);
        Step p = deliver(EVENT::Drop, to->feq());
        p.ev.dragId = id;
        p.ev.dropId = id;
        s.push_back(p);
        break;
      }
      case AK::DropFiles: {
        const std::vector<std::string>* ids = &w.dropIds_;
        if (a.feq != 0) {
          Control* c = usable(w, a.feq);
          if (!c) return refuse(w, a, "nothing to drop on");
          ids = &c->dropIds_;
        }
        const bool takesFiles = std::any_of(ids->begin(), ids->end(), [](const std::string& i) { return sameId(i, "~FILE"); });
        if (!takesFiles || a.files.empty()) return refuse(w, a, "files cannot be dropped there");
        Step p = deliver(EVENT::Drop, a.feq);
        // Several names are joined with commas, such as a.txt,b.txt. A name may itself hold a
        // comma, so ev.files carries them separately as well.
        for (const auto& f : a.files) {
          if (!p.ev.dropId.empty()) p.ev.dropId += ',';
          p.ev.dropId += f;
        }
        p.ev.dragId = "~FILE";
        p.ev.files = a.files;
        s.push_back(p);
        break;
      }
    }
    pushFront(w, std::move(s));
  }

  // ---- steps ---------------------------------------------------------------------------

  // Runs one step; true when it handed an event to the procedure.
  static bool run(Window& w, Step& st) {
    switch (st.kind) {
      case K::Deliver: return give(w, st.ev);
      case K::Action: expand(w, st.action); return false;
      case K::InitialFocus:
        // Does nothing when the handler of OpenWindow has already selected a control, as the
        // look-up window does with its list. Otherwise the first focusable control gets the focus;
        // a window with none gets no Selected event.
        if (w.focus_ == 0) {
          for (Control* c : w.controls()) {
            if (c->focusable()) {
              w.focus_ = c->feq();
              w.note({Change::What::Focus, c->feq(), PROP::Type});
              return give(w, event(EVENT::Selected, c->feq()));
            }
          }
        }
        return false;
      case K::KeyPress: {
        Control* f = w.find(w.focus_);
        std::vector<Step> usual;
        Step d = make(K::DefaultKey, w.focus_);
        d.key = st.key;
        usual.push_back(d);
        // A key pressed by the program comes without a user action. Recording it here lets the
        // events it causes report it through KEYCODE().
        if (w.actionKey_ == 0) w.actionKey_ = st.key;
        pushFront(w, alertOr(w, f, st.key, std::move(usual)));
        return false;
      }
      case K::AfterPreAlert: {
        std::vector<Step> next;
        // give() cleared cycled_ when it handed out PreAlertKey, so it is true here only if the
        // program called CYCLE() on that event. The usual steps go in front of AlertKey, and
        // whatever they queue in turn also runs before it.
        if (w.cycled_ && st.then) next = *st.then;
        Step alert = deliver(EVENT::AlertKey, w.focus_);
        alert.ev.key = st.key;
        next.push_back(alert);
        pushFront(w, std::move(next));
        return false;
      }
      case K::DefaultKey: return defaultKey(w, st.key);
      case K::Complete: return complete(w, st.index, st.key == 1);
      case K::FocusTo: {
        Control* c = w.find(st.feq);
        // Focusing the control that already has the focus gives no second Selected event.
        if (!c || st.feq == w.focus_) return false;
        // Must come before focus_ changes, since it finds the open list through the old focus.
        // Clearing touched_ then starts a new edit: left untouched, the field gives no Accepted.
        closeDropped(w, st.feq);
        w.focus_ = st.feq;
        c->touched_ = false;
        w.note({Change::What::Focus, st.feq, PROP::Type});
        return give(w, event(EVENT::Selected, st.feq));
      }
      case K::FocusNext: {
        const auto all = w.controls();
        if (all.empty()) return false;
        const int n = static_cast<int>(all.size());
        int start = 0;
        for (int i = 0; i < n; ++i) {
          if (all[static_cast<std::size_t>(i)]->feq() == w.focus_) start = i;
        }
        for (int step = 1; step <= n; ++step) {
          // The remainder of a negative number is negative in C++, so n is added and the remainder
          // taken again. With five controls, Shift+Tab on the first gives (0 - 1) % 5 = -1, then
          // 4: the last control.
          const int i = ((start + st.index * step) % n + n) % n;
          Control* c = all[static_cast<std::size_t>(i)];
          if (c->focusable()) {
            // The search came round to where it began: no other control can take the focus.
            if (c->feq() == w.focus_) return false;
            pushFront(w, {make(K::FocusTo, c->feq())});
            return false;
          }
        }
        return false;
      }
      case K::PressButton: {
        Control* b = w.find(st.feq);
        if (!b) return false;
        // A button with REQ first looks for required fields left blank. If there is one, the focus
        // goes there and the button is not accepted, so its handler may rely on every field that
        // firstBlankRequired() checks being filled.
        if (b->isReq()) {
          if (Control* blank = firstBlankRequired(w)) {
            cancelAction(w);
            focusQuietly(w, *blank);
            driver().beep(SOUND::Default);
            return give(w, event(EVENT::Selected, blank->feq()));
          }
        }
        return give(w, event(EVENT::Accepted, st.feq));
      }
      case K::Toggle: {
        Control* c = w.find(st.feq);
        if (!c) return false;
        c->choice_ = c->choice_ ? 0 : 1;
        c->contents_ = c->choice_ ? "1" : "0";
        c->changedWhat(Change::What::Choice);
        // The variable takes the new value before Accepted is delivered, so the handler can read
        // it.
        w.update(c->feq());
        return give(w, event(EVENT::Accepted, c->feq()));
      }
      case K::ChooseRadio: {
        Control* r = w.find(st.feq);
        Control* opt = r ? r->parent() : nullptr;
        if (!r || !opt || opt->kind() != CtlKind::Option) return false;
        int index = 0, n = 0;
        for (Control* c : opt->children()) {
          if (c->kind() == CtlKind::Radio) {
            ++n;
            if (c == r) index = n;
          }
        }
        if (w.focus_ != r->feq()) {
          w.focus_ = r->feq();
          w.note({Change::What::Focus, r->feq(), PROP::Type});
        }
        // Choosing the button that is already chosen gives no event. Accepted belongs to the
        // option and not to the radio button, so handlers look for the option's feq.
        if (index == opt->choice_) return false;
        opt->choice_ = index;
        opt->changedWhat(Change::What::Choice);
        w.update(opt->feq());
        return give(w, event(EVENT::Accepted, opt->feq()));
      }
      case K::ChooseItem: {
        Control* c = w.find(st.feq);
        if (!c) return false;
        c->dropped(false);
        c->setSelected(st.index);
        // A drop list stores its value here, and Accepted follows NewSelection directly. For the
        // combos the row's text is put in the box as if typed, and the queued Complete checks and
        // stores it, so Accepted comes only when the variable took it.
        if (c->kind() == CtlKind::DropList) {
          w.update(c->feq());
        } else {
          c->contents_ = c->cellText(st.index, 1);
          c->touched_ = true;
          c->changedWhat(Change::What::Contents);
          pushFront(w, {make(K::Complete, 0, -1)});
          return give(w, event(EVENT::NewSelection, c->feq()));
        }
        pushFront(w, {deliver(EVENT::Accepted, c->feq())});
        return give(w, event(EVENT::NewSelection, c->feq()));
      }
      case K::SelectRow: {
        Control* c = w.find(st.feq);
        if (!c || st.index == c->choice_) return false;
        c->setSelected(st.index);
        return give(w, event(EVENT::NewSelection, c->feq()));
      }
      case K::ListKey: return listKey(w, st.feq, st.key);
      case K::SpinKey: {
        Control* c = w.find(st.feq);
        if (!c) return false;
        auto v = parseScreen(c->contents_, c->picture_);
        // Text that is no number counts as 0, so Up with a step of 5 makes it 5.
        Decimal cur = v ? v->toDecimal() : Decimal(0);
        const Decimal step = c->step_.toDecimal();
        cur += (KEY::base(st.key) == KEY::Up) ? step : -step;
        // Held to the range: from 9 with a step of 5 and a range of 1 to 10, Up gives 10. The
        // value is only shown here; the variable takes it when the field is completed.
        if (c->hasRange_) {
          if (cur < c->low_.toDecimal()) cur = c->low_.toDecimal();
          if (cur > c->high_.toDecimal()) cur = c->high_.toDecimal();
        }
        c->contents_ = screenText(Value(cur), c->picture_);
        c->touched_ = true;
        c->changedWhat(Change::What::Contents);
        return give(w, event(EVENT::NewSelection, c->feq()));
      }
      case K::TabChange: {
        Control* sheet = w.find(st.feq);
        if (!sheet || st.index == sheet->choice_) return false;
        // The tab has not changed yet when TabChanging is delivered. A CYCLE() on that event makes
        // the follow-up step stop, and the old tab stays.
        Step after = make(K::AfterTabChanging, st.feq, st.index);
        pushFront(w, {after});
        return give(w, event(EVENT::TabChanging, st.feq));
      }
      case K::AfterTabChanging: {
        Control* sheet = w.find(st.feq);
        if (!sheet || w.cycled_) return false;
        sheet->choice_ = st.index;
        sheet->changedWhat(Change::What::Choice);
        if (sheet->used()) w.update(sheet->feq());
        // The focused control may have been on the tab that is now out of sight; no control has
        // the focus then.
        if (Control* f = w.find(w.focus_); f && !f->visible()) w.setFocusQuiet(0);
        return give(w, event(EVENT::NewSelection, st.feq));
      }
      case K::SetText: {
        Control* c = w.find(st.feq);
        if (!c) return false;
        c->contents_ = applyCase(*c, cutToPicture(st.text, c->picture_));
        c->touched_ = true;
        c->changedWhat(Change::What::Contents);
        // The text is not in the variable yet. An immediate entry reports each change so that the
        // program can follow the typing; other entries stay silent until they are completed.
        if (c->isImm()) return give(w, event(EVENT::NewSelection, c->feq()));
        return false;
      }
      case K::Sweep: return sweep(w, st.feq);
    }
    return false;
  }

  static EventInfo event(int e, int field) {
    EventInfo ev;
    ev.event = e;
    ev.field = field;
    return ev;
  }

  static bool give(Window& w, EventInfo ev) {
    // Each event goes to the program through here. Steps still queued wait for the next accept().
    // Clearing cycled_ makes a CYCLE() count for the latest event only, and the true returned lets
    // a step end with it and leave the loop.
    if (ev.key == 0) ev.key = w.actionKey_;
    w.ev_ = std::move(ev);
    w.cycled_ = false;
    auto& h = tls().history;
    std::string line = EVENT::name(w.ev_.event);
    if (const Control* c = w.find(w.ev_.field)) line += " " + (c->id().empty() ? "#" + std::to_string(c->feq()) : c->id());
    if (w.ev_.key) line += " [" + KEY::name(w.ev_.key) + "]";
    h.push_back(std::move(line));
    if (h.size() > kHistory) h.pop_front();
    return true;
  }

  // Moves the focus without an event; callers deliver Selected or Rejected themselves.
  static void focusQuietly(Window& w, Control& c) {
    // A control on a tab that is not showing brings its tab forward.
    for (Control* p = c.parent(); p; p = p->parent()) {
      if (p->kind() == CtlKind::Tab) {
        Control* sheet = p->parent();
        if (sheet) {
          const auto tabs = sheet->tabs();
          for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i] == p && sheet->choice_ != static_cast<int>(i) + 1) {
              sheet->choice_ = static_cast<int>(i) + 1;
              sheet->changedWhat(Change::What::Choice);
            }
          }
        }
      }
    }
    closeDropped(w, c.feq());
    w.focus_ = c.feq();
    c.touched_ = false;
    w.note({Change::What::Focus, c.feq(), PROP::Type});
  }

  // A list shown open closes when the focus leaves its control.
  static void closeDropped(Window& w, int to) {
    if (to == w.focus_) return;
    if (Control* was = w.find(w.focus_)) was->dropped(false);
  }

  // Not hidden by itself or a container; a control on a tab that is merely not showing
  // still counts (validation brings its tab forward).
  static bool present(const Control& c) {
    for (const Control* p = &c; p; p = p->parent()) {
      if (p->hidden()) return false;
    }
    return true;
  }

  static Control* firstBlankRequired(Window& w) {
    // Goes in the order of the window's controls, so the user is sent to the first gap. Hidden and
    // disabled fields are passed over, since they could not be filled in.
    for (Control* c : w.controls()) {
      if (!c->isReq() || !present(*c) || !c->enabled() || !holdsInput(c->kind())) continue;
      if (isBlank(*c)) return c;
    }
    return nullptr;
  }

  static bool holdsInput(CtlKind k) {
    return isEntryLike(k) || k == CtlKind::DropList || k == CtlKind::Check || k == CtlKind::Option;
  }

  // An unticked check box counts as blank, so a required one must be ticked. Text that does not
  // fit the picture is not blank: something was typed, and store() is the one to refuse it.
  static bool isBlank(const Control& c) {
    switch (c.kind()) {
      case CtlKind::Option:
      case CtlKind::DropList:
        return c.choice_ == 0;
      case CtlKind::Check:
        return c.choice_ == 0;
      default: {
        auto v = parseScreen(c.contents_, c.picture_);
        return v ? blankValue(*v) : false;
      }
    }
  }

  // The value of an entry's text stored into its variable: 0 when taken, else the reject
  // code (1: no value of the picture, 2: out of range or too large for the variable), with
  // `why` for the user. A variable never keeps a value cut or wrapped to fit.
  static int store(Control& c, std::string& why) {
    if (std::optional<std::string> refused = textRefusal(c)) {
      why = std::move(*refused);
      return 1;
    }
    auto v = parseScreen(c.contents_, c.picture_);
    if (!v) {
      why = refusalText(c, 1, nullptr);
      return 1;
    }
    // The range is checked before the variable is written, so a value outside it never gets there.
    if (c.hasRange_ && (c.kind() == CtlKind::Spin || c.kind() == CtlKind::Entry) && (*v < c.low_ || *v > c.high_)) {
      why = refusalText(c, 2, nullptr);
      return 2;
    }
    if (!c.used()) return 0;
    const BoundRef& ref = c.used();
    // Kept because the checks below write to the variable first; each way out with a refusal puts
    // it back.
    const Value before = ref.read();
    try {
      if (ref.kind() == Value::Kind::Integer) {
        // The value is written and read back to see whether it fits. If 300 goes into an unsigned
        // byte that wraps, 44 comes back; the difference means a refusal, and the message names
        // the limit.
        const long long want = v->toInt();
        ref.write(*v);
        if (ref.read().toInt() != want) {
          // Has to run before the old value is written back, as finding the limit overwrites the
          // variable.
          Value limit = integerLimit(ref, want > 0);
          ref.write(before);
          why = refusalText(c, 2, &limit);
          return 2;
        }
      } else {
        ref.write(*v);
      }
    } catch (const std::overflow_error&) {
      ref.write(before);
      why = refusalText(c, 2, nullptr);
      return 2;
    }
    return 0;
  }

  // Typed text refused as the commands and the import refuse it (lineRefusal): a field of one
  // line takes no line break, control, direction-changing, invisible or unassigned character;
  // a text box of several lines takes its line breaks and nothing else of those. A number, a
  // date or a time is read from its picture anyway, so only text pictures are checked.
  static std::optional<std::string> textRefusal(const Control& c) {
    const std::string& pic = c.picture_;
    // The letter after the "@" tells the kind of picture: 'n' for "@n10.2". A missing picture is
    // treated as text.
    const char k = pic.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(pic[1]))) : 's';
    if (k == 'n' || k == 'e' || k == 'd' || k == 't') return std::nullopt;
    return lineRefusal(c.contents_, "This field", c.kind() == CtlKind::Text);
  }

  // The largest (or smallest) value an integer variable holds, found by storing and
  // reading back; the variable's own value is put back by the caller.
  static Value integerLimit(const BoundRef& ref, bool largest) {
    // Tries the limits of ever wider integers until one no longer reads back the same. A signed
    // 16-bit variable keeps 127, 255 and 32767 but not 65535, so its largest is 32767. An unsigned
    // one already fails at -128, so its smallest is 0.
    long long last = 0;
    for (int bits : {7, 8, 15, 16, 31, 32, 63}) {
      const long long probe = largest ? static_cast<long long>((static_cast<unsigned long long>(1) << bits) - 1)
                                      : -static_cast<long long>(static_cast<unsigned long long>(1) << (bits == 63 ? 62 : bits));
      ref.write(Value(probe));
      if (ref.read().toInt() != probe) break;
      last = probe;
      if (!largest && bits == 63) break;
    }
    return Value(last);
  }

  static std::string trimmed(std::string_view t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = t.find_last_not_of(' ');
    return std::string(t.substr(b, e - b + 1));
  }

  // What the user is told when an entry's text is refused.
  static std::string refusalText(const Control& c, int reject, const Value* limit) {
    const std::string& pic = c.picture_;
    const std::string typed = trimmed(c.contents_);
    const char k = pic.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(pic[1]))) : 's';
    const std::string quoted = "\"" + typed + "\"";
    if (reject == 2) {
      // A range set for the field is named before the variable's own limit, which the user could
      // not otherwise make sense of.
      if (c.hasRange_) {
        return "Enter a value from " + trimmed(screenText(c.low_, pic)) + " to " + trimmed(screenText(c.high_, pic)) + ".";
      }
      if (limit) {
        const bool big = limit->toInt() >= 0;
        return quoted + " is too " + (big ? "large" : "small") + " for this field: enter a value " +
               (big ? "up to " : "from ") + limit->toString() + ".";
      }
      return quoted + " is too large for this field.";
    }
    switch (k) {
      case 'd': {
        // Today's date in the field's own picture shows the order and the separators that the
        // field expects.
        const std::string example = trimmed(screenText(Value(static_cast<std::int32_t>(TODAY())), pic));
        return quoted + " is not a date. Enter a date such as " + example + ".";
      }
      case 't': return quoted + " is not a time. Enter a time such as " + trimmed(screenText(Value(4500001), pic)) + ".";
      case 'n':
      case 'e':
        // A minus was typed, and the picture has neither a minus nor brackets to show one with.
        if (typed.find('-') != std::string::npos && pic.find('-') == std::string::npos && pic.find('(') == std::string::npos)
          return "This field takes no negative numbers.";
        // Text made of number characters with at most one point is a number, so what refused it is
        // its length: "123456" in a picture with room for five digits. Anything else is reported
        // as no number.
        if (typed.find_first_of("0123456789") != std::string::npos &&
            typed.find_first_not_of("0123456789,.-+() ") == std::string::npos && typed.find('.') == typed.rfind('.'))
          return quoted + " is too large for this field.";
        return quoted + " is not a number. Enter digits only, such as " + trimmed(screenText(Value(1234), pic)) + ".";
      default: return quoted + " does not fit this field's form.";
    }
  }

  // Finishes the edit in progress when the focus leaves it for `target` (-1: whatever is
  // being edited). Accepted after the variable took the value; Rejected, a beep and the
  // rest of the action dropped when the text cannot be taken. `forgiving` (leaving for the
  // window's Cancel): such text is dropped and the action goes on.
  static bool complete(Window& w, int target, bool forgiving = false) {
    Control* c = w.find(w.focus_);
    // True means an event was handed out. The target test lets a click into the field being edited
    // leave the edit alone.
    if (!c || (target > 0 && target == c->feq())) return false;
    // Taking the row only queues a step, so false sends the loop on to run it before the rest of
    // the action.
    if (!forgiving && takeDroppedRow(w, *c)) return false;
    // A field that was not edited since it got the focus is left without being stored again and
    // without Accepted.
    if (!c->touched_) return false;
    if (!isEntryLike(c->kind())) {
      c->touched_ = false;
      return false;
    }
    std::string why;
    const int reject = store(*c, why);
    // The typed text is given up: display() shows the variable's value again, and the queued press
    // of Cancel goes on.
    if (reject && forgiving) {
      c->touched_ = false;
      if (c->used()) w.display(c->feq());
      c->changedWhat(Change::What::Contents);
      return false;
    }
    if (reject) {
      // Without this the click or key that left the field would still take effect. The focus has
      // not moved, so the user stays in the refused field.
      cancelAction(w);
      driver().beep(SOUND::Default);
      driver().entryRefused(w, c->feq(), why);
      EventInfo ev = event(EVENT::Rejected, c->feq());
      ev.reject = reject;
      return give(w, ev);
    }
    c->touched_ = false;
    if (c->used()) {
      // Shows the stored value in the field's picture instead of the text as typed.
      w.display(c->feq());
    } else {
      // The optional can be used unchecked here: store() returns 0 only when this same text was
      // read by the picture.
      c->contents_ = screenText(*parseScreen(c->contents_, c->picture_), c->picture_);
    }
    c->changedWhat(Change::What::Contents);
    return give(w, event(EVENT::Accepted, c->feq()));
  }

  // A list shown open and left (Tab, Enter, a click elsewhere) gives its highlighted row, as
  // choosing the row does: the form takes what the list shows wholly or, when the list is
  // closed with Esc or Cancel, not at all, never just the text the program put in it. Text
  // the user typed into a combo's own box stays theirs.
  static bool takeDroppedRow(Window& w, Control& c) {
    if (!c.isDropped() || c.touched_) return false;
    if (c.kind() != CtlKind::Combo && c.kind() != CtlKind::DropCombo && c.kind() != CtlKind::DropList) return false;
    if (c.choice_ < 1 || c.choice_ > c.rowCount()) return false;
    // ChooseItem closes the list. For a combo it then queues another Complete, which no longer
    // finds a list open and goes on to store the text, so the two do not call each other for ever.
    pushFront(w, {make(K::ChooseItem, c.feq(), c.choice_)});
    return true;
  }

  // The button Esc presses: the one the window names as its Cancel, else the shown button
  // captioned Cancel, else the one captioned Close (the letter's "&" aside), as a desktop
  // dialog's Esc does. None: Esc does nothing (the menu window, a window with neither).
  static Control* escapeButton(Window& w) {
    // A window that names its Cancel is held to it: if that button is hidden or disabled Esc does
    // nothing, and the captions are not searched.
    if (w.cancelControl_ != 0) {
      Control* c = usable(w, w.cancelControl_);
      return c && c->kind() == CtlKind::Button ? c : nullptr;
    }
    const auto captioned = [&w](std::string_view want) -> Control* {
      for (Control* c : w.controls()) {
        if (c->kind() != CtlKind::Button || !usable(w, c->feq())) continue;
        std::string text;
        // "&Cancel" becomes "cancel", so the accelerator mark and the case do not matter.
        for (char ch : c->text())
          if (ch != '&') text += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (trimmed(text) == want) return c;
      }
      return nullptr;
    };
    if (Control* c = captioned("cancel")) return c;
    return captioned("close");
  }

  static bool defaultKey(Window& w, int key) {
    Control* f = w.find(w.focus_);
    const int b = KEY::base(key);
    const int mods = KEY::modifiers(key);
    // Only a plain Esc; with Shift, Ctrl or Alt it does nothing here.
    if (b == KEY::Esc && mods == 0) {
      // A list shown open takes Esc first: it closes, its row not taken, the window stays.
      if (f && f->isDropped()) {
        f->dropped(false);
        return false;
      }
      // Esc gives the window up as its Cancel (or its Close) does.
      if (Control* cancel = escapeButton(w)) {
        // The same three steps as a mouse press on the button, with unacceptable text dropped
        // whichever button it is, the one captioned Close too.
        pushFront(w, {leaveForgiving(cancel->feq()), make(K::FocusTo, cancel->feq()), make(K::PressButton, cancel->feq())});
      }
      return false;
    }
    if (b == KEY::Tab && (mods & (KEY::Ctrl | KEY::Alt)) == 0) {
      // The index is the direction, -1 back and 1 forward. Complete runs first, and a refused text
      // drops the move, so Tab cannot leave a wrong value behind.
      Step next = make(K::FocusNext, 0, (mods & KEY::Shift) ? -1 : 1);
      pushFront(w, {make(K::Complete, 0, -1), next});
      return false;
    }
    if (!f) return false;
    switch (f->kind()) {
      case CtlKind::List:
        // Enter on a list is its own Accepted and returns here, so it does not press the default
        // button.
        if (b == KEY::Enter) return give(w, event(EVENT::Accepted, f->feq()));
        if (b == KEY::Up || b == KEY::Down || b == KEY::PgUp || b == KEY::PgDn || b == KEY::Home || b == KEY::End) {
          Step l = make(K::ListKey, f->feq());
          l.key = key;
          pushFront(w, {l});
          return false;
        }
        if (b == KEY::Backspace && f->isImm()) return locate(w, *f, key);
        if (!w.actionText_.empty() && (mods & (KEY::Ctrl | KEY::Alt)) == 0) {
          // The character the keyboard typed (a numpad digit, "&", "é" …), not the key's code.
          std::size_t at = 0;
          const int ch = static_cast<int>(utf8Next(w.actionText_, at));
          if (ch >= ' ') return locateChar(w, *f, ch);
        }
        if (mods == 0 || mods == KEY::Shift) {
          // Reached when no text came with the key, as when the program presses it: the key's own
          // code then stands for the character.
          const bool printable = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == KEY::Space;
          if (printable) return locate(w, *f, key);
        }
        return false;
      case CtlKind::Button:
        if (b == KEY::Enter || b == KEY::Space) {
          // Presses the focused button and returns, so Enter here does not go on to the default
          // button.
          pushFront(w, {make(K::PressButton, f->feq())});
        }
        return false;
      case CtlKind::Check:
        if (b == KEY::Space) pushFront(w, {make(K::Toggle, f->feq())});
        return false;
      case CtlKind::Spin:
        if (b == KEY::Up || b == KEY::Down) {
          Step s = make(K::SpinKey, f->feq());
          s.key = key;
          pushFront(w, {s});
          return false;
        }
        // Keys not handled in this switch leave it by break, which is how Enter reaches the
        // default button below.
        break;
      case CtlKind::Combo:
      case CtlKind::DropCombo:
      case CtlKind::DropList:
        // Down (or Alt+Down) shows the list open for the choice.
        if (b == KEY::Down && (mods & ~KEY::Alt) == 0) {
          f->dropped(true);
          return false;
        }
        // Enter on a list shown open chooses its row and closes it; it presses no button.
        if (b == KEY::Enter && mods == 0 && f->isDropped()) {
          // No row is named: Complete sees that the list is open and takes its highlighted row
          // through takeDroppedRow(), unless the user has typed into the box.
          pushFront(w, {make(K::Complete, 0, -1)});
          return false;
        }
        break;
      case CtlKind::Text:
        if (b == KEY::Enter) {
          // Enter in a text box starts a new line.
          f->contents_ += '\n';
          f->touched_ = true;
          f->changedWhat(Change::What::Contents);
          return false;
        }
        break;
      default:
        break;
    }
    if (b == KEY::Enter) {
      // Enter completes the field and presses the default button, if the window has one.
      std::vector<Step> next{make(K::Complete, 0, -1)};
      // The first default button that can be used is pressed, after the field is completed. A
      // refused text drops these steps, so the button's handler does not run with an old value.
      for (Control* c : w.controls()) {
        if (c->kind() == CtlKind::Button && c->isDefault() && c->visible() && c->enabled()) {
          next.push_back(make(K::FocusTo, c->feq()));
          next.push_back(make(K::PressButton, c->feq()));
          break;
        }
      }
      pushFront(w, std::move(next));
    }
    return false;
  }

  // A character typed into a list: a list fed page by page hears of it (EVENT::Locate);
  // a list that holds all its rows moves to the next row starting with it.
  static bool locate(Window& w, Control& list, int key) { return locateChar(w, list, KEY::base(key)); }

  // `ch`: a code point (KEYCHAR() of EVENT::Locate).
  static bool locateChar(Window& w, Control& list, int ch) {
    // The list holds one page only, so a search here would miss the rows not loaded. The program
    // gets the character and searches the file.
    if (list.isImm()) {
      EventInfo ev = event(EVENT::Locate, list.feq());
      ev.keyChar = ch;
      return give(w, ev);
    }
    std::string want;
    utf8Append(want, static_cast<char32_t>(ch));
    want = UPPER(want);
    const int n = list.rowCount();
    for (int step = 1; step <= n; ++step) {
      // The search starts below the highlighted row and wraps: with five rows and row 3 chosen it
      // tries 4, 5, 1, 2, 3. Typing a letter again thus steps through the rows that start with it.
      // With no row chosen it starts at row 1.
      const int r = (list.choice_ - 1 + step) % n + 1;
      const std::string t = list.cellText(r, 1);
      // Both sides are upper-cased and only the first column is compared; empty cells never match.
      if (!t.empty() && UPPER(t.substr(0, want.size())) == want) {
        if (r == list.choice_) return false;
        list.setSelected(r);
        return give(w, event(EVENT::NewSelection, list.feq()));
      }
    }
    return false;
  }

  static bool listKey(Window& w, int feq, int key) {
    Control* c = w.find(feq);
    if (!c) return false;
    const int n = c->rowCount(), vis = c->visibleRows(), sel = c->choice_;
    const bool imm = c->isImm();
    auto moveTo = [&](int row) {
      // An empty list allows only row 0. Elsewhere a step too far stops at the end: PgUp from row
      // 3 with ten visible rows gives row 1.
      row = std::clamp(row, n ? 1 : 0, n);
      if (row == sel) return false;
      c->setSelected(row);
      return give(w, event(EVENT::NewSelection, feq));
    };
    switch (KEY::base(key)) {
      case KEY::Up:
        if (sel > 1) return moveTo(sel - 1);
        // At the edge of its page an immediate list asks the program for more rows; a list with
        // all its rows stops there.
        return imm ? give(w, event(EVENT::ScrollUp, feq)) : false;
      case KEY::Down:
        if (sel < n) return moveTo(sel + 1);
        return imm ? give(w, event(EVENT::ScrollDown, feq)) : false;
      case KEY::PgUp: return imm ? give(w, event(EVENT::PageUp, feq)) : moveTo(sel - vis);
      case KEY::PgDn: return imm ? give(w, event(EVENT::PageDown, feq)) : moveTo(sel + vis);
      case KEY::Home: return imm ? give(w, event(EVENT::ScrollTop, feq)) : moveTo(1);
      case KEY::End: return imm ? give(w, event(EVENT::ScrollBottom, feq)) : moveTo(n);
      default: return false;
    }
  }

  static bool sweep(Window& w, int from) {
    // Handles one control per step, because the program must get each Accepted before the next
    // field is checked. The sweep goes on from the feq after this one and ends with Completed when
    // no field is left.
    for (Control* c : w.controls()) {
      if (c->feq() < from) continue;
      if (!c->used() || !holdsInput(c->kind()) || !present(*c) || !c->enabled()) continue;
      // A required blank ends the whole sweep. cancelAction() has cleared sweeping_, so
      // acceptingAll() is false again when the program gets the Selected, and Completed never
      // comes.
      if (c->isReq() && isBlank(*c)) {
        cancelAction(w);
        focusQuietly(w, *c);
        driver().beep(SOUND::Default);
        return give(w, event(EVENT::Selected, c->feq()));
      }
      if (c->touched_ && isEntryLike(c->kind())) {
        // An edit not yet completed is completed first, as leaving the field would.
        std::string why;
        if (const int reject = store(*c, why)) {
          cancelAction(w);
          focusQuietly(w, *c);
          driver().beep(SOUND::Default);
          driver().entryRefused(w, c->feq(), why);
          EventInfo ev = event(EVENT::Rejected, c->feq());
          ev.reject = reject;
          return give(w, ev);
        }
        w.display(c->feq());
      }
      // Queued before Accepted is handed out, so the sweep resumes on the next accept().
      pushFront(w, {make(K::Sweep, c->feq() + 1)});
      return give(w, event(EVENT::Accepted, c->feq()));
    }
    w.sweeping_ = false;
    return give(w, event(EVENT::Completed, 0));
  }

  static void takeInbox(Window& w, ThreadUi& t) {
    // The posted events go behind the steps already queued, in the order they were posted. The ids
    // are looked up in the window now running its loop.
    std::lock_guard lock(t.inboxMutex);
    while (!t.inbox.empty()) {
      const Posted p = t.inbox.front();
      t.inbox.pop_front();
      int feq = p.feq;
      if (!p.id.empty()) {
        const Control* c = w.find(p.id);
        feq = c ? c->feq() : 0;
      }
      w.steps_->push_back(deliver(p.event, feq, false));
    }
  }

  static bool accept(Window& w) {
    ThreadUi& t = tls();
    // False ends the program's loop. The window is closed by close(), not here.
    if (!w.open_ || w.done_) return false;
    if (t.stack.empty() || t.stack.back() != &w) {
      throw std::logic_error("accept() on window " + w.layout_ + ", which is not the top window of its thread");
    }
    // Looked at on the call after CloseWindow was delivered, when the program has had its say: a
    // CYCLE() on it keeps the window open. CloseDown works alike.
    if ((w.ev_.event == EVENT::CloseWindow || w.ev_.event == EVENT::CloseDown) && !w.cycled_) {
      w.done_ = true;
      return false;
    }
    if (w.stopping_) {
      w.done_ = true;
      return false;
    }
    if (!w.started_) {
      w.started_ = true;
      // On the first call these two go ahead of anything posted since the window opened, so
      // OpenWindow is always the first event of a run.
      pushFront(w, {deliver(EVENT::OpenWindow, 0, false), make(K::InitialFocus)});
      // Both steps are marked as not the user's, so a SELECT in the OpenWindow handler, which
      // cancels the user's steps, does not remove them.
      w.steps_->front().fromAction = false;
      (*w.steps_)[1].fromAction = false;
    }
    for (;;) {
      takeInbox(w, t);
      while (!w.steps_->empty()) {
        Step st = std::move(w.steps_->front());
        w.steps_->pop_front();
        // An event posted by the program must not report the key of the action that happened to
        // run before it.
        if (st.fromAction == false && st.kind == K::Deliver) w.actionKey_ = 0;
        if (run(w, st)) return true;
      }
      w.actionKey_ = 0;
      Step a = make(K::Action);
      // Reached only when nothing is queued and the loop is about to wait. A thread that waits for
      // a person while it holds a write would keep others from saving, so this is checked before
      // every wait; the text tells which window it was.
      checkNothingHeld([&] { return "window \"" + w.layout_ + "\" (" + w.caption_ + ")"; });
      if (auto hook = gWaitHook.load()) hook();
      a.action = driver().nextAction(w);
      // What other threads posted while the user was deciding comes first.
      takeInbox(w, t);
      // Goes behind the events just taken in, so those are delivered before the user's action is
      // turned into steps.
      w.steps_->push_back(std::move(a));
    }
  }
};

// ---- Window: running --------------------------------------------------------------------

namespace {
void forgetCarets(ThreadUi& t, const Window* w) {
  // The carets are keyed by the window's address. A later window may get the same address, and
  // would otherwise start with the carets of the one before.
  std::erase_if(t.carets, [w](const auto& entry) { return entry.first.first == w; });
}
}  // namespace

void Window::open() {
  ThreadUi& t = tls();
  if (!t.driver) throw std::logic_error("window " + layout_ + " opened on a thread without a UI driver");
  if (open_) return;
  open_ = true;
  // Everything from an earlier run is reset, so the same window object can be opened again after a
  // close.
  started_ = done_ = cycled_ = stopping_ = sweeping_ = false;
  focus_ = 0;
  ev_ = EventInfo{};
  steps_ = std::make_unique<std::deque<Step>>();
  changes_.clear();
  forgetCarets(t, this);
  // Fills the controls from their variables before the driver hears of the window, so its first
  // picture is complete.
  display();
  t.stack.push_back(this);
  t.driver->opened(*this);
}

void Window::close() {
  if (!open_) return;
  ThreadUi& t = tls();
  // Removes the window wherever it stands in the stack, not only at the top.
  t.stack.erase(std::remove(t.stack.begin(), t.stack.end(), this), t.stack.end());
  open_ = false;
  done_ = true;
  // The queue exists only while the window is open, which is why post(), select() and pressKey()
  // check open_ before they use it.
  steps_.reset();
  changes_.clear();
  forgetCarets(t, this);
  if (t.driver) t.driver->closed(*this);
}

bool Window::accept() { return WindowRun::accept(*this); }

void Window::cycle() { cycled_ = true; }

void Window::stop() { stopping_ = true; }

void Window::post(int event, int feq) {
  if (!open_) return;
  // At the back: a posted event waits until the steps already queued are done, unlike select() and
  // pressKey(), which go to the front.
  steps_->push_back(WindowRun::deliver(event, feq, false));
}

void Window::select(Target t) {
  Control& c = control(t);
  if (!open_) {
    focus_ = c.feq();
    return;
  }
  // The program's choice outranks the rest of the user's action. If the handler of a field's
  // Accepted selects that field again, the button that was clicked to leave it is not pressed.
  WindowRun::cancelAction(*this);
  if (c.kind() == CtlKind::Tab) {
    // Selecting a tab shows it.
    if (Control* sheet = c.parent()) {
      const auto tabs = sheet->tabs();
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == &c) sheet->setProp(PROP::Choice, Value(static_cast<int>(i) + 1));
      }
    }
    return;
  }
  WindowRun::focusQuietly(*this, c);
  steps_->push_front(WindowRun::deliver(EVENT::Selected, c.feq(), false));
}

void Window::select() {
  if (!open_) return;
  WindowRun::cancelAction(*this);
  // Set after cancelAction(), which clears it. It stays true until the sweep completes or is cut
  // short, and acceptingAll() reports it.
  sweeping_ = true;
  steps_->push_front(WindowRun::make(Step::Kind::Sweep, 1));
}

bool Window::acceptingAll() const { return sweeping_; }

int Window::focus() const { return focus_; }

void Window::setFocusQuiet(int feq) {
  focus_ = feq;
  note({Change::What::Focus, feq, PROP::Type});
}

void Window::pressKey(int key) {
  if (!open_) return;
  Step k = WindowRun::make(Step::Kind::KeyPress, 0);
  k.key = key;
  k.fromAction = false;
  // At the front, so the key is handled next, before the remaining steps and posted events. It
  // goes to the control that has the focus then.
  steps_->push_front(std::move(k));
}

// ---- drivers -----------------------------------------------------------------------------

void setWaitHook(void (*hook)()) { gWaitHook.store(hook); }

void stopHeldWhileAsking(const std::string& asking, const std::string& held) {
  std::fprintf(stderr,
               "\n*** %s waits for the user while this thread holds %s.\n"
               "*** Nobody else can save until it is answered. Ask before the transaction begins or after it "
               "ends, never inside it.\n",
               asking.c_str(), held.c_str());
#ifdef __SANITIZE_ADDRESS__
  __sanitizer_print_stack_trace();
#endif
  std::fflush(stderr);
  std::abort();
}

void setDriver(std::shared_ptr<UiDriver> d) { tls().driver = std::move(d); }
std::shared_ptr<UiDriver> currentDriver() { return tls().driver; }
// For callers that cannot go on without a driver; currentDriver() gives null instead.
UiDriver& driver() {
  auto& d = tls().driver;
  if (!d) throw std::logic_error("this thread has no UI driver");
  return *d;
}

// ---- the caret ------------------------------------------------------------------------------

void reportCaret(const Window& w, int feq, int selStart, int selEnd) {
  // A report for a closed window, or for a control without text to edit, is ignored, so no entry
  // is made that close() would not remove.
  const Control* c = w.isOpen() ? w.find(feq) : nullptr;
  if (!c || !(c->is(CtlKind::Entry) || c->is(CtlKind::Text) || c->is(CtlKind::Spin) || c->is(CtlKind::Combo) ||
              c->is(CtlKind::DropCombo))) {
    return;
  }
  ThreadUi& t = tls();
  // The start is at least 1 and the end at least 0, so a report of 0 and -1 is kept as 1 and 0. A
  // new report replaces the control's last one.
  t.carets[{&w, feq}] = Caret{std::max(selStart, 1), std::max(selEnd, 0), ++t.caretReports};
}

Caret caretOf(const Window& w, int feq) {
  const ThreadUi& t = tls();
  const auto it = t.carets.find({&w, feq});
  return it == t.carets.end() ? Caret{} : it->second;
}

// ---- the runtime's operations --------------------------------------------------------------

Window* topWindowOrNull() {
  auto& s = tls().stack;
  return s.empty() ? nullptr : s.back();
}

Window& topWindow() {
  Window* w = topWindowOrNull();
  if (!w) throw std::logic_error("no window is open on this thread");
  return *w;
}

std::vector<Window*> openWindows() { return tls().stack; }

EVENT::operator int() const {
  const Window* w = topWindowOrNull();
  return w ? w->event().event : 0;
}

namespace {
const EventInfo& currentInfo() {
  // Stands in when no window is open, so that FIELD(), KEYCODE() and the like can be asked at any
  // time.
  static const EventInfo none;
  const Window* w = topWindowOrNull();
  return w ? w->event() : none;
}
}  // namespace

void DISPLAY() { topWindow().display(); }
void DISPLAY(Target t) { topWindow().display(t); }
void UPDATE() { topWindow().update(); }
void UPDATE(Target t) { topWindow().update(t); }
void CHANGE(Target t, const Value& v) { topWindow().change(t, v); }
void SELECT() { topWindow().select(); }
void SELECT(Target t) { topWindow().select(t); }
void HIDE(Target t) { topWindow().control(t).hide(true); }
void HIDE(Target first, Target last) { topWindow().hide(first, last); }
void UNHIDE(Target t) { topWindow().control(t).hide(false); }
void UNHIDE(Target first, Target last) { topWindow().unhide(first, last); }
void ENABLE(Target t) { topWindow().control(t).disable(false); }
void ENABLE(Target first, Target last) { topWindow().enable(first, last); }
void DISABLE(Target t) { topWindow().control(t).disable(true); }
void DISABLE(Target first, Target last) { topWindow().disable(first, last); }
std::string CONTENTS(Target t) { return topWindow().control(t).contents(); }
int CHOICE() {
  const Window* w = topWindowOrNull();
  if (!w) return 0;
  // Without a control named it is the choice of the control the current event is for; an event of
  // the window itself gives 0.
  const Control* c = w->find(w->event().field);
  return c ? c->choice() : 0;
}
int CHOICE(Target t) { return topWindow().control(t).choice(); }
void PRESSKEY(int key) { topWindow().pressKey(key); }
void ALERT(int key) { topWindow().alert(key); }
void CYCLE() { topWindow().cycle(); }

void POST(int event, Target t, int thread) {
  if (thread == 0 || thread == THREAD()) {
    Window* w = topWindowOrNull();
    if (!w) return;
    // On the own thread an id can be looked up at once, in the top window. Without an open window
    // the event is lost.
    w->post(event, w->feq(t));
    return;
  }
  // Another thread: its loop picks the event up before it next asks its user.
  std::lock_guard lock(registryMutex());
  // The registry stays locked until the function ends, so the other thread's ThreadUi cannot go
  // away meanwhile. The locks are taken in the order registry, inbox; taking them the other way
  // round elsewhere could deadlock.
  auto it = registry().find(thread);
  if (it == registry().end()) return;
  ThreadUi* other = it->second;
  {
    std::lock_guard inbox(other->inboxMutex);
    other->inbox.push_back({event, t.feq, std::string(t.id)});
  }
  // Only after the event is in the inbox and its lock released, so a thread woken from its wait
  // finds the event and can take it.
  if (other->driver) other->driver->wake();
}

int FIELD() { return currentInfo().field; }
int FOCUS() {
  const Window* w = topWindowOrNull();
  return w ? w->focus() : 0;
}
int ACCEPTED() {
  const auto& e = currentInfo();
  // The field only while the current event is Accepted, else 0, so it can be compared with a feq
  // without a look at the event first. SELECTED() does the same for Selected.
  return e.event == EVENT::Accepted ? e.field : 0;
}
int SELECTED() {
  const auto& e = currentInfo();
  return e.event == EVENT::Selected ? e.field : 0;
}
int KEYCODE() { return currentInfo().key; }
int KEYSTATE() { return KEY::modifiers(currentInfo().key); }
int KEYCHAR() { return currentInfo().keyChar; }
std::string DRAGID() { return currentInfo().dragId; }
std::string DROPID() { return currentInfo().dropId; }
std::vector<std::string> droppedFiles() { return currentInfo().files; }
int REJECTCODE() { return currentInfo().reject; }

std::vector<std::string> recentEvents() {
  const auto& h = tls().history;
  return {h.begin(), h.end()};
}

std::string describeScreen() {
  const auto& s = tls().stack;
  if (s.empty()) return "no window is open\n";
  std::string out;
  // From the first window opened to the top one, so the last part describes the window that has
  // the events.
  for (const Window* w : s) {
    out += (w == s.back() ? "top " : "under it: ");
    out += describeWindow(*w);
  }
  return out;
}

// ---- START -------------------------------------------------------------------------------

namespace {
struct Started {
  std::mutex m;
  std::vector<std::thread> threads;
  // The first exception that ended a started thread. It waits here for joinStartedThreads(), since
  // an exception that leaves a thread's function ends the program.
  std::exception_ptr failure;
};
Started& started() {
  static Started s;
  return s;
}
}  // namespace

int START(std::function<void()> proc) {
  std::shared_ptr<UiDriver> parent = currentDriver();
  // Asked on the calling thread, whose driver it is; the new thread only receives the result.
  // Without a driver here the new thread has none either and can open no window.
  std::shared_ptr<UiDriver> child = parent ? parent->forNewThread() : nullptr;
  std::promise<int> number;
  auto ready = number.get_future();
  // number is captured by reference although it is local: START() waits below until the thread has
  // set it, and the thread does not use it again.
  std::thread th([child, proc = std::move(proc), &number]() mutable {
    setDriver(child);
    // After setDriver(), which creates the thread's ThreadUi and registers it. When START()
    // returns the number, a POST() to it already finds the thread.
    number.set_value(THREAD());
    try {
      proc();
    } catch (const Halted&) {
    } catch (...) {
      std::lock_guard lock(started().m);
      // Only the first failure is kept. Halted is a thread's ordinary way to end and is not
      // recorded.
      if (!started().failure) started().failure = std::current_exception();
    }
    setDriver(nullptr);
  });
  const int n = ready.get();
  std::lock_guard lock(started().m);
  started().threads.push_back(std::move(th));
  return n;
}

void joinStartedThreads() {
  for (;;) {
    std::thread th;
    {
      std::lock_guard lock(started().m);
      if (started().threads.empty()) break;
      // The thread is taken out of the list and joined without the lock, because a running thread
      // needs it to start another or to record its failure. Going round until the list is empty
      // also joins the threads started meanwhile.
      th = std::move(started().threads.back());
      started().threads.pop_back();
    }
    if (th.joinable()) th.join();
  }
  std::exception_ptr failure;
  {
    std::lock_guard lock(started().m);
    // Taken out as it is read, so the failure is thrown once and does not come back at a later
    // join.
    failure = std::exchange(started().failure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace crv::ui
