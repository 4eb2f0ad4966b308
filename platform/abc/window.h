#pragma once
// WindowManager: the class every window procedure subclasses locally as ThisWindow.
//
//   struct ThisWindowClass : WindowManager {
//     Level Init() override {
//       GlobalErrors->SetProcedureName("UpdateARCust");
//       Level rv = WindowManager::Init();           // takes and clears GLOBALREQUEST
//       if (rv != Level::Benign) return rv;
//       AddUpdateFile(Relate::ARCUST);              // what OK saves
//       AddHistoryFile(ARC, History);  AddHistoryField("?ARC:CustomerName");
//       OKControl = QuickWindow.feq("?OK");  CancelControl = QuickWindow.feq("?Cancel");
//       if (PrimeUpdate() != Level::Benign) return Level::Notify;   // refused, deleted, no record
//       Open(QuickWindow);
//       return Level::Benign;
//     }
//     void CallProcedure(int number, Long request) override { if (number == 1) BROWSETAXCODES(); }
//   } ThisWindow;
//   GLOBALRESPONSE = ThisWindow.Run();              // Init, the event loop, Kill
//
// The event loop hands each event first to the items added with AddItem (browses, the
// toolbar, the resizer …), then to the Take… method for its kind (TakeAccepted,
// TakeSelected, TakeNewSelection, TakeRejected, TakeCompleted, TakeCloseEvent), then to
// TakeFieldEvent or TakeWindowEvent. A method answering Level::Notify ends the event's
// handling; Level::Fatal ends the window.
//
// A form (a window with an update file) works by its Request: Insert primes a new record,
// Change and Delete work on the record the caller left in the buffer, View shows it and
// saves nothing. OK runs the window's accept-all pass (every field accepted once more, with
// AcceptingAll() true) and then TakeCompleted saves: an insert, an update with the
// changed-record check, or a delete. A refused save leaves the window open.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/calls.h"
#include "platform/abc/errors.h"
#include "platform/runtime/types.h"
#include "platform/ui/window.h"

namespace crv::db {
class File;
}

namespace crv::abc {

// Anything a window drives besides its own controls: browses, the toolbar, the resizer,
// in-place editors. Each method has a default that does nothing.
class WindowItem {
 public:
  virtual ~WindowItem() = default;
  // Every event, before the window's own handling. Level::Notify: handled, it goes no
  // further (neither to later items nor to the window).
  virtual Level TakeEvent() { return Level::Benign; }
  // The window is refreshed: show the data again (force: even when nothing the item
  // watches has changed).
  virtual void Reset(bool /*force*/) {}
  // The window's values go into the record buffers (before a save or a look-up).
  virtual void Update() {}
  // The window has opened: alert the keys the item handles.
  virtual void SetAlerts() {}
  // The window is ending.
  virtual void Kill() {}
};

// A copy of a record buffer, made by the UpdateTarget that owns the buffer.
using BufferCopy = std::shared_ptr<const void>;

// What a form's record is saved through: the table layer's file or relation manager
// implements it for its buffer. Every method that answers a Level reports its own failures
// through the error object before it answers anything but Level::Benign.
class UpdateTarget {
 public:
  virtual ~UpdateTarget() = default;

  // The table's name as messages show it ("ARCust").
  virtual std::string TargetName() const = 0;

  // A new record in the buffer: blanked, the table's initial values, and the next number
  // of an automatically numbered key (a store that reserves the row when it numbers it
  // does so here).
  virtual Level PrimeNew() = 0;
  // A new record is given up (the form was cancelled): undo what PrimeNew reserved.
  virtual void CancelNew() = 0;
  // Writes the buffer as a new record (or completes the row PrimeNew reserved).
  // Level::Notify after reporting a refusal (a duplicate key, a failed write).
  virtual Level InsertNew() = 0;

  // The buffer holds the record to change, delete or view, as the caller read it: from now
  // on the changed-record check compares with this reading. Level::Notify (reported) when
  // the record is no longer there.
  virtual Level HoldCurrent() = 0;
  // Reads the record again from the store into the buffer and holds the new reading
  // (after another user changed it).
  virtual Level RefreshCurrent() = 0;

  enum class UpdateResult : std::uint8_t {
    Saved,           // written
    ChangedByOther,  // another user changed the row since it was held; nothing written,
                     // nothing reported (the window tells the user)
    Refused,         // not written; reported (a duplicate key, a failed write)
  };
  // Writes the buffer over the held record, unless another user changed it meanwhile.
  virtual UpdateResult UpdateCurrent() = 0;
  // Deletes the held record (and whatever the store deletes with it). Level::Notify
  // (reported) when it could not.
  virtual Level DeleteCurrent() = 0;

