/*
 * Keeps one error outcome per thread: a code, its text, and the file and key it concerns. setError
 * overwrites the four parts together, the upper-case readers hand back copies, and clearError
 * returns the state to code 0 with empty texts. Each report replaces the one before it, so a
 * caller has to read the outcome before the next operation on the same thread.
 */
#include "platform/runtime/errors.h"

namespace crv {
namespace {
struct ErrorState {
  int code = 0;
  std::string text;
  std::string file;
  std::string key;
};
thread_local ErrorState state;
}  // namespace

int ERRORCODE() { return state.code; }
std::string ERROR() { return state.text; }
std::string ERRORFILE() { return state.file; }
std::string ERRORKEY() { return state.key; }

void setError(int code, std::string_view text, std::string_view file, std::string_view key) {
  state.code = code;
  // Only the text has a fallback: setError(35) stores "Record Not Found", while an omitted file or
  // key is stored empty, so nothing of an earlier error lingers.
  state.text = text.empty() ? errorText(code) : std::string(text);
  state.file = file;
  state.key = key;
}

// Called after nearly every step of every walk: the texts are emptied in place rather than
// given back and made again.
void clearError() {
  state.code = 0;
  state.text.clear();
  state.file.clear();
  state.key.clear();
}

std::string errorText(int code) {
  switch (code) {
    case Err::NoError: return "";
    case Err::FileNotFound: return "File Not Found";
    case Err::PathNotFound: return "Path Not Found";
    case Err::AccessDenied: return "Access Denied";
    case Err::EntryNotFound: return "Entry Not Found";
    case Err::RecordNotAvailable: return "Record Not Available";
    case Err::RecordNotFound: return "Record Not Found";
    case Err::FileNotOpen: return "File Not Open";
    case Err::DuplicateKey: return "Creates Duplicate Key";
    case Err::RecordHeld: return "Record Is Already Held";
    case Err::InvalidRecord: return "Invalid Record Declaration";
    case Err::TransactionFailed: return "Unable to Log Transaction";
    case Err::FileAlreadyOpen: return "File Already Open";
    case Err::LogoutActive: return "LOGOUT Already Active";
    case Err::NotSupported: return "Function Not Supported";
    case Err::RecordChanged: return "Record Changed By Another Station";
    case Err::DriverError: return "File System Error";
    case Err::BadExpression: return "Bad Expression";
    case Err::UnknownName: return "Unknown Variable or Field";
    case Err::BadFunctionCall: return "Bad Function Call";
    // A code without a standard text still names itself: 7 gives "Error 7".
    default: return "Error " + std::to_string(code);
  }
}

}  // namespace crv
