#pragma once
// The entries of the aging report -- open posted invoices, unapplied posted receipts and,
// when asked, customers without either -- produced in the order the report prints them.
//
// The documents are read by two set-based queries (invoices with the sums of their posted
// applications, receipts with the sums of theirs), each one statement over the format's key
// range in the printed order, streamed row by row. Only one customer's (or one job and
// customer's) entries are held at a time, to put them in the printed order within the
// group, so memory does not grow with the number of invoices.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

// A customer's columns as read with its documents: one copy, shared by all its entries.
struct AgingCustomer {
  bool found = false;  // on file
  std::string name;
  std::string upperName;  // the name upper case (the "by Name" key, with the id)
  std::string type, phone, fax, contact;
};

struct AgingEntry {
  std::string jobId;
  Long invoiceDate = 0;
  Long customerId = 0;
  std::string type;  // "Invoice", "None", "Receipt"
  Long recordNo = 0;
  std::string invRecStr;
  std::string fpLabel;
  Long dueDate = 0;    // as printed: the invoice's due date (blank when it has none), the receipt's date
  Long agingDate = 0;  // what it is aged and ordered by: crv::agingDate of an invoice, a receipt's date
  std::string dr;
  Decimal current, past1, past2, past3, past4, discount, retention;
  std::string salesRep;
  // The customer as read with the document (every entry given has one).
  std::shared_ptr<const AgingCustomer> customer;
};

// The aging day counts and today: which column an amount falls in.
struct AgingDays {
  long n1 = 30, n2 = 60, n3 = 90;
  long today = 0;
  // 0 current, 1..4 the past-due columns.
  int column(long agingDate) const;
  void put(AgingEntry& e, const Decimal& open) const;
};

// The company's first three aging day counts (SYSTEMS; 30/60/90 where one is not set) and
// today.
AgingDays companyAgingDays();

// How a receipt is named in the reports' lines: by its check, else its deposit reference,
// else its number.
std::string receiptText(std::string_view check, std::string_view ref, Long number);

// Initials of a sales representative's name (at most three characters).
std::string salesRepInitials(std::string_view name);

struct AgingSelection {
  ARLIMITS_Rec format;         // with the open ends filled (the report's own copy)
  std::uint16_t restriction = 0;  // job-access restriction (employee), 0 none
  AgingDays days;
  // Only the customers with ids in this range (both ends in), when set: one of the
  // consecutive parts a walk is split into (see prefetch.h).
  std::optional<std::pair<Long, Long>> chunk;
};

// Calls `each` for every entry in printed order; `last` is true for the final one. The
// entry is the caller's to take (move from): it is not read again.
// False when a query failed (ERRORCODE says why); the entries given so far stand.
bool forEachAgingEntry(const AgingSelection& sel, const std::function<void(AgingEntry&, bool last)>& each);

// The due-date choice of a format ("User", "1-30", "121+", …) as days past due: false for a
// text that names no period (no limit).
bool parsePeriodChoice(const std::string& text, long& from, long& to);

struct Sql;
// The format's date limits ("Select Dates:") of the invoices under the alias "i", for the
// reports that select them so (aging, history): by invoice date, or else by the date each is
// aged from (crv::agingDate, its due date or for one without, its own date) within the range or
// within the due-date choice's days past due as of `today`.
void invoiceDateLimits(Sql& q, const ARLIMITS_Rec& f, long today);

}  // namespace crv::ar::analysis
