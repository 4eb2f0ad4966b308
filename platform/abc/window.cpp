/*
 * Runs a form window from its request to its response: it sets up the record to insert, change,
 * delete or view, loops over events, saves, and puts things back when the user backs out. Run
 * calls Init, Ask and Kill in turn, and Ask feeds events to TakeEvent, which offers them to the
 * added items before the window's own handlers. Pressing OK revisits the fields, and the Completed
 * event that follows starts the save. Two baselines serve different ends: snapshot_ tells whether
 * the record needs writing, while the per-thread watch table tells Escape whether work would be
 * lost.
 */
#include "platform/abc/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/abc/unsaved.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {

namespace {

using ui::CtlKind;
using ui::EVENT;

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep toupper defined for characters above 127, which a signed char holds as negative
// numbers.
bool sameIdText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool holdsInput(CtlKind k) {
  switch (k) {
    case CtlKind::Entry:
    case CtlKind::Text:
    case CtlKind::Spin:
    case CtlKind::Combo:
    case CtlKind::DropCombo:
    case CtlKind::DropList:
    case CtlKind::Check:
    case CtlKind::Option:
      return true;
    default:
      return false;
  }
}

bool blank(const Value& v) {
  if (v.isText()) {
    const std::string_view t = v.text();
    return t.find_first_not_of(' ') == std::string_view::npos;
  }
  return !v.toBool();
}

// The loop hands each event to the window through this: an exception (other than the
// session's own ending, which is none of std::exception's) ends that action with a message to
// the user and a line in the log, and the window goes on.
Level takeAction(WindowManager& w) {
  try {
    return w.TakeEvent();
  } catch (const std::exception& e) {
    // An action that failed in a way nobody foresaw ends that action, not the user's
    // session: the window stays as it was and goes on taking input.
    const std::string procedure = errorsInUse().GetProcedureName();
    std::fprintf(stderr, "corvane: %s: an action failed: %s\n", procedure.empty() ? "window" : procedure.c_str(),
                 e.what());
    std::fflush(stderr);
    ui::MESSAGE("This action could not be completed because of an unexpected error, and was stopped."
                "|Nothing more was done. You can go on working in this window."
                "||(" + std::string(e.what()) + ")",
                "Action Stopped", ui::ICON::Exclamation);
    return Level::Notify;
  }
}

// What each form of the thread watches for Escape (unsaved.h), by form; a form's entry goes
// with it.
struct FormWatch {
  BufferCopy updateShown;
  std::vector<std::pair<UpdateTarget*, BufferCopy>> records;
  std::vector<std::function<bool()>> changes;
  std::function<bool()> cancelAsks;
};
std::map<const WindowManager*, FormWatch>& watches() {
  thread_local std::map<const WindowManager*, FormWatch> m;
  return m;
}
// Indexing creates the entry on first use, so registering a watch needs no setup. The lookups in
// cancelAsks and HoldsChanges use find instead, so asking about a form adds nothing to the table.
FormWatch& watchOf(const WindowManager& form) { return watches()[&form]; }
bool cancelAsks(const WindowManager& form) {
  const auto found = watches().find(&form);
  return found != watches().end() && found->second.cancelAsks && found->second.cancelAsks();
}

}  // namespace

WindowManager::WindowManager() : procedureDepth_(errorsInUse().ProcedureDepth()) {}

WindowManager::~WindowManager() {
  // This comes before the killed_ test so it happens on both paths. The table is keyed by address,
  // and a later form built at the same address would otherwise inherit this one's watches.
  watches().erase(this);
  // A window left by an exception (HALT) still gives back what it reserved; its items may
  // be gone already, so they are not touched.
  if (killed_) return;
  try {
    if (primed_ && target_) target_->CancelNew();
  } catch (...) {
  }
  errors().RestoreProcedureDepth(procedureDepth_);
}

// ---- running ---------------------------------------------------------------------------

Long WindowManager::Run() {
  if (Init() == Level::Benign) Ask();
  Kill();
  globalResponse() = Response;
  return Response;
}

Long WindowManager::Run(int number, Long request) {
  if (Request == req::View) return req::Cancelled;
  globalRequest() = request;
  globalResponse() = req::Cancelled;
  CallProcedure(number, request);
  // A number that called nothing must not leave its request to the next procedure called.
  globalRequest() = 0;
  return globalResponse();
}

void WindowManager::CallProcedure(int number, Long) {
  errors().ThrowMessage(Msg::ProcedureNotDefined, std::to_string(number));
}