  // A save that writes rows with the record (WindowManager::SaveCompanions) runs in one
  // transaction over the target's tables and `others`: BeginSave starts it (Level::Notify,
  // reported, when the tables could not be had in time); EndSave(true) commits it
  // (Level::Notify, reported, when the commit failed and everything went back) and
  // EndSave(false) rolls it back. Inside a transaction someone else began, both join it and
  // leave its outcome to that caller. A target without transactions does nothing.
  virtual Level BeginSave(std::span<const db::File* const> /*others*/) { return Level::Benign; }
  virtual Level EndSave(bool /*commit*/) { return Level::Benign; }

  virtual BufferCopy SaveBuffer() const = 0;
  virtual void RestoreBuffer(const BufferCopy& copy) = 0;
  // The buffer holds what the copy holds.
  virtual bool EqualBuffer(const BufferCopy& copy) const = 0;
};

// The field history of one table for one procedure: the record last saved through the
// form, kept per thread beyond the window (declare it static thread_local).
template <class Rec>
struct FieldHistory {
  Rec record{};
  bool saved = false;
};

// The toolbar's buttons, and what a window part does with them (ToolbarClass forwards a
// press to the part that is current).
enum class ToolbarAction : std::uint8_t {
  Top = 1, PageUp, Up, Down, PageDown, Bottom, Select, Insert, Change, Delete, History, Help,
};
class ToolbarTarget {
 public:
  virtual ~ToolbarTarget() = default;
  // Carries out the action; false when this part does nothing with it.
  virtual bool TakeToolbar(ToolbarAction a) = 0;
  // The toolbar's button for the action is usable while this part is current.
  virtual bool ToolbarAllows(ToolbarAction a) const = 0;
};

// What a form does with each request.
enum class InsertMode : std::uint8_t {
  None,    // inserts are refused (message 23)
  Caller,  // save, then back to the caller
  Batch,   // save, then the form starts another new record
  Query,   // save, then ask whether to add another
};
enum class ChangeMode : std::uint8_t { None, Caller };
enum class DeleteMode : std::uint8_t {
  None,  // deletes are refused (message 14)
  Warn,  // confirm, delete, and never open the window
  Form,  // show the record; OK confirms and deletes
  Auto,  // delete without asking (the caller asked already); the window never opens
};

// The key that puts a field's history back: Ctrl with the apostrophe key.
inline constexpr int HistoryKey = ui::KEY::Ctrl + ui::KEY::Apostrophe;

class WindowManager : public ToolbarTarget {
 public:
  WindowManager();
  ~WindowManager() override;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // ---- state the procedure reads and sets
  Long Request = 0;          // the request in force (the caller's, unless the window changes it)
  Long OriginalRequest = 0;  // the request the window was called with
  Long Response = req::Cancelled;
  bool Dead = false;         // the window will not run (refused request, deleted, failed priming)
  bool Opened = false;       // Open has run
  int OKControl = 0;         // field numbers; 0: none
  int CancelControl = 0;
  int FirstField = 0;        // where the focus goes when a new record starts; 0: the first control
  InsertMode InsertAction = InsertMode::Caller;
  ChangeMode ChangeAction = ChangeMode::Caller;
  DeleteMode DeleteAction = DeleteMode::Warn;
  // The window's caption by request, applied when the window asks for input; ActionMessage
  // set by the procedure (in Init or before calling Ask) wins.
  std::string InsertMessage = "Adding a Record";
  std::string ChangeMessage = "Changing a Record";
  std::string DeleteMessage = "Deleting a Record";
  std::string ViewMessage = "View Record";
  std::string ActionMessage;
  ui::Window* Win = nullptr;  // set by Open

  // ---- running
  // Init, then (unless it refused) Ask, then Kill; answers Response and leaves it in
  // GLOBALRESPONSE too.
  Long Run();
  // Opens procedure `number` for a record: RequestCancelled at once when this window runs
  // as ViewRecord; otherwise GLOBALREQUEST := request, CallProcedure, and GLOBALRESPONSE is
  // the answer. (Not virtual: override CallProcedure.)
  Long Run(int number, Long request);
  // Which procedure a number stands for: the procedure's override calls it.
  virtual void CallProcedure(int number, Long request);

  // Takes the request (Request := GLOBALREQUEST unless already set) and clears GLOBALREQUEST
  // and GLOBALRESPONSE.
  virtual Level Init();
  // Opens the window (if not yet open), sets the alerts; items are reset when Ask starts.
  virtual void Open(ui::Window& w);
  // The event loop.
  virtual void Ask();
  // Ends the items, gives up an unsaved new record (CancelNew), puts the buffer of an
  // unsaved change, delete or view back as the caller handed it over, closes the window and
  // gives back the procedure name.
  // Runs once; Level::Notify on a second call.
  virtual Level Kill();

  // ---- events
  virtual Level TakeEvent();
  virtual Level TakeAccepted();
  virtual Level TakeSelected();
  virtual Level TakeNewSelection();
  virtual Level TakeRejected();
  virtual Level TakeCompleted();
  virtual Level TakeCloseEvent();
  virtual Level TakeFieldEvent();
  virtual Level TakeWindowEvent();

