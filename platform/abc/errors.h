#pragma once
// Levels, the numbered messages of the class library and the error object that shows them.
//
//   GlobalErrors->SetProcedureName("UpdateARCust");
//   if (GlobalErrors->Throw(Msg::InsertNotAllowed) == Level::Notify) …
//   GlobalErrors->ThrowFile(Msg::RetrieveError, "ARCust");
//
// A message has a number, a level, a caption and a text with placeholders: %File, %Field,
// %Key and %Message take what the thread's error status holds (ThrowFile, ThrowMessage,
// SetField, SetKey); %Error is the runtime's current error text with its code, %ErrorCode
// the code alone, %Procedure the procedure named last. Its level decides how it is shown and
// what Throw answers:
//   Benign   nothing is shown                                  → Benign
//   User     a question, Yes and No                            → Benign on Yes, Cancel on No
//   Notify   exclamation box, OK                               → Notify
//   Cancel   exclamation box, OK                               → Cancel
//   Program  stop box, OK (a fault of the program)             → Program
//   Fatal    stop box, OK, then the program ends (HALT)
// The boxes that report a failure carry a last line naming the procedure and the message
// number, so a user's report says where it happened.
//
// The error status (procedure names, the context of the next message, the last message) is
// kept per thread, so procedures running on separate threads share one error object without
// mixing their state.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crv::abc {

// What a class-library method answers: Benign goes on; Notify means the event or request
// was handled (or refused, already reported) and goes no further.
enum class Level : int {
  Benign = 0,
  User = 1,
  Program = 2,
  Fatal = 3,
  Cancel = 4,
  Notify = 5,
};

// The numbered messages of the class library.
namespace Msg {
inline constexpr int FileOpenError = 1;        // %File could not be opened
inline constexpr int RetrieveError = 2;        // "Record Retrieval Error"
inline constexpr int ViewOpenError = 3;
inline constexpr int InsertError = 4;          // a write failed: %File, %Error
inline constexpr int UpdateError = 5;
inline constexpr int DeleteError = 6;
inline constexpr int DuplicateKey = 7;         // adding creates a duplicate %Key
inline constexpr int DuplicateKeyChange = 8;   // changing creates a duplicate %Key
inline constexpr int RecordChanged = 9;        // changed by another user since it was read
inline constexpr int AutoIncError = 10;        // a new number could not be taken
inline constexpr int RestrictUpdate = 11;      // linking fields referenced from %File
inline constexpr int RestrictDelete = 12;      // record referenced from %File
inline constexpr int ConfirmDelete = 13;       // question
inline constexpr int DeleteNotAllowed = 14;
inline constexpr int ChangeNotAllowed = 15;
inline constexpr int FieldNotBlank = 16;       // %Field is required
inline constexpr int FieldOutOfRange = 17;     // %Field must be %Message
inline constexpr int FieldNotInFile = 18;      // %Field must be found in %File
inline constexpr int FieldNotInList = 19;      // %Field must be one of %Message
inline constexpr int AddAnother = 20;          // question after an insert
inline constexpr int ProcedureNotDefined = 21; // Run(n, …) with no procedure n (%Message)
inline constexpr int ConfirmCancel = 22;       // question
inline constexpr int InsertNotAllowed = 23;
inline constexpr int UnknownMessage = 24;      // Throw of a number that is not in the table
}  // namespace Msg

// One entry of the message table.
struct ErrorEntry {
  int id = 0;
  Level level = Level::Notify;
  std::string title;  // the box's caption
  std::string text;   // "|" breaks lines; placeholders as above
};

// The error state of one thread.
class ErrorStatusClass {
 public:
  // Procedure names, innermost last.
  std::vector<std::string> procedures;
  // The context of the next message.
  std::string file, field, key, message;
  // The last message thrown on the thread.
  int lastId = 0;
  Level lastLevel = Level::Benign;
  std::string lastTitle, lastText;
  int thrown = 0;  // messages thrown on the thread, shown or not
  // Messages waiting for HoldMessages to end (see ErrorClass::HoldMessages).
  int holding = 0;
  std::vector<std::pair<ErrorEntry, std::string>> held;
};

class ErrorClass {
 public:
  // The class library's standard message table.
  ErrorClass();
  virtual ~ErrorClass();
  ErrorClass(const ErrorClass&) = delete;
  ErrorClass& operator=(const ErrorClass&) = delete;

  // Makes `status` the calling thread's error status (null: the thread's own). Threads that
  // never call Init keep their own.
  void Init(ErrorStatusClass* status = nullptr);
  void Kill();

  // ---- the procedure the messages name
  // Names the procedure now running on this thread; it stays named until the matching
  // SetProcedureName() without a name, which gives back the one named before.
  void SetProcedureName(std::string_view name);
  void SetProcedureName();
  std::string GetProcedureName() const;
  // How many names are stacked; RestoreProcedureDepth drops the ones named since.
  int ProcedureDepth() const;
  void RestoreProcedureDepth(int depth);

  // ---- context of the next message
  void SetFile(std::string_view file);
  void SetField(std::string_view field);
  void SetKey(std::string_view key);
  void SetMessageText(std::string_view text);

  // ---- showing messages
  virtual Level Throw(int id);
  Level ThrowFile(int id, std::string_view file);
  Level ThrowMessage(int id, std::string_view text);
  // While a transaction holds tables that other users wait for, nothing may wait for this
  // user: between HoldMessages and ReleaseMessages a message that only informs (Notify,
  // Cancel, Program) is kept and answers its level at once; ReleaseMessages shows what was
  // kept, in order, once the last hold ends. Questions and fatal messages are never kept.
  void HoldMessages();
  void ReleaseMessages();
  // The message's text as it would be shown now (placeholders filled in, no last line).
  std::string MessageText(int id) const;

  // ---- the table
  // Adds a message or replaces the one with the same number.
  void AddMessage(int id, Level level, std::string_view title, std::string_view text);
  bool HasMessage(int id) const;
  ErrorEntry Entry(int id) const;
  // Changes how severe a message is (a fatal open error that a procedure survives …).
  void SetFatality(int id, Level level);

  // This thread's error status.
  ErrorStatusClass& Status() const;

 protected:
  // Shows an entry whose text is already filled in; answers the level Throw returns.
  virtual Level Show(const ErrorEntry& e, const std::string& text);

 private:
  std::string fill(std::string_view text, const std::string* message = nullptr) const;

  mutable std::mutex mutex_;
  std::map<int, ErrorEntry> table_;
};

// The error object the module reports through. The module points it at its own object when
// it loads and at the host's after CRVAR:INIT; the class library itself falls back on an
// object of its own while it is null (errorsInUse()).
inline ErrorClass* GlobalErrors = nullptr;
ErrorClass& errorsInUse();

}  // namespace crv::abc