Level WindowManager::Init() {
  // A request set on the object beforehand wins over the global one. The global is cleared
  // straight after, so a procedure called from this form does not pick up the request meant for
  // this form.
  if (Request == 0) Request = globalRequest();
  OriginalRequest = Request;
  globalRequest() = 0;
  globalResponse() = 0;
  Response = req::Cancelled;
  Dead = false;
  killed_ = false;
  savedAny_ = false;
  return Level::Benign;
}

void WindowManager::Open(ui::Window& w) {
  Win = &w;
  if (!w.isOpen()) w.open();
  Opened = true;
  SetAlerts();
}

std::string WindowManager::StandardAction() const {
  switch (Request) {
    case req::Insert: return InsertMessage;
    case req::Change: return ChangeMessage;
    case req::Delete: return DeleteMessage;
    case req::View: return ViewMessage;
    default: return {};
  }
}

void WindowManager::Ask() {
  if (Dead || !Win) return;
  if (!Opened) Open(*Win);
  if (target_ || OKControl) {
    if (ActionMessage.empty()) ActionMessage = StandardAction();
    if (!ActionMessage.empty()) Win->caption(ActionMessage);
  }
  if (CancelControl) Win->cancelControl(CancelControl);
  Reset(true);
  TakeShown(*this);
  // Escape's press of the Cancel on a form holding changes asks first; "&No" ends the event
  // there and the form stays as it was.
  const auto escapeKeepsForm = [this] {
    const ui::EventInfo& ev = Win->event();
    if (ev.event != EVENT::Accepted || ev.key != ui::KEY::Esc || Request == req::View) return false;
    const ui::Control* pressed = Win->find(ev.field);
    if (!pressed || pressed->kind() != CtlKind::Button || cancelAsks(*this)) return false;
    // Typed text still sitting in a control is brought into the variables first; without this
    // HoldsChanges would compare the old values and miss it.
    Update();
    if (!HoldsChanges(*this)) return false;
    // A second Escape on the question keeps the form too: only "&Yes" drops the work.
    if (ui::MESSAGE("The changes made in this window will be lost.|Are you sure you want to cancel?", "Cancel Changes",
                    ui::ICON::Question, "&Yes|&No", 2, ui::EscapeLeaves) == 1)
      return false;
    // Escape moved the focus to the Cancel it pressed: back to the field last worked in.
    if (lastField_) Win->select(lastField_);
    return true;
  };
  while (Win->accept()) {
    // Skipping the rest keeps the Cancel press from reaching TakeAccepted, which would close the
    // window.
    if (escapeKeepsForm()) continue;
    const bool opening = Win->event().event == EVENT::OpenWindow;
    if (takeAction(*this) == Level::Fatal) Win->stop();
    // What the form fills in as its window opens is none of the user's changes.
    if (opening) TakeShown(*this);
  }
}

Level WindowManager::Kill() {
  // A second call does nothing but say so with Notify. The flag goes up before the items are
  // killed, and the destructor reads it too, so the reserved record is not given back twice.
  if (killed_) return Level::Notify;
  killed_ = true;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) (*it)->Kill();
  if (target_) {
    if (primed_) {
      target_->CancelNew();
      primed_ = false;
    } else if ((Request == req::Change || Request == req::Delete || Request == req::View) &&
               Response != req::Completed && snapshot_) {
      // The caller gets its record back as it handed it over (a view never changes it).
      target_->RestoreBuffer(snapshot_);
    }
  }
  if (Win && Win->isOpen()) Win->close();
  errors().RestoreProcedureDepth(procedureDepth_);
  return Level::Benign;
}

void WindowManager::Close() {
  // The close is posted as an event instead of done here, so the current handler can finish first.
  // The window itself is closed in Kill, after the loop has ended.
  if (Win && Win->isOpen()) Win->post(EVENT::CloseWindow);
}

void WindowManager::SetResponse(Long response) {
  Response = response;
  Close();
}

void WindowManager::PostCompleted() {
  if (Win && Win->isOpen()) Win->select();
}

bool WindowManager::AcceptingAll() const { return Win && Win->acceptingAll(); }

// ---- events ------------------------------------------------------------------------------

