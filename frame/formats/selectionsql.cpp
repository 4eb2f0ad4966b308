/*
 * Builds the SQL that picks documents for a saved format and walks the rows that come back. The
 * condition functions add text and bound values to one Sql, groupOrder supplies the ordering, and
 * the cursors step through the prepared statement. Table aliases and field numbers are pasted into
 * the text while the format's limits travel as parameters, so every `?` needs its value in the
 * same order. Customer columns are read through the alias `c`, which the query has to join
 * whenever limitsReadCustomerColumns is true.
 */
#include "frame/formats/selectionsql.h"

#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

using db::Param;

void Cursor::open(db::Connection& c, const Sql& q) {
  st.emplace(c.prepare(q.text));
  if (!*st) {
    failed = true;
    return;
  }
  st->streamRows().bind(q.params);
  // Steps to the first row at once, so after open `has` already tells whether there is one.
  next();
}

void Cursor::next() {
  if (!st || !*st) return;
  const db::Step s = st->step();
  // `has` turns false both at the end and on an error; only `failed` tells the two apart.
  has = s == db::Step::Row;
  if (s == db::Step::Failed) failed = true;
}

// An outer join without a match yields NULL, which would turn a whole sum NULL; it counts as 0
// instead.
std::string linkAmount(const std::string& amount) { return "COALESCE(" + amount + ", 0)"; }

std::string refunded(const std::string& receipt) {
  return "(" + receipt + ".\"RefundAmount\" <> 0 AND " + receipt + ".\"RefundBatch\" <> 0)";
}

std::string refundedAmount(const std::string& receipt) {
  return "CASE WHEN " + refunded(receipt) + " THEN " + receipt + ".\"RefundAmount\" ELSE 0 END";
}

std::string refundedAmountBy(const std::string& receipt) {
  // The refund's period is the highest one among the receipt's GLTRANSGROUP rows, or FPPosted when
  // there are none. With periods 3 and 5 and a bound value of 4, 5 <= 4 fails and the refund
  // counts as 0. The text holds one `?`, so each use of it needs the period bound at that place.
  return "CASE WHEN " + refunded(receipt) + " AND COALESCE((SELECT MAX(g.\"FiscalPeriod\") FROM \"GLTRANSGROUP\" g"
         " WHERE g.\"ReceiptNumber\" = " + receipt + ".\"ReceiptNumber\"), " + receipt + ".\"FPPosted\") <= ? THEN " +
         receipt + ".\"RefundAmount\" ELSE 0 END";
}

bool DocumentRows::step() {
  if (done_) return false;  // a finished statement would start over
  const db::Step s = st_.step();
  if (s == db::Step::Failed) failed_ = true;
  done_ = s != db::Step::Row;
  return !done_;
}

// Moves to the first row of the next document; nextLink then moves through its further rows. For
// ids 7, 7, 9 this returns on the first 7, nextLink accepts the second 7, then reads 9, sets
// ahead_ and returns false, and the next call here takes that 9 without stepping. A document's
// rows must be adjacent, or it would come up twice.
bool DocumentRows::nextDocument() {
  if (ahead_) {
    ahead_ = false;
    current_ = st_.int64(id_);
    return true;
  }
  while (step()) {
    const std::int64_t id = st_.int64(id_);
    // Skips links the caller did not read. started_ keeps the first row from being compared with a
    // current_ that no row has set yet.
    if (started_ && id == current_) continue;
    started_ = true;
    current_ = id;
    return true;
  }
  return false;
}

bool DocumentRows::nextLink() {
  // While a row of the next document is waiting, stepping again would lose it.
  if (ahead_ || !step()) return false;
  if (st_.int64(id_) == current_) return true;
  ahead_ = true;
  return false;
}

// True means only that the statement was prepared; a query without rows also returns true.
bool DocumentCursor::open(db::Connection& c, const Sql& q, int idColumn) {
  st.emplace(c.prepare(q.text));
  if (!*st) return false;
  st->streamRows().bind(q.params);
  rows.emplace(*st, idColumn);
  next();
  return true;
}

bool accountInRange(const ARLIMITS_Rec& f, std::string_view account) {
  if (f.SelectedRef != 1) return true;
  // Compared as numbers, both ends included: as text, "900" would sort after "1000".
  const Decimal a = Decimal::fromText(CLIP(LEFT(account)));
  return !(a < Decimal(f.RefFrom)) && !(Decimal(f.RefTo) < a);
}

std::string upper(std::string_view s) { return UPPER(s); }

// Where the customer (`c`, joined) and the document's customer id (`doc`) must stand.
void customerConditions(Sql& q, const ARLIMITS_Rec& f, const std::string& doc, const FormatPicks& picks,
                        const std::optional<std::pair<Long, Long>>& chunk) {
  if (chunk)
    q.where(doc + ".\"CustomerID\" BETWEEN ? AND ?",
            {static_cast<std::int64_t>(chunk->first), static_cast<std::int64_t>(chunk->second)});
  // This comes on top of the chunk: chunk 100 to 199 with a format range of 150 to 300 leaves 150
  // to 199. A list choice without LIMLIST rows matches no customer.
  if (f.SelectedCustomers == 1)
    q.where(doc + ".\"CustomerID\" BETWEEN ? AND ?",
            {static_cast<std::int64_t>(f.CustomerFrom), static_cast<std::int64_t>(f.CustomerTo)});
  else if (f.SelectedCustomers == 2)
    q.where(doc + ".\"CustomerID\" IN (SELECT \"NumericValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND "
                  "\"LimitID\" = ? AND \"FieldName\" = 'CustomerID')",
            {static_cast<std::int64_t>(f.LimitID)});
  // Only "B" and "O" limit the type; other values let every customer through.
  const std::string type = f.CustomerType.clip();
  if (type == "B" || type == "O") q.where("COALESCE(c.\"Type\", '') = ?", {Param(type)});
  // The field number becomes part of a column name, which cannot be a parameter, hence the check
  // for 1 to 15. Both sides are upper-cased so case does not matter, and a NULL column compares as
  // empty text.
  for (const auto& k : picks.conditions)
    if (!k.job && k.field >= 1 && k.field <= 15)
      q.where("upper(COALESCE(c.\"UD" + std::to_string(k.field) + "\", '')) = ?", {Param(upper(k.value))});
}

