#include "platform/suite/crvmisc/getcase.h"

#include <string>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/misc_tables.h"

namespace crv {

namespace {

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool isMode(std::string_view m) { return m == "DEF" || m == "CAP" || m == "UPR"; }

bool openTable() { return db::isOpen(CASEOPTION) || OPEN(CASEOPTION); }

// Reads the user's row for the name into the buffer.
bool fetch(std::string_view name) {
  CLEAR(CASO);
  CASO.UserID = USERID;
  CASO.FieldKey = name;
  return GET(CASEOPTION, CASO.KEYUSERFIELD);
}

bool store(std::string_view name, std::string_view mode) {
  // Two sessions of one user may store at once: a lost race on ADD or PUT is met by
  // reading the row again and writing over it, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fetch(name)) {
      if (CASO.CaseMode == mode) return true;
      CASO.CaseMode = mode;
      if (PUT(CASEOPTION)) return true;
      if (ERRORCODE() != Err::RecordChanged) return false;
    } else {
      if (ERRORCODE() != Err::RecordNotFound) return false;
      CLEAR(CASO);
      CASO.UserID = USERID;
      CASO.FieldKey = name;
      CASO.CaseMode = mode;
      if (ADD(CASEOPTION)) return true;
      if (ERRORCODE() != Err::DuplicateKey) return false;
    }
  }
  return false;
}

}  // namespace

Str<32> GETCASE(std::string_view key) {
  if (key.size() <= 3) return {};
  const std::string command = upperAscii(key.substr(0, 3));
  // The row's key field keeps the first 60 characters of the name.
  const std::string name(clipView(key.substr(3)));
  if (name.empty()) return {};
  if (command != "000" && !isMode(command)) return {};
  if (!openTable()) return {};

  if (command == "000") {
    if (!fetch(name)) return {};
    const std::string stored = upperAscii(CASO.CaseMode.clip());
    return isMode(stored) ? Str<32>(stored) : Str<32>();
  }
  return store(name, command) ? Str<32>(command) : Str<32>();
}

}  // namespace crv
