/*
 * Keeps a table of numbered messages and shows them, the level of an entry deciding the icon, the
 * buttons and the answer. A caller first puts the file, field, key or free text into the status,
 * then throws an id; the entry is looked up, its % names are filled in, the throw is recorded, and
 * the text is shown or queued while messages are held. The table belongs to the object and is
 * guarded by its mutex. Context, procedure names and the queue live in the status current on the
 * calling thread.
 */
#include "platform/abc/errors.h"

#include <utility>

#include "platform/runtime/errors.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {

namespace {

using ui::BUTTON::No;
using ui::BUTTON::OK;
using ui::BUTTON::Yes;

// Built once, on the first call. Each ErrorClass copies it, so a message changed in one object
// leaves the others as they were.
const std::vector<ErrorEntry>& standardTable() {
  static const std::vector<ErrorEntry> table = {
      {Msg::FileOpenError, Level::Fatal, "File Open Error",
       "Error: (%Error) attempting to open the %File file."},
      {Msg::RetrieveError, Level::Notify, "Record Retrieval Error",
       "Error: (%Error) attempting to access a record from the %File file."},
      {Msg::ViewOpenError, Level::Notify, "View Open Error",
       "Error: (%Error) attempting to open the list of the %File file."},
      {Msg::InsertError, Level::Notify, "Record Insert Error",
       "Error: (%Error) attempting to add a record to the %File file."},
      {Msg::UpdateError, Level::Notify, "Record Update Error",
       "Error: (%Error) attempting to change a record of the %File file."},
      {Msg::DeleteError, Level::Notify, "Record Delete Error",
       "Error: (%Error) attempting to delete a record from the %File file."},
      {Msg::DuplicateKey, Level::Notify, "Creates Duplicate Key",
       "Adding this record creates a duplicate entry for the key %Key of the %File file."},
      {Msg::DuplicateKeyChange, Level::Notify, "Creates Duplicate Key",
       "Changing this record creates a duplicate entry for the key %Key of the %File file."},
      {Msg::RecordChanged, Level::Notify, "Record Changed by Another User",
       "This record was changed by another user after you opened it.|Those changes will now be shown.|"
       "Press Ctrl+' in a field to recall what you entered."},
      {Msg::AutoIncError, Level::Notify, "Auto Number Error",
       "Error: (%Error) attempting to number a new record of the %File file."},
      {Msg::RestrictUpdate, Level::Notify, "Record In Use",
       "This record is referenced from the %File file.|Its linking fields cannot be changed while those references exist."},
      {Msg::RestrictDelete, Level::Notify, "Record In Use",
       "This record is referenced from the %File file.|It cannot be deleted while those references exist."},
      {Msg::ConfirmDelete, Level::User, "Confirm Delete", "Are you sure you want to delete the highlighted record?"},
      {Msg::DeleteNotAllowed, Level::Notify, "Invalid Request",
       "This procedure was called to delete a record, but deleting is not allowed here."},
      {Msg::ChangeNotAllowed, Level::Notify, "Invalid Request",
       "This procedure was called to change a record, but changing is not allowed here."},
      {Msg::FieldNotBlank, Level::Notify, "Required Field", "%Field is required and cannot be left blank."},
      {Msg::FieldOutOfRange, Level::Notify, "Value Out of Range", "The value of %Field must be %Message."},
      {Msg::FieldNotInFile, Level::Notify, "Value Not Found", "The value of %Field must be found in the %File file."},
      {Msg::FieldNotInList, Level::Notify, "Invalid Value", "The value of %Field must be one of: %Message."},
      {Msg::AddAnother, Level::User, "Record Added", "The record has been added.|Do you want to add another record?"},
      {Msg::ProcedureNotDefined, Level::Program, "Procedure Not Defined",
       "No procedure number %Message is defined for this window."},
      {Msg::ConfirmCancel, Level::User, "Cancel Changes", "Are you sure you want to cancel?"},
      {Msg::InsertNotAllowed, Level::Notify, "Invalid Request",
       "This procedure was called to add a record, but adding is not allowed here."},
      {Msg::UnknownMessage, Level::Program, "Unknown Message", "Message number %Message is not defined."},
  };
  return table;
}

// A thread's own status, and the one Init made current on it.
ErrorStatusClass& ownStatus() {
  thread_local ErrorStatusClass own;
  return own;
}
// Not owned: the bound status must outlive its use on this thread. It belongs to the thread and
// not to one ErrorClass, so Init through one object changes what Status() answers for all of them
// here. A null pointer brings back the thread's own status.
thread_local ErrorStatusClass* boundStatus = nullptr;

}  // namespace