Level WindowManager::TakeEvent() {
  // Notify from an item means it dealt with the event, and neither the later items nor the
  // window's handlers see it. ToolbarClass answers this way for its buttons.
  for (WindowItem* item : items_) {
    if (item->TakeEvent() == Level::Notify) return Level::Notify;
  }
  const ui::EventInfo& ev = Win->event();
  Level rv = Level::Benign;
  switch (ev.event) {
    case EVENT::Accepted: rv = TakeAccepted(); break;
    case EVENT::Rejected: rv = TakeRejected(); break;
    case EVENT::Selected: rv = TakeSelected(); break;
    case EVENT::NewSelection: rv = TakeNewSelection(); break;
    case EVENT::Completed: rv = TakeCompleted(); break;
    case EVENT::CloseWindow:
    case EVENT::CloseDown: rv = TakeCloseEvent(); break;
    case EVENT::AlertKey:
      if (ev.key == HistoryKey && !histFields_.empty()) {
        Ditto(ev.field);
        return Level::Notify;
      }
      break;
    default: break;
  }
  if (rv != Level::Benign) return rv;
  return EVENT::isFieldEvent(ev.event) ? TakeFieldEvent() : TakeWindowEvent();
}

Level WindowManager::TakeAccepted() {
  const int f = Win->event().field;
  if (f == 0) return Level::Benign;
  if (OKControl && f == OKControl) {
    if (Request == req::View) {
      Close();
    } else {
      Win->select();  // every field once more, then EVENT::Completed saves
    }
  } else if (CancelControl && f == CancelControl) {
    // After records were saved in a repeated insert the caller must still hear of them.
    if (!savedAny_) Response = req::Cancelled;
    Close();
  }
  return Level::Benign;
}

Level WindowManager::TakeSelected() {
  const int f = Win->event().field;
  // Buttons do not count, so after a toolbar or Cancel press this still names the field the user
  // worked in. Escape and the history button both go back to it.
  if (const ui::Control* c = Win->find(f); c && c->used() && holdsInput(c->kind())) lastField_ = f;
  return Level::Benign;
}

Level WindowManager::TakeNewSelection() { return Level::Benign; }
Level WindowManager::TakeRejected() { return Level::Benign; }
Level WindowManager::TakeCloseEvent() { return Level::Benign; }
Level WindowManager::TakeFieldEvent() { return Level::Benign; }

Level WindowManager::TakeWindowEvent() {
  if (Win->event().event != EVENT::OpenWindow) return Level::Benign;
  if (FirstField) {
    Win->select(FirstField);
  } else if (target_ && Request == req::Insert) {
    // A new record starts where the typing starts: the first field that takes text,
    // not a button drawn before it.
    for (ui::Control* c : Win->controls()) {
      const auto k = c->kind();
      if (c->focusable() && !c->isReadOnly() && holdsInput(k) && k != CtlKind::Check && k != CtlKind::Option) {
        Win->select(c->feq());
        break;
      }
    }
  }
  return Level::Benign;
}

Level WindowManager::TakeCompleted() {
  Update();
  if (!target_) {
    Response = req::Completed;
    Close();
    return Level::Benign;
  }
  switch (Request) {
    case req::Insert: return completeInsert();
    case req::Change: return completeChange();
    case req::Delete: return completeDelete();
    case req::View: Close(); return Level::Benign;
    default:
      Response = req::Completed;
      Close();
      return Level::Benign;
  }
}

void WindowManager::AddCompanionFile(const db::File& file) { companions_.push_back(&file); }

Level WindowManager::SaveCompanions(bool /*inserted*/) { return Level::Benign; }

// Made to be returned from SaveCompanions: the Notify turns the save into a refusal, and the text
// waits in saveRefusal_ until writeWithCompanions shows it.
Level WindowManager::RefuseSave(std::string why) {
  saveRefusal_ = std::move(why);
  return Level::Notify;
}

UpdateTarget::UpdateResult WindowManager::writeWithCompanions(bool inserting, bool writeRecord) {
  // The text is cleared first so a reason left by an earlier save that threw cannot show up here.
  // It is shown after writeInTransaction returns, so that call's transaction is not open while the
  // user reads it.
  saveRefusal_.clear();
  const UpdateTarget::UpdateResult r = writeInTransaction(inserting, writeRecord);
  if (!saveRefusal_.empty()) ui::MESSAGE(std::exchange(saveRefusal_, std::string()));
  return r;
}

