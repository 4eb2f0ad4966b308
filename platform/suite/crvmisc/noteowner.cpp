/*
 * Turns a table name and an id text into a NoteOwner: "Customer" or "ARCust", in any letter case,
 * fills only the customer number, while any other name fills only the table and id.
 */
#include "platform/suite/crvmisc/noteowner.h"

#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"

namespace crv::miscnotes {

NoteOwner noteOwner(const std::string& jobField, const std::string& idText) {
  NoteOwner o;
  const std::size_t start = idText.find_first_not_of(' ');
  std::string id;
  if (start != std::string::npos) {
    // The id ends at the next blank: "  12 Acme" gives "12".
    const std::size_t end = idText.find(' ', start);
    id = idText.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  const std::string table(clipView(jobField));
  if (UPPER(table) == "CUSTOMER" || UPPER(table) == "ARCUST") {
    o.customerId = static_cast<Long>(Decimal::fromText(id).toInt64());
  } else {
    o.table = table;
    o.id = id;
  }
  return o;
}

}  // namespace crv::miscnotes