ErrorClass::ErrorClass() {
  // Entry() falls back on Msg::UnknownMessage and would throw std::out_of_range without it, so the
  // standard table must contain it.
  for (const ErrorEntry& e : standardTable()) table_[e.id] = e;
}

ErrorClass::~ErrorClass() {
  // Clears the global only when it points here, so that errorsInUse() turns to its fallback and
  // not to a destroyed object.
  if (GlobalErrors == this) GlobalErrors = nullptr;
}

void ErrorClass::Init(ErrorStatusClass* status) { boundStatus = status; }

void ErrorClass::Kill() {}

ErrorStatusClass& ErrorClass::Status() const { return boundStatus ? *boundStatus : ownStatus(); }

// Names form a stack: this overload pushes the procedure being entered, and the one without
// arguments pops it again. Popping an empty stack does nothing.
void ErrorClass::SetProcedureName(std::string_view name) { Status().procedures.emplace_back(name); }

void ErrorClass::SetProcedureName() {
  auto& p = Status().procedures;
  if (!p.empty()) p.pop_back();
}

std::string ErrorClass::GetProcedureName() const {
  const auto& p = Status().procedures;
  return p.empty() ? std::string() : p.back();
}

int ErrorClass::ProcedureDepth() const { return static_cast<int>(Status().procedures.size()); }

// Only shortens the stack. If ProcedureDepth() gave 2 and five names are there now, the last three
// go; a negative depth, or one not below the current size, changes nothing.
void ErrorClass::RestoreProcedureDepth(int depth) {
  auto& p = Status().procedures;
  if (depth >= 0 && static_cast<std::size_t>(depth) < p.size()) p.resize(static_cast<std::size_t>(depth));
}

// These values stay in the status after a throw, so set those a message's text names before
// throwing it.
void ErrorClass::SetFile(std::string_view file) { Status().file = file; }
void ErrorClass::SetField(std::string_view field) { Status().field = field; }
void ErrorClass::SetKey(std::string_view key) { Status().key = key; }
void ErrorClass::SetMessageText(std::string_view text) { Status().message = text; }

void ErrorClass::AddMessage(int id, Level level, std::string_view title, std::string_view text) {
  std::lock_guard lock(mutex_);
  // An id already in the table is replaced, standard messages included.
  table_[id] = ErrorEntry{id, level, std::string(title), std::string(text)};
}

bool ErrorClass::HasMessage(int id) const {
  std::lock_guard lock(mutex_);
  return table_.count(id) != 0;
}

// Answers a copy, which stays valid once the lock is gone. An undefined id gets the title, text
// and level of UnknownMessage but keeps its own number, so the status records the id that was
// asked for.
ErrorEntry ErrorClass::Entry(int id) const {
  std::lock_guard lock(mutex_);
  auto it = table_.find(id);
  if (it != table_.end()) return it->second;
  ErrorEntry e = table_.at(Msg::UnknownMessage);
  e.id = id;
  return e;
}

// An id without an entry is ignored. Messages already queued carry their own copy of the entry and
// keep their old level.
void ErrorClass::SetFatality(int id, Level level) {
  std::lock_guard lock(mutex_);
  auto it = table_.find(id);
  if (it != table_.end()) it->second.level = level;
}

// A non-null `message` stands in for the status text in %Message, without changing the status.
std::string ErrorClass::fill(std::string_view text, const std::string* message) const {
  const ErrorStatusClass& st = Status();
  const std::pair<std::string_view, std::string> names[] = {
      // Longer names first, so %ErrorCode is not taken for %Error.
      {"%ErrorCode", std::to_string(ERRORCODE())},
      {"%Error", ERROR() + " (" + std::to_string(ERRORCODE()) + ")"},
      {"%Procedure", GetProcedureName()},
      {"%Message", message ? *message : st.message},
      {"%Field", st.field},
      {"%File", st.file},
      {"%Key", st.key},
  };
  std::string out;
  // One pass from left to right: inserted values are not scanned again, so a % inside a file name
  // stays as it is. A % that starts none of the names is copied through.
  for (std::size_t i = 0; i < text.size();) {
    bool hit = false;
    if (text[i] == '%') {
      for (const auto& [name, value] : names) {
        if (text.substr(i, name.size()) == name) {
          out += value;
          i += name.size();
          hit = true;
          break;
        }
      }
    }
    if (!hit) out += text[i++];
  }
  return out;
}

