#pragma once
// The open items of the as-of analysis, customer by customer: each posted invoice with what
// it still held at the as-of fiscal period, each posted receipt with what it had not yet
// applied, aged against the as-of date.
//
// The past is rebuilt from the receipt links (a link counts in its receipt's posting period,
// whatever period the link itself carries), the retention released by final billings posted
// in or before the period (a release stored twice counts once), and the refunds whose ledger
// group belongs to the period or an earlier one. Nothing is written: the report reads.
//
// Three set-based queries -- the selected customers, their invoices with the sums of their
// links and releases, their receipts with the sums of their links and refunds -- each in the
// customers' printed order, are merged as they stream; one customer is held at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "reports/analysis/agingentries.h"

namespace crv::ar::analysis {

struct AsOfLine {
  bool receipt = false;
  Long recordNo = 0;  // invoice id or receipt number
  std::string text;   // "Inv. …", "Rcpt. Ck# …"
  std::string period;  // the posting period's label (its number when blank)
  std::string jobId;
  Long date = 0;       // due date (blank when the invoice has none) or receipt date, as printed
  Long agingDate = 0;  // what it is aged by: crv::agingDate of an invoice, a receipt's date
  Decimal open;   // the aged amount
  std::array<Decimal, 5> age;
  Decimal discount;   // the discount part (to the discount totals)
  Decimal retention;  // the retention part (to the discount/retention totals)
  Decimal column;     // what the Disc/Retn column shows
  std::string flag;   // 'D', 'R', 'B'
  bool paidFlagWarning = false;
};

struct AsOfCustomer {
  Long customerId = 0;
  std::string name, phone, fax, contact;
  std::vector<AsOfLine> lines;  // its invoices, then its receipts
};

struct AsOfSelection {
  ARLIMITS_Rec format;  // open ends filled
  long period = 0;      // P
  long date = 0;        // D
  AgingDays days;
  bool markPaidFlags = false;  // P is the current period: paid-flagged open invoices are marked
  // Only the customers with ids in this range (both ends in), when set: one of the
  // consecutive parts a walk is split into (see prefetch.h).
  std::optional<std::pair<Long, Long>> chunk;
};

struct AsOfResult {
  long duplicateReleases = 0;  // retention releases stored more than once (counted once)
  // The customers that pass the selection, known before the first is handed out: the
  // 100 % mark of the progress bar.
  std::int64_t customers = 0;
};

// The result's counts alone (what forEachAsOfCustomer sets before its first customer).
bool asOfTotals(const AsOfSelection& sel, AsOfResult& result);

// `each` may take the customer's contents: the walk fills it anew for the next one.
bool forEachAsOfCustomer(const AsOfSelection& sel, const std::function<void(AsOfCustomer&)>& each,
                         AsOfResult* result = nullptr);

}  // namespace crv::ar::analysis