// With writeRecord false the record itself is left alone and counts as saved, but SaveCompanions
// still runs. That serves a form whose own record is unchanged while its companion files may not
// be.
UpdateTarget::UpdateResult WindowManager::writeInTransaction(bool inserting, bool writeRecord) {
  using R = UpdateTarget::UpdateResult;
  const auto write = [&] {
    if (!writeRecord) return R::Saved;
    if (!inserting) return target_->UpdateCurrent();
    return target_->InsertNew() == Level::Benign ? R::Saved : R::Refused;
  };
  if (companions_.empty()) {
    const R r = write();
    if (r == R::Saved && SaveCompanions(inserting) != Level::Benign) return R::Refused;
    return r;
  }
  if (target_->BeginSave(companions_) != Level::Benign) return R::Refused;
  ErrorClass& e = errors();
  // Messages are released after EndSave has run, on the normal path and on the throwing one.
  // Releasing them sooner could leave the transaction open while a message waits on the user.
  e.HoldMessages();
  R r = R::Refused;
  try {
    r = write();
    if (r == R::Saved && SaveCompanions(inserting) != Level::Benign) r = R::Refused;
  } catch (...) {
    // Nothing of a save that threw is kept, and its transaction waits on no one.
    target_->EndSave(false);
    e.ReleaseMessages();
    throw;
  }
  const Level ended = target_->EndSave(r == R::Saved);
  // A write that worked still fails if the transaction does not end well: Saved with a Notify from
  // EndSave becomes Refused, and the form stays open.
  if (r == R::Saved && ended != Level::Benign) r = R::Refused;
  e.ReleaseMessages();
  return r;
}

Level WindowManager::completeInsert() {
  if (writeWithCompanions(true) != UpdateTarget::UpdateResult::Saved) return Level::Notify;
  // The record is now saved, so Kill must not take it back with CancelNew. After a refused save
  // primed_ stays true, and the next OK tries the insert again.
  primed_ = false;
  savedAny_ = true;
  Response = req::Completed;
  saveHistory();
  // Batch goes on without asking, because the || stops before the question. With Query, Benign
  // from AddAnother starts the next record; if the user cancels that one, savedAny_ keeps the
  // response at completed.
  const bool another = InsertAction == InsertMode::Batch ||
                       (InsertAction == InsertMode::Query && errors().Throw(Msg::AddAnother) == Level::Benign);
  if (another) {
    startAnotherInsert();
  } else {
    Close();
  }
  return Level::Benign;
}

void WindowManager::startAnotherInsert() {
  if (target_->PrimeNew() != Level::Benign) {
    Close();
    return;
  }
  primed_ = true;
  PrimeFields();
  snapshot_ = target_->SaveBuffer();
  Reset(true);
  TakeShown(*this);
  if (FirstField) {
    Win->select(FirstField);
    return;
  }
  for (ui::Control* c : Win->controls()) {
    if (c->focusable()) {
      Win->select(c->feq());
      return;
    }
  }
}

// An unchanged record skips its own write but still gives the companions their turn. After another
// user's change the form stays open, and a successful re-read supplies a fresh snapshot for the
// next OK.
Level WindowManager::completeChange() {
  if (snapshot_ && target_->EqualBuffer(snapshot_)) {
    // Nothing to write: another user's changes are not overwritten by an unchanged copy.
    if (writeWithCompanions(false, false) != UpdateTarget::UpdateResult::Saved) return Level::Notify;
    Response = req::Completed;
    Close();
    return Level::Benign;
  }
  switch (writeWithCompanions(false)) {
    case UpdateTarget::UpdateResult::Saved:
      Response = req::Completed;
      saveHistory();
      Close();
      return Level::Benign;
    case UpdateTarget::UpdateResult::ChangedByOther:
      // What the user typed goes to the history, so the history key brings it back over
      // the other user's record.
      saveHistory();
      errors().ThrowFile(Msg::RecordChanged, target_->TargetName());
      if (target_->RefreshCurrent() == Level::Benign) snapshot_ = target_->SaveBuffer();
      Reset(true);
      return Level::Notify;
    case UpdateTarget::UpdateResult::Refused:
      return Level::Notify;
  }
  return Level::Notify;
}