std::string ErrorClass::MessageText(int id) const {
  const std::string number = std::to_string(id);
  // An undefined id passes its own number as the message, so throwing an undefined 999 reads
  // "Message number 999 is not defined."
  return fill(Entry(id).text, HasMessage(id) ? nullptr : &number);
}

Level ErrorClass::Throw(int id) {
  const ErrorEntry e = Entry(id);
  // Filled in now, even if the message is then held, because the error code and the context may
  // have changed by the time it is shown.
  const std::string text = MessageText(id);
  ErrorStatusClass& st = Status();
  st.lastId = id;
  st.lastLevel = e.level;
  st.lastTitle = e.title;
  st.lastText = text;
  ++st.thrown;
  // Only these levels can wait, since their answer is the level itself, whatever the user does. A
  // User message needs its reply at once, and Fatal must not let the caller go on.
  const bool informs = e.level == Level::Notify || e.level == Level::Cancel || e.level == Level::Program;
  if (st.holding > 0 && informs) {
    st.held.emplace_back(e, text);
    return e.level;
  }
  return Show(e, text);
}

// Holds nest: after two calls, the first ReleaseMessages() only lowers the count to 1 and the
// second shows the queue.
void ErrorClass::HoldMessages() { ++Status().holding; }

void ErrorClass::ReleaseMessages() {
  ErrorStatusClass& st = Status();
  if (st.holding > 0) --st.holding;
  if (st.holding > 0) return;
  std::vector<std::pair<ErrorEntry, std::string>> held;
  // The queue is emptied before anything is shown, so a message queued or released while one of
  // these is on screen cannot disturb the loop or be shown twice.
  held.swap(st.held);
  for (const auto& [e, text] : held) Show(e, text);
}

Level ErrorClass::ThrowFile(int id, std::string_view file) {
  SetFile(file);
  return Throw(id);
}

Level ErrorClass::ThrowMessage(int id, std::string_view text) {
  SetMessageText(text);
  return Throw(id);
}

// Messages that tell the user about their own data (a record another user changed, a duplicate,
// a required or invalid field) are read by the clerk, not by support: they carry no procedure
// name and message number. Errors of the files and of the program keep theirs.
namespace {
// Ids not listed here, including new ones given to AddMessage, get the procedure name and number.
bool addressedToTheUser(int id) {
  switch (id) {
    case Msg::RecordChanged:
    case Msg::DuplicateKey:
    case Msg::DuplicateKeyChange:
    case Msg::RestrictUpdate:
    case Msg::RestrictDelete:
    case Msg::FieldNotBlank:
    case Msg::FieldOutOfRange:
    case Msg::FieldNotInFile:
    case Msg::FieldNotInList:
      return true;
    default:
      return false;
  }
}
}  // namespace

Level ErrorClass::Show(const ErrorEntry& e, const std::string& text) {
  // For an id 900 thrown in "UpdateOrders" this appends "||UpdateOrders, message 900", or
  // "||Message 900" when no procedure name is set. User questions are shown without it.
  auto signed_ = [&](const std::string& body) {
    if (addressedToTheUser(e.id)) return body;
    const std::string proc = GetProcedureName();
    const std::string where = proc.empty() ? "Message " + std::to_string(e.id)
                                           : proc + ", message " + std::to_string(e.id);
    return body + "||" + where;
  };
  switch (e.level) {
    case Level::Benign:
      return Level::Benign;
    case Level::User: {
      const int answer = ui::MESSAGE(text, e.title, ui::ICON::Question, Yes + No, Yes);
      // Yes answers Benign and anything else Cancel, so callers test for Benign to go ahead.
      return answer == Yes ? Level::Benign : Level::Cancel;
    }
    case Level::Notify:
    case Level::Cancel:
      ui::MESSAGE(signed_(text), e.title, ui::ICON::Exclamation, OK);
      return e.level;
    case Level::Program:
      ui::MESSAGE(signed_(text), e.title, ui::ICON::Hand, OK);
      return Level::Program;
    case Level::Fatal:
      ui::MESSAGE(signed_(text), e.title, ui::ICON::Hand, OK);
      // The message comes first because HALT ends the program. Should HALT return, control leaves
      // the switch and the answer is Fatal.
      ui::HALT(0, text);
  }
  return e.level;
}

// The fallback is built on the first call made without GlobalErrors and then kept. Messages added
// to it do not reach a GlobalErrors set later, but the procedure names do, since they live in the
// thread's status.
ErrorClass& errorsInUse() {
  if (GlobalErrors) return *GlobalErrors;
  static ErrorClass fallback;
  return fallback;
}

}  // namespace crv::abc
