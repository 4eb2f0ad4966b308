#pragma once
// Inside the billing folder: what its runs share beyond billingwork.h.
#include <string>

#include "billing/billingwork.h"
#include "platform/db/rows.h"

namespace crv::billing {

// Takes the company's next invoice number and advances it; run inside the caller's
// transaction, so two users never get the same number and a run that fails moves nothing.
db::Read takeInvoiceNumber(std::string& number);
// The database's error text of a failed step, followed by what was being done.
std::string failureText(const db::Read& r, const std::string& action);

// A step of a run that failed: the run undoes its transaction and reports `text`.
struct Failed {
  std::string text;
};
// A read that must not fail (finding nothing is fine).
inline void check(const db::Read& r, const std::string& action) {
  if (r.failed()) throw Failed{failureText(r, action)};
}
// A write that must take place.
inline void written(const db::Read& r, const std::string& action) {
  if (!r) throw Failed{failureText(r, action)};
}

}  // namespace crv::billing
