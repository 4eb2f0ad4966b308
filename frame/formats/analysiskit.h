#pragma once
// What the receivables analysis reports share: the job-access restriction of the signed-in
// user, the limit texts of a saved format (list lines shortened to fit), and the reading of
// set-based queries over the posted tables (exact decimals on either engine).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dictionary.h"
#include "platform/db/engine.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/runtime/value.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

// The employee whose managed jobs alone the signed-in user may see in a report, or 0 when
// the user sees every job. One rule for every report that restricts by job: the user row
// links an employee, its job setting is "0", and that employee manages (project or
// assistant manager). `showMessage` tells the user first when the user's option 13 asks.
// A user row that cannot be read restricts nothing (the reports read only posted data).
std::uint16_t jobAccessRestriction(bool showMessage);

// "Jobs managed by <name> only" for the limit texts; blank for 0.
std::string jobAccessText(std::uint16_t employee);

// A list line ("Customers:" and the ids) of at most 100 characters: a longer one is cut
// before the first blank at positions 90 to 100 and ends with "...".
std::string shortenListLine(const std::string& line);

// The LIMLIST picks of a format.
struct FormatPicks {
  std::vector<Long> customers;        // "CustomerID" rows, in key order
  std::vector<std::string> jobs;      // "JobID" rows
  struct Condition {
    bool job = false;  // "JCHeaderUD" (else "ARCustUD")
    Long field = 0;
    std::string value;
  };
  std::vector<Condition> conditions;  // in key order
};
FormatPicks readPicks(Long limitId);

// The limit texts of a format's ranges and lists, in the order the aging and history
// reports show them: customers, jobs, project manager, receivables accounts, fiscal periods.
std::vector<std::string> rangeLimitLines(const ARLIMITS_Rec& f, const FormatPicks& picks);

// The lines of the user-defined conditions: "Customer User Defined: <caption> = value".
std::vector<std::string> conditionLines(const FormatPicks& picks);

// The 5-character label of a fiscal period ("" when it is not found).
std::string fiscalLabel(long period);

// One commission line printed under a posted invoice.
struct CommissionLine {
  std::string label;     // "Commissions:" on the invoice's first line, blank on the others
  std::string employee;  // "(7) Pat Lee"
  Decimal amount;
  std::string status;  // "Paid", "Unpaid", ...
};
// The commissions of posted invoices, read invoice by invoice during a report run: the
// commissions marked posted with the invoice, in their key order, each with its employee and
// its amount and state -- paid, selected on a timesheet, released to payroll, or unpaid. A
// missing employee or timesheet leaves its text short, never lends another's.
class InvoiceCommissions {
 public:
  InvoiceCommissions();  // makes sure the tables the query names exist
  std::vector<CommissionLine> of(Long invoiceId);
  // The export line of a commission line: its texts in the document, employee and first
  // amount columns.
  static std::string exportText(const CommissionLine& l);

 private:
  db::Connection* c_ = nullptr;
};

// The posted invoices not marked paid: the aging walk's invoices, counted over the
// pay-status key so that only the open ones are read however many are paid.
std::int64_t unpaidInvoices();
// The one number a query answers (0 when it fails), read as a report's one pass: inside a
// read snapshot, so a count before a walk (a progress bar's 100 % mark) reads through the
// connection's bounded page cache and leaves none of the company's pages mapped into the
// process (which a larger company would make larger), whatever its size.
std::int64_t countOnce(db::Connection* c, std::string_view sql);

// ---- reading a query ----
// This thread's connection, with the tables a query names made sure to exist; null when one
// cannot be opened.
db::Connection* openedConnection(std::initializer_list<db::File> tables);

// Columns of a row of a query over the tables: text without trailing blanks, integers, and
// decimals exact at two places on either engine.
struct Row {
  const db::Statement& st;
  db::Engine engine;
  std::string text(int c) const;
  // The same without a copy: valid until the statement moves on or reads another column.
  std::string_view view(int c) const;
  std::int64_t num(int c) const { return st.int64(c); }
  Decimal money(int c) const;
};
// A decimal as the parameter its column (15,2) compares with on this engine.
db::Param moneyParam(db::Engine engine, const Decimal& value);

// Amounts in the export's picture (n-19.2, left-justified).
std::string exportAmount(const Decimal& v);
// `v` in `picture` without the blanks around it, as a right-aligned column shows it: a
// detail line's text made ahead of its printing (short enough to need no heap).
std::string columnText(const Value& v, std::string_view picture);
// A day as the reports' date columns show it (@d1), blank for no day (0).
std::string dateText(long day);
// Appends one line to the export queue.
void exportLine(const std::string& line);
// Fields joined by tabs.
std::string tabs(std::initializer_list<std::string> fields);

}  // namespace crv::ar::analysis