// Saves without closing. A saved insert becomes a change from here on: Request is switched and the
// snapshot retaken, so the next OK updates the same record instead of adding a second one.
Level WindowManager::SaveAndStay() {
  Update();
  if (!target_) return Level::Notify;
  using R = UpdateTarget::UpdateResult;
  if (Request == req::Insert && primed_) {
    if (writeWithCompanions(true) != R::Saved) return Level::Notify;
    primed_ = false;
    savedAny_ = true;
    Request = req::Change;
    snapshot_ = target_->SaveBuffer();
    saveHistory();
    TakeShown(*this);
    return Level::Benign;
  }
  if (Request != req::Change) return Level::Notify;
  if (snapshot_ && target_->EqualBuffer(snapshot_)) return Level::Benign;
  switch (writeWithCompanions(false)) {
    case R::Saved:
      snapshot_ = target_->SaveBuffer();
      saveHistory();
      TakeShown(*this);
      return Level::Benign;
    case R::ChangedByOther:
      saveHistory();
      errors().ThrowFile(Msg::RecordChanged, target_->TargetName());
      if (target_->RefreshCurrent() == Level::Benign) snapshot_ = target_->SaveBuffer();
      Reset(true);
      return Level::Notify;
    case R::Refused: return Level::Notify;
  }
  return Level::Notify;
}

