/*
 * Turns a saved customer list format into a stream of customers and into the lines that describe
 * the selection. The format is copied out of the limits row together with its picks, and the walk
 * builds one query from it. What the query does not test, the end of a name range and the
 * user-field conditions, is checked row by row as the results arrive. The text helpers at the end
 * shape names and city lines for labels and listings.
 */
#include "reports/customerlists/customerselection.h"

#include <optional>

#include "frame/formats/selectionsql.h"
#include "platform/db/engine.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"

namespace crv::ar::customers {

using analysis::Sql;
using db::Param;

std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

namespace {

// Answers a view into the caller's text, so the result must be used or copied while that text
// still lives.
std::string_view ltrim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string trim(std::string_view s) { return rtrim(ltrim(s)); }

// The columns every report reads, in the order Customer takes them.
constexpr const char* kColumns =
    "\"CustomerID\", \"CustomerName\", \"Address\", \"Address2\", \"City\", \"State\", \"Zip\", \"Phone\", "
    "\"Extension\", \"Fax\", \"Email\", \"WebSite\", \"Contact\"";
// Columns count from 0 and kColumns holds thirteen, 0 to 12. A column added there must raise this
// number, or the conditions would read the wrong fields.
constexpr int kFirstUd = 13;  // UD1 to UD15 follow, when conditions apply

}  // namespace

bool CustomerFormat::byNumber() const { return row.PrintOrder.clip() == "I"; }

bool CustomerFormat::conditions() const { return !picks.conditions.empty(); }

// Copies the row, so the format stays as read even if the shared buffer moves to another record
// during the run.
CustomerFormat readCustomerFormat(const ARLIMITS_Rec& row) {
  CustomerFormat f;
  f.row = row;
  f.picks = analysis::readPicks(row.LimitID);
  // Job conditions belong to other report kinds: a customer list reads only its own.
  std::erase_if(f.picks.conditions, [](const analysis::FormatPicks::Condition& c) { return c.job; });
  return f;
}

// Every condition must hold. Case and trailing spaces are ignored, job conditions and field
// numbers outside 1 to 15 are passed over, and with no conditions the customer passes.
bool passesConditions(const analysis::FormatPicks& picks, const std::function<std::string_view(int)>& field) {
  for (const auto& c : picks.conditions) {
    if (c.job || c.field < 1 || c.field > 15) continue;
    if (UPPER(rtrim(field(static_cast<int>(c.field)))) != UPPER(rtrim(c.value))) return false;
  }
  return true;
}

// Answers true when the rows or the name range come to an end, and false when the connection, the
// query or a step fails. Customers given before a failed step have already been handed on.
bool walkCustomers(const CustomerFormat& f, const std::function<void(Customer&&)>& give) {
  db::Connection* c = analysis::openedConnection({ARCUST, LIMLIST});
  if (!c) return false;
  const ARLIMITS_Rec& r = f.row;
  const bool byNumber = f.byNumber();
  const bool range = r.SelectedCustomers == 1;
  const bool withUd = f.conditions();
  Sql q;
  q.text = std::string("SELECT ") + kColumns;
  // The fifteen user fields are read only when a condition needs them; without conditions the rows
  // end at column 12.
  if (withUd)
    for (int i = 1; i <= 15; ++i) q.text += ", \"UD" + std::to_string(i) + "\"";
  q.text += " FROM \"ARCUST\"";
  if (range && byNumber) {
    q.where("\"CustomerID\" >= ?", {static_cast<std::int64_t>(r.CustomerFrom)});
    // To 0 leaves the range open upwards, as every other receivables report reads it.
    if (r.CustomerTo != 0) q.where("\"CustomerID\" <= ?", {static_cast<std::int64_t>(r.CustomerTo)});
  } else if (range) {
    // Only the start of a name range goes into the query; its end is tested in the loop below,
    // which relies on the rows coming in name order.
    q.where("\"crv_ci_CustomerName\" >= ?", {Param(UPPER(r.NameFrom.clip()))});
  } else if (r.SelectedCustomers == 2) {
    // Selection 2 takes the customers picked one by one, stored in LIMLIST under this format's id.
    q.where("\"CustomerID\" IN (SELECT \"NumericValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND "
            "\"LimitID\" = ? AND \"FieldName\" = 'CustomerID')",
            {static_cast<std::int64_t>(r.LimitID)});
  }
  // Here NonJob means mailing list customers only and ChangeOrders means active customers only.
  // COALESCE makes a missing flag count as off.
  if (r.NonJob == 1) q.where("COALESCE(\"MailingList\", 0) <> 0");
  if (r.ChangeOrders != 0) q.where("COALESCE(\"Active\", 0) <> 0");
  // The number breaks ties between equal names, so they come in the same order on each run.
  q.text += byNumber ? " ORDER BY \"CustomerID\"" : " ORDER BY \"crv_ci_CustomerName\", \"CustomerID\"";

  db::Statement st = c->prepare(q.text);
  if (!st) return false;
  st.streamRows().bind(q.params);
  // Names are read in case-folded order, so their end is compared folded too: a name in
  // lower case sorts among its upper-case neighbours and must not end the range early.
  const std::string nameTo = UPPER(r.NameTo.clip());
  for (;;) {
    const db::Step s = st.step();
    if (s == db::Step::Failed) return false;
    // The end is a whole name, not a prefix: with an end of SMITH, "Smith" is still given, while
    // "Smithson" compares higher and stops the walk.
    if (s != db::Step::Row) return true;
    // The name range ends at the first name above its end.
    if (range && !byNumber && UPPER(rtrim(st.text(1))) > nameTo) return true;
    // Field n stands at column 13 + n - 1, so UD3 is read from column 15.
    if (withUd && !passesConditions(f.picks, [&](int n) { return st.text(kFirstUd + n - 1); })) continue;
    Customer k;
    k.id = static_cast<Long>(st.int64(0));
    k.name = rtrim(st.text(1));
    k.address = rtrim(st.text(2));
    k.address2 = rtrim(st.text(3));
    k.city = rtrim(st.text(4));
    k.state = rtrim(st.text(5));
    k.zip = rtrim(st.text(6));
    k.phone = rtrim(st.text(7));
    k.extension = rtrim(st.text(8));
    k.fax = rtrim(st.text(9));
    k.email = rtrim(st.text(10));
    k.website = rtrim(st.text(11));
    k.contact = rtrim(st.text(12));
    give(std::move(k));
  }
}

// The lines run from the fixed three through the customer selection and the caller's extras to the
// conditions, so when there are too many the conditions are the first to be cut.
std::vector<std::string> parameterLines(const CustomerFormat& f, const std::vector<std::string>& extra) {
  const ARLIMITS_Rec& r = f.row;
  std::vector<std::string> lines;
  lines.push_back("Accounts Receivable > Reports > Customer Lists");
  lines.push_back("Report Title: " + r.ReportTitle.clip());
  lines.push_back(f.byNumber() ? "Sort by Customer Number" : "Sort by Customer Name");
  if (r.SelectedCustomers == 1) {
    lines.push_back(f.byNumber() ? "Customers from " + std::to_string(r.CustomerFrom) + " to " +
                                       std::to_string(r.CustomerTo)
                                 : "Customers from " + r.NameFrom.clip() + " to " + r.NameTo.clip());
  } else if (r.SelectedCustomers == 2) {
    std::string line = "Customers:";
    for (Long id : f.picks.customers) {
      line += ' ';
      // The number is formatted to a fixed width, then moved left and clipped, so that 42 adds
      // just "42" after the space.
      line += CLIP(LEFT(FORMAT(static_cast<long>(id), "@n_7")));
    }
    lines.push_back(analysis::shortenListLine(line));
  }
  lines.insert(lines.end(), extra.begin(), extra.end());
  for (std::string& l : analysis::conditionLines(f.picks)) lines.push_back(std::move(l));
  // At most 14 lines remain. The first may have 150 characters and the others 100; longer text is
  // cut off.
  if (lines.size() > 14) lines.resize(14);
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].size() > 100) lines[i].resize(100);
  if (lines[0].size() > 150) lines[0].resize(150);
  return lines;
}

std::string labelCityLine(std::string_view city, std::string_view state, std::string_view zip) {
  // A blank city drops its comma too. Austin, TX and 78701 give "Austin, TX  78701", with two
  // spaces before the zip.
  std::string line = city.empty() || rtrim(city).empty() ? rtrim(state) : rtrim(city) + ", " + rtrim(state);
  return line + "  " + rtrim(zip);
}

std::string listingCityLine(std::string_view city, std::string_view state, std::string_view zip) {
  if (!rtrim(city).empty()) return rtrim(city) + ", " + rtrim(state) + " " + rtrim(zip);
  // With no city, ltrim removes the space a blank state would leave before the zip. Its view
  // points into a temporary, so it is copied to a string within the same expression.
  return std::string(ltrim(rtrim(state) + " " + rtrim(zip)));
}

// A name stored as "Smith;John" prints as "John Smith". The first semicolon is the one that
// splits; a name without one prints as stored, less its trailing spaces.
std::string printedName(std::string_view stored) {
  const std::size_t semi = stored.find(';');
  if (semi == std::string_view::npos) return rtrim(stored);
  return trim(stored.substr(semi + 1)) + " " + rtrim(stored.substr(0, semi));
}

}  // namespace crv::ar::customers
