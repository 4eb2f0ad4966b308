#pragma once
// The customer history: each selected customer with its posted invoices (what the posted
// receipts applied to them) and its posted receipts (what they paid), read by set-based
// queries in the customers' printed order and merged as they stream, one customer held at a
// time.
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

struct HistoryLine {
  bool receipt = false;
  Long recordNo = 0;
  std::string text, salesRep, period, jobId, check, type;
  Long date = 0, dueDate = 0;
  Decimal gross, discRetn, received, remaining;
  std::string dr;
  bool printable = false;  // the detail line prints (gross or discount/retention not 0)
  // What the line adds to the totals.
  Decimal addGross, addDiscRetn, addReceived, addRemaining, addBalance;
};

struct HistoryCustomer {
  Long customerId = 0;
  std::string name, phone, fax;
  std::vector<HistoryLine> lines;
};

struct HistorySelection {
  ARLIMITS_Rec format;  // open ends filled
  std::uint16_t restriction = 0;
  long today = 0;
  // Only the customers with ids in this range (both ends in), when set: one of the
  // consecutive parts a walk is split into (see prefetch.h).
  std::optional<std::pair<Long, Long>> chunk;
};

// `each` may take the customer's contents: the walk fills it anew for the next one.
bool forEachHistoryCustomer(const HistorySelection& sel, const std::function<void(HistoryCustomer&)>& each);
// The miscellaneous receipts from non-customers the format lists after the customers.
bool forEachNonCustomerReceipt(const HistorySelection& sel, const std::function<void(const HistoryLine&, const std::string& source)>& each);

}  // namespace crv::ar::analysis