// PrimeUpdate deals with the Auto and Warn modes before the window is shown, so this serves a form
// that displays the record first. Declining the question leaves the window open and the record
// undeleted.
Level WindowManager::completeDelete() {
  if (DeleteAction != DeleteMode::Auto && errors().Throw(Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
  if (target_->DeleteCurrent() != Level::Benign) return Level::Notify;
  Response = req::Completed;
  Close();
  return Level::Benign;
}

// ---- the form's record ---------------------------------------------------------------------

void WindowManager::AddUpdateFile(UpdateTarget& target) { target_ = &target; }

// ---- what Escape would lose (unsaved.h) ------------------------------------------------------

void WatchRecord(WindowManager& form, UpdateTarget& record) {
  // Naming the same record twice has no further effect. The copy starts out null, which
  // HoldsChanges takes as no difference, until TakeShown fills it in.
  auto& records = watchOf(form).records;
  for (const auto& [target, shown] : records)
    if (target == &record) return;
  records.emplace_back(&record, nullptr);
}

void WatchChanges(WindowManager& form, std::function<bool()> changed) { watchOf(form).changes.push_back(std::move(changed)); }

void CancelAsksWhen(WindowManager& form, std::function<bool()> asks) { watchOf(form).cancelAsks = std::move(asks); }

void TakeShown(WindowManager& form) {
  FormWatch& w = watchOf(form);
  w.updateShown = form.UpdateFile() ? form.UpdateFile()->SaveBuffer() : nullptr;
  for (auto& [target, shown] : w.records) shown = target->SaveBuffer();
}

// The record copies are compared first; the form's own tests run if those match, stopping at the
// first true. Those tests have no stored copy here, so TakeShown does not reset them.
bool HoldsChanges(const WindowManager& form) {
  const auto found = watches().find(&form);
  if (found == watches().end()) return false;
  const FormWatch& w = found->second;
  const auto differs = [](const UpdateTarget* target, const BufferCopy& shown) { return shown && !target->EqualBuffer(shown); };
  if (form.UpdateFile() && differs(form.UpdateFile(), w.updateShown)) return true;
  if (std::any_of(w.records.begin(), w.records.end(), [&](const auto& r) { return differs(r.first, r.second); })) return true;
  return std::any_of(w.changes.begin(), w.changes.end(), [](const auto& changed) { return changed(); });
}

void WindowManager::PrimeFields() {}

Level WindowManager::PrimeUpdate() {
  if (!target_) return Level::Benign;
  // Setting Dead makes Ask return at once, so the event loop is not entered. A msg of 0 refuses
  // without adding a message here.
  auto refuse = [this](int msg) {
    if (msg) errors().ThrowFile(msg, target_->TargetName());
    Dead = true;
    return Level::Notify;
  };
  switch (Request) {
    case req::Insert:
      if (InsertAction == InsertMode::None) return refuse(Msg::InsertNotAllowed);
      if (target_->PrimeNew() != Level::Benign) return refuse(0);
      primed_ = true;
      // The form's own starting values go in before the snapshot, so they belong to the baseline
      // and do not make RecordChanged true by themselves.
      PrimeFields();
      snapshot_ = target_->SaveBuffer();
      return Level::Benign;
    case req::Change:
      if (ChangeAction == ChangeMode::None) return refuse(Msg::ChangeNotAllowed);
      if (target_->HoldCurrent() != Level::Benign) return refuse(0);
      snapshot_ = target_->SaveBuffer();
      return Level::Benign;
    case req::Delete:
      if (DeleteAction == DeleteMode::None) return refuse(Msg::DeleteNotAllowed);
      if (target_->HoldCurrent() != Level::Benign) return refuse(0);
      snapshot_ = target_->SaveBuffer();
      // Form shows the window and leaves the delete to completeDelete. Warn asks here and Auto
      // does not; both then end through refuse, even after a successful delete, because there is
      // nothing left to show. The caller tells the outcomes apart by Response.
      if (DeleteAction == DeleteMode::Form) return Level::Benign;
      if (DeleteAction == DeleteMode::Warn && errors().Throw(Msg::ConfirmDelete) != Level::Benign) return refuse(0);
      if (target_->DeleteCurrent() == Level::Benign) Response = req::Completed;
      return refuse(0);
    case req::View:
      snapshot_ = target_->SaveBuffer();
      return Level::Benign;
    default:
      return Level::Benign;
  }
}

bool WindowManager::RecordChanged() const { return target_ && snapshot_ && !target_->EqualBuffer(snapshot_); }

// A required field inside a hidden parent is passed over, however deep it sits, so the user is not
// held up by a blank they cannot see. Without a window nothing is missing.
bool WindowManager::RequiredFieldsFilled() const {
  if (!Win) return true;
  for (const ui::Control* c : Win->controls()) {
    if (!c->isReq() || !c->used() || !holdsInput(c->kind()) || c->hidden() || !c->enabled()) continue;
    bool shown = true;
    for (const ui::Control* p = c->parent(); p; p = p->parent()) {
      if (p->hidden()) shown = false;
    }
    if (shown && blank(c->used().read())) return false;
  }
  return true;
}

// ---- field history -------------------------------------------------------------------------

void WindowManager::AddHistoryField(ui::Target control) {
  histFields_.push_back(HistField{control.feq, std::string(control.id)});
}

bool WindowManager::isHistoryField(const ui::Control& c) const {
  for (const HistField& h : histFields_) {
    // A nonzero number decides alone; the id is compared just when the number is 0.
    if (h.feq ? h.feq == c.feq() : sameIdText(h.id, c.id())) return true;
  }
  return false;
}

// Brings back the value the same field has in the history copy. That copy is laid out like the
// live buffer, so the field's offset carries over: with a buffer at address 1000 and 200 bytes
// long, a field at 1040 lies 40 bytes in and is read from history + 40. An address of 1200 is
// already past the end, so the next file is tried.
bool WindowManager::Ditto(int feq) {
  if (!Win || Request == req::View) return false;
  ui::Control* c = Win->find(feq);
  if (!c || !c->used() || !isHistoryField(*c) || c->isReadOnly() || !c->enabled()) return false;
  const auto* addr = static_cast<const char*>(c->used().address());
  for (const HistFile& h : histFiles_) {
    const auto* base = static_cast<const char*>(h.buffer);
    if (addr < base || addr >= base + h.size) continue;
    if (!*h.saved) return false;
    const BoundRef past(static_cast<char*>(h.history) + (addr - base), c->used().ops());
    Win->change(feq, past.read());
    return true;
  }
  return false;
}

void WindowManager::saveHistory() {
  for (HistFile& h : histFiles_) h.save();
}

// ---- the window ----------------------------------------------------------------------------

void WindowManager::AddItem(WindowItem& item) {
  // An item added twice is kept once; otherwise it could get the same event, reset and update
  // twice.
  if (std::find(items_.begin(), items_.end(), &item) == items_.end()) items_.push_back(&item);
}

void WindowManager::Reset(bool force) {
  for (WindowItem* item : items_) item->Reset(force);
  if (Win && Win->isOpen()) Win->display();
}

void WindowManager::Update() {
  if (Win && Win->isOpen()) {
    // Only what the user is still editing: taking every control back through its picture
    // would cut values the picture shows shorter than the variable holds them.
    for (ui::Control* c : Win->controls()) {
      if (c->used() && c->touched()) Win->update(c->feq());
    }
  }
  for (WindowItem* item : items_) item->Update();
}

void WindowManager::SetAlerts() {
  if (Win && !histFields_.empty()) Win->alert(HistoryKey);
  for (WindowItem* item : items_) item->SetAlerts();
}

// The press moved the focus to a button, so the work is done on lastField_ and the focus returned
// there. True comes back even when Ditto had nothing to fill in, which stops the toolbar from
// offering the press to the default target.
bool WindowManager::TakeToolbar(ToolbarAction a) {
  if (a != ToolbarAction::History || !lastField_) return false;
  Ditto(lastField_);
  Win->select(lastField_);
  return true;
}

bool WindowManager::ToolbarAllows(ToolbarAction a) const {
  return a == ToolbarAction::History && !histFields_.empty() && Request != req::View;
}

}  // namespace crv::abc
