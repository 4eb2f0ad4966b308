/*
 * Finds a customer's name by id, leaving the table open or closed as it was, and gives an empty
 * name if it cannot be opened.
 */
#include "platform/suite/crvmisc/viewkit.h"

#include "platform/suite/crvdata/ar/arcust.h"

namespace crv::miscview {

std::string customerName(Long customerId) {
  static thread_local ARCUST_Rec cust;
  const db::File f(cust);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return {};
  CLEAR(cust);
  cust.CustomerID = customerId;
  const std::string name = GET(f, cust.KEYCUSTOMERID) ? cust.CustomerName.clip() : std::string();
  if (!wasOpen) CLOSE(f);
  return name;
}

}  // namespace crv::miscview