// Mirrors the places where customerConditions and groupOrder name `c`: the type, the user-defined
// fields and the name order. A new use of a customer column there must be added here too. Customer
// ranges and lists do not count, as they test the document's own CustomerID.
bool limitsReadCustomerColumns(const ARLIMITS_Rec& f, const FormatPicks& picks) {
  const std::string type = f.CustomerType.clip();
  if (f.PrintOrder.clip() != "I" || type == "B" || type == "O") return true;
  for (const auto& k : picks.conditions)
    if (!k.job && k.field >= 1 && k.field <= 15) return true;
  return false;
}

// Jobs, the job-access restriction or the project manager, and the job user-defined limits.
void jobConditions(Sql& q, const ARLIMITS_Rec& f, std::uint16_t restriction, const std::string& doc,
                   const FormatPicks& picks, int projectManager, bool invoices) {
  const std::string job = doc + ".\"JobID\"";
  if (f.SelectedJobs == 1)
    q.where(job + " BETWEEN ? AND ?", {Param(f.JobFrom.clip()), Param(f.JobTo.clip())});
  else if (f.SelectedJobs == 2)
    q.where(job + " IN (SELECT \"StringValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND \"LimitID\" = ? "
                  "AND \"FieldName\" = 'JobID')",
            {static_cast<std::int64_t>(f.LimitID)});
  // Holds one `?`, the employee id, so each condition built from it binds exactly one.
  const std::string manages =
      "EXISTS (SELECT 1 FROM \"JCMANAGER\" m WHERE m.\"JobID\" = " + job + " AND m.\"EmployeeID\" = ?)";
  // A restriction takes precedence, and the format's own manager choice is then not looked at.
  // Like choice 2, it keeps documents without a job. The format's choice takes its employee id
  // from HistoricalFP, where 0 means no limit.
  if (restriction != 0) {
    q.where("(" + job + " = '' OR " + manages + ")", {static_cast<std::int64_t>(restriction)});
  } else if (projectManager == 2 && f.HistoricalFP != 0) {
    q.where("(" + job + " = '' OR " + manages + ")", {static_cast<std::int64_t>(f.HistoricalFP)});
  } else if (projectManager == 1 && f.HistoricalFP != 0) {
    // Choice 1 drops documents without a job, except invoices whose first detail line, by
    // SequenceNo and then DetailID, is the item FINANCE.
    if (invoices)
      q.where("((" + job + " <> '' AND " + manages + ") OR (" + job +
                  " = '' AND (SELECT x.\"ItemID\" FROM \"ARDETAIL\" x WHERE x.\"InvoiceID\" = " + doc +
                  ".\"InvoiceID\" ORDER BY x.\"SequenceNo\", x.\"DetailID\" LIMIT 1) = 'FINANCE'))",
              {static_cast<std::int64_t>(f.HistoricalFP)});
    else
      q.where("(" + job + " <> '' AND " + manages + ")", {static_cast<std::int64_t>(f.HistoricalFP)});
  }
  for (const auto& k : picks.conditions) {
    if (!k.job || k.field < 1 || k.field > 15) continue;
    // A document without a job, or whose job is not on file, is not limited.
    q.where("(" + job + " = '' OR NOT EXISTS (SELECT 1 FROM \"JCHEADER\" j WHERE j.\"crv_ci_JobID\" = upper(" + job +
                ")) OR EXISTS (SELECT 1 FROM \"JCHEADER\" j WHERE j.\"crv_ci_JobID\" = upper(" + job +
                ") AND upper(j.\"UD" + std::to_string(k.field) + "\") = ?))",
            {Param(upper(k.value))});
  }
}

// The order of the groups: the customer key, with the job before or after it.
std::string groupOrder(const ARLIMITS_Rec& f, const std::string& doc) {
  // The id follows the name so that two customers of the same name stay separate groups.
  const bool byName = f.PrintOrder.clip() != "I";
  const std::string cust = byName ? "upper(COALESCE(c.\"CustomerName\", '')), " + doc + ".\"CustomerID\""
                                  : doc + ".\"CustomerID\"";
  // Choice 2 puts the job before the customer, 3 puts it after, and others leave it out. The order
  // ends at customer and job, so it does not by itself keep the rows of one document together as
  // DocumentRows needs.
  switch (f.SortDetailByJob) {
    case 2: return " ORDER BY " + doc + ".\"JobID\", " + cust;
    case 3: return " ORDER BY " + cust + ", " + doc + ".\"JobID\"";
    default: return " ORDER BY " + cust;
  }
}

}  // namespace crv::ar::analysis