  // ---- the form's record
  // What OK saves.
  void AddUpdateFile(UpdateTarget& target);
  UpdateTarget* UpdateFile() const { return target_; }
  // Prepares the record for the request (see the modes above). Level::Benign: the window
  // goes on; anything else: it must not run (Dead is set; Response says whether a delete
  // was done).
  virtual Level PrimeUpdate();
  // Defaults of a new record, after the update file primed it (also for each further
  // record of a repeated insert). Does nothing here.
  virtual void PrimeFields();
  // ---- rows that belong with the record
  // A table SaveCompanions writes to. With any named, every insert and change the form
  // saves is one transaction over them and the update file's tables.
  void AddCompanionFile(const db::File& file);
  // Writes the rows that belong with the record (a change note, a contact kept in step, an
  // activity line). Called after the record passed the changed-record check and was
  // written (inserted: a new record; a change that left the record as it was writes no
  // record, but its companions still come here), inside the same transaction:
  // Level::Benign commits both; anything else takes both back and the form stays open, as
  // after a refused save.
  // It must not ask the user anything; what it reports is shown once the transaction has
  // ended. Does nothing here.
  virtual Level SaveCompanions(bool inserted);
  // Refuses the save from inside SaveCompanions with the reason to tell: it is shown once the
  // save's transaction has ended, so nobody waits on the tables while the user reads it.
  // Answers Level::Notify, for SaveCompanions to give back.
  Level RefuseSave(std::string why);
  // The record differs from what the form held when it opened (or last saved).
  bool RecordChanged() const;
  // No visible, enabled required field of the window is blank.
  bool RequiredFieldsFilled() const;

  // ---- field history ("ditto")
  template <class Rec>
  void AddHistoryFile(Rec& buffer, FieldHistory<Rec>& history) {
    histFiles_.push_back(HistFile{&buffer, sizeof(Rec), &history.record, &history.saved,
                                  [&buffer, &history] {
                                    history.record = buffer;
                                    history.saved = true;
                                  }});
  }
  // A control whose variable (a field of a history file's buffer) the history key fills.
  void AddHistoryField(ui::Target control);
  // Puts back the history value of the control; false when it has none.
  bool Ditto(int feq);

  // ---- the window
  // Anything with Reset/TakeEvent/… that the window drives, in the order added.
  void AddItem(WindowItem& item);
  // Items reset (force: even when nothing changed), then the window shows its variables.
  virtual void Reset(bool force = false);
  // Entries being edited go into their variables, then the items update.
  virtual void Update();
  virtual void SetAlerts();
  // The accept-all pass of OK is running (field handlers skip their look-ups).
  bool AcceptingAll() const;
  // Response := response and the window closes.
  void SetResponse(Long response);
  // As if OK were pressed: the accept-all pass, then TakeCompleted.
  void PostCompleted();
  // Saves the record now and keeps the window open (a form's "Save and Print"): a new
  // record is written and the form goes on as a change of it; a change is written with the
  // changed-record check (another user's change is shown as on OK and nothing is written).
  // View and delete write nothing. Level::Benign when the record is saved (or was unchanged).
  Level SaveAndStay();

  // ---- toolbar: the form answers the history button
  bool TakeToolbar(ToolbarAction a) override;
  bool ToolbarAllows(ToolbarAction a) const override;

 protected:
  // The standard caption text for the request.
  std::string StandardAction() const;
  void Close();

 private:
  struct HistFile {
    void* buffer;
    std::size_t size;
    void* history;
    bool* saved;
    std::function<void()> save;
  };
  struct HistField {
    int feq = 0;
    std::string id;
  };
  void saveHistory();
  bool isHistoryField(const ui::Control& c) const;
  Level completeInsert();
  Level completeChange();
  // The record's write (InsertNew or UpdateCurrent) with the companions' rows, in one
  // transaction when the form has companion files; messages wait until it has ended.
  // writeRecord false: the record is unchanged and only the companions write.
  UpdateTarget::UpdateResult writeWithCompanions(bool inserting, bool writeRecord = true);
  UpdateTarget::UpdateResult writeInTransaction(bool inserting, bool writeRecord);
  std::string saveRefusal_;  // RefuseSave's reason, until the save has ended
  Level completeDelete();
  void startAnotherInsert();
  ErrorClass& errors() const { return errorsInUse(); }

  UpdateTarget* target_ = nullptr;
  BufferCopy snapshot_;
  bool primed_ = false;   // a new record is primed and not saved
  bool savedAny_ = false; // a record was saved (repeated insert saves several)
  bool killed_ = false;
  int procedureDepth_ = 0;
  int lastField_ = 0;     // the data control selected last (the toolbar's history button)
  std::vector<WindowItem*> items_;
  std::vector<HistFile> histFiles_;
  std::vector<const db::File*> companions_;
  std::vector<HistField> histFields_;
};

}  // namespace crv::abc
