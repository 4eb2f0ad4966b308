/*
 * Reads the data behind receivables analysis reports with SQL and turns it into report and export
 * text. A query first passes its tables to openedConnection and gives an empty or zero result when
 * no connection comes back. The picks read by readPicks feed rangeLimitLines and conditionLines,
 * which word a saved format's limits. InvoiceCommissions keeps one connection for a whole run and
 * reads its columns through Row, so amounts arrive as two-place decimals whichever engine holds
 * them. Export lines are joined by tabs and go through the shared RXQ buffer into the queue.
 */
#include "frame/formats/analysiskit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/db/file.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/pr/prtimhd.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/pickers.h"

namespace crv::ar::analysis {

db::Connection* openedConnection(std::initializer_list<db::File> tables) {
  // Opening a table makes sure it exists on this connection before a query names it.
  for (const db::File& f : tables)
    if (!db::isOpen(f)) {
      // One table that cannot be opened makes the whole answer null, so a caller tests the
      // connection once and never runs a query against part of its tables.
      if (!OPEN(f)) return nullptr;
      // Closes what was opened here and nothing else: a table the caller already had open never
      // enters this branch and stays open.
      CLOSE(f);
    }
  return db::connection();
}

std::int64_t countOnce(db::Connection* c, std::string_view sql) {
  if (!c) return 0;
  // Within a transaction already (or a snapshot) the count reads as that does.
  db::ReadSnapshot pass(c);
  // A failed query and a real count of zero both come back as 0, so a caller cannot tell them
  // apart.
  return c->queryInt(sql).value_or(0);
}

// Flags N, P and U on three invoices count as 1 + 1 = 2. A null flag is neither below nor above
// 'P' in SQL, so such a row is not counted.
std::int64_t unpaidInvoices() {
  // Two ranges of the key rather than "<>", which no engine reads through an index.
  return countOnce(openedConnection({ARINV}),
                   "SELECT (SELECT count(*) FROM \"ARINV\" WHERE \"PayStatusFlag\" < 'P') + "
                   "(SELECT count(*) FROM \"ARINV\" WHERE \"PayStatusFlag\" > 'P')");
}

namespace {

// The result points into the text passed in and lives no longer than that text. Blanks alone are
// cut; a trailing tab or line break stays.
std::string_view trimmedEnd(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string rtrim(std::string_view s) { return std::string(trimmedEnd(s)); }

}  // namespace

std::uint16_t jobAccessRestriction(bool showMessage) {
  db::Connection* c = openedConnection({USERFILE, PREMP});
  if (!c) return 0;
  db::Statement user = c->prepare(
      "SELECT \"EmployeeID\", \"JobSetting\", \"OptionText\" FROM \"USERFILE\" WHERE \"crv_ci_UserID\" = ?");
  // The key column is compared with the upper-case form of the id, so the case in which the user
  // signed in does not matter.
  user.bind({db::Param(UPPER(USERID.clip()))});
  if (user.step() != db::Step::Row) return 0;
  const auto employee = static_cast<std::uint16_t>(user.int64(0));
  const std::string setting = rtrim(user.text(1));
  const std::string options(user.text(2));
  if (employee == 0 || setting != "0") return 0;
  const std::optional<std::int64_t> manages = c->queryInt(
      "SELECT 1 FROM \"PREMP\" WHERE \"EmployeeID\" = ? AND (\"ProjectManager\" <> 0 OR \"AssistantManager\" <> 0)",
      {static_cast<std::int64_t>(employee)});
  if (!manages) return 0;
  // Option 13 is the character at index 12; the size test comes first so that a shorter option
  // text counts as not set.
  if (showMessage && options.size() >= 13 && options[12] == '1') DISPLAYFORCEMANAGERMESSAGE();
  return employee;
}

std::string jobAccessText(std::uint16_t employee) {
  if (employee == 0) return {};
  db::Connection* c = openedConnection({PREMP});
  std::string name;
  if (c) {
    db::Statement st = c->prepare("SELECT \"FullName\" FROM \"PREMP\" WHERE \"EmployeeID\" = ?");
    st.bind({static_cast<std::int64_t>(employee)});
    if (st.step() == db::Step::Row) name = rtrim(st.text(0));
  }
  return "Jobs managed by " + name + " only";
}

std::string shortenListLine(const std::string& line) {
  // A line of 100 characters or more is cut at the first blank from index 89 to 99: with a blank
  // at 92 it keeps 92 characters and gains three dots. With no blank in that stretch it is cut
  // hard at 100, without dots.
  if (line.size() < 100) return line;
  for (std::size_t at = 89; at < 100 && at < line.size(); ++at)
    if (line[at] == ' ') return line.substr(0, at) + "...";
  return line.substr(0, 100);
}

FormatPicks readPicks(Long limitId) {
  FormatPicks out;
  db::Connection* c = openedConnection({LIMLIST});
  if (!c) return out;
  db::Statement st = c->prepare(
      "SELECT \"FieldName\", \"NumericValue\", \"StringValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND "
      "\"LimitID\" = ? ORDER BY \"Owner\", \"LimitID\", \"FieldName\", \"crv_rowid\"");
  st.bind({static_cast<std::int64_t>(limitId)});
  std::vector<FormatPicks::Condition> conditions;
  st.forEach([&](const db::Statement& r) {
    const std::string kind = rtrim(r.text(0));
    // The row's kind decides which column carries the pick: the number for a customer, the text
    // for a job, and both for a condition, where the number is the user-defined field and the text
    // its value. Rows of another kind are passed over.
    if (kind == "CustomerID") out.customers.push_back(static_cast<Long>(r.int64(1)));
    else if (kind == "JobID") out.jobs.push_back(rtrim(r.text(2)));
    else if (kind == "ARCustUD" || kind == "JCHeaderUD")
      out.conditions.push_back({kind == "JCHeaderUD", static_cast<Long>(r.int64(1)), rtrim(r.text(2))});
  });
  return out;
}

std::vector<std::string> conditionLines(const FormatPicks& picks) {
  std::vector<std::string> lines;
  if (picks.conditions.empty()) return lines;
  db::Connection* c = openedConnection({USERDEF});
  auto caption = [&](bool job, Long n) -> std::string {
    // The number becomes part of a column name, U1 to U15, which a query parameter cannot supply.
    // This range test is what keeps the built SQL to those fifteen columns.
    if (!c || n < 1 || n > 15) return {};
    db::Statement st = c->prepare("SELECT \"U" + std::to_string(n) + "\" FROM \"USERDEF\" WHERE \"crv_ci_File\" = ?");
    st.bind({db::Param(job ? "JCHEADER" : "ARCUST")});
    return st.step() == db::Step::Row ? rtrim(st.text(0)) : std::string();
  };
  for (const auto& k : picks.conditions) {
    std::string line = k.job ? "Job User Defined:" : "Customer User Defined:";
    // A field number outside 1 to 15 still gives a line, but with the heading alone.
    if (k.field >= 1 && k.field <= 15) {
      line += ' ';
      line += caption(k.job, k.field);
      line += " = ";
      line += k.value;
    }
    lines.push_back(line.substr(0, 100));
  }
  return lines;
}

std::vector<std::string> rangeLimitLines(const ARLIMITS_Rec& f, const FormatPicks& picks) {
  std::vector<std::string> out;
  auto num = [](long v) { return std::to_string(v); };
  // 1 means a range and 2 a list, the values of the form's radio buttons; 0 means all and prints
  // no line.
  if (f.SelectedCustomers == 1) {
    out.push_back("Customers from " + num(f.CustomerFrom) + " to " + num(f.CustomerTo));
  } else if (f.SelectedCustomers == 2) {
    std::string line = "Customers:";
    for (Long id : picks.customers) {
      line += ' ';
      line += CLIP(LEFT(FORMAT(static_cast<long>(id), "@n_7")));
    }
    out.push_back(shortenListLine(line));
  }
  if (f.SelectedJobs == 1) {
    out.push_back("Jobs from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
  } else if (f.SelectedJobs == 2) {
    std::string line = "Jobs:";
    for (const std::string& j : picks.jobs) line += " " + j;
    out.push_back(shortenListLine(line));
  }
  if (!f.NameFrom.clip().empty()) out.push_back("Project Manager: " + f.NameFrom.clip());
  if (f.SelectedRef == 1) {
    // The accounts are compared as two-place text, so 1200 and 1200.00 count as one account and
    // print in the singular.
    const std::string a = Decimal(f.RefFrom).toString(2), b = Decimal(f.RefTo).toString(2);
    out.push_back(a != b ? "Receivables Accouts: " + a + " to " + b : "Receivables Account: " + a);
  }
  if (f.SelectedFP == 1) {
    const long a = static_cast<long>(Decimal(f.FPFrom).toDouble()), b = static_cast<long>(Decimal(f.FPTo).toDouble());
    out.push_back(a != b ? "Fiscal Periods from (" + num(a) + ")" + fiscalLabel(a) + " to (" + num(b) + ")" + fiscalLabel(b)
                         : "Fiscal Period (" + num(a) + ")" + fiscalLabel(a));
  }
  return out;
}

std::string fiscalLabel(long period) {
  db::Connection* c = openedConnection({GLFISCAL});
  if (!c) return {};
  db::Statement st = c->prepare("SELECT \"PeriodLabel\" FROM \"GLFISCAL\" WHERE \"FiscalPeriod\" = ?");
  st.bind({static_cast<std::int64_t>(period)});
  return st.step() == db::Step::Row ? rtrim(st.text(0)) : std::string();
}

std::string_view Row::view(int c) const { return trimmedEnd(st.text(c)); }

std::string Row::text(int c) const { return std::string(view(c)); }

Decimal Row::money(int c) const {
  // On SQLite a (15,2) column holds its cents as an integer: read as the codec reads it
  // (0 past 15 digits), without its general checks on every cell of a long report.
  if (engine == db::Engine::SQLite && st.type(c) == db::Param::Type::Int) {
    constexpr std::int64_t Limit = 1'000'000'000'000'000;  // 10^15
    const std::int64_t v = st.int64(c);
    // The stored integer 123456 becomes 1234.56. Both limits are exclusive, so the largest amount
    // that passes is 9,999,999,999,999.99.
    return Decimal::fromScaled(v > -Limit && v < Limit ? v : 0, 2);
  }
  const db::DecimalCodec codec(engine, 15, 2);
  // Other storage goes through the codec; a cell it cannot read counts as 0.
  const std::optional<db::Int128> m = codec.read(st, c);
  return Decimal::fromScaled(m ? *m : 0, 2);
}

db::Param moneyParam(db::Engine engine, const Decimal& value) {
  const db::DecimalCodec codec(engine, 15, 2);
  // The value goes through its two-place text, so the parameter carries the same scale as the
  // column. If the parse or the codec gives nothing, 0 is compared instead.
  const std::optional<db::Int128> m = db::parseDecimal(value.toString(2), 2);
  const std::optional<db::Param> p = codec.param(m ? *m : 0, 2);
  return p ? *p : db::Param(0);
}

std::string exportAmount(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-19.2"))); }

namespace {
std::string withoutBlanks(std::string_view s) {
  const std::size_t from = s.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  // For two blanks, 12.50 and one blank, from is 2 and the last non-blank is at 6, so 6 - 2 + 1 =
  // 5 characters are copied. The test above is needed because an all-blank text has no such
  // positions.
  return std::string(s.substr(from, s.find_last_not_of(' ') - from + 1));
}
}  // namespace

std::string columnText(const Value& v, std::string_view picture) {
  FormatBuffer buffer;
  // The text is copied into a string of its own before the local buffer goes away.
  return withoutBlanks(FORMAT(v, picture, buffer));
}

std::string dateText(long day) {
  if (day == 0) return {};
  // A long report shows a few hundred days some hundred thousand times, two on each line:
  // each day's text is made once on a thread and kept in a small table of its own.
  struct Kept {
    long day = 0;  // 0: nothing kept here
    std::uint8_t size = 0;
    std::array<char, 15> text{};
  };
  thread_local std::array<Kept, 2048> kept;
  // Each day has one slot, so 2048 days in a row fit without a clash. Days 80000 and 82048 both
  // land in slot 128, and the later one replaces the earlier.
  Kept& k = kept[static_cast<std::size_t>(day) % kept.size()];
  // The stored day has to match, since other days share the slot. An empty slot holds 0 and cannot
  // match, as day 0 has already returned.
  if (k.day == day) return std::string(k.text.data(), k.size);
  std::string text = FORMAT(day, "@d1");
  // A text of more than 15 characters is returned but not kept, and the slot stays as it was.
  if (text.size() <= k.text.size()) {
    k.day = day;
    k.size = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), k.text.begin());
  }
  return text;
}

void exportLine(const std::string& line) {
  RXQ.Line = line;
  ADD(RXQUEUE);
}

std::string tabs(std::initializer_list<std::string> fields) {
  std::string out;
  bool first = true;
  for (const std::string& f : fields) {
    // An empty field still gets its tab, so later fields stay in their columns: an empty text, a
    // and b give tab, a, tab, b.
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  return out;
}

InvoiceCommissions::InvoiceCommissions() : c_(openedConnection({ARINVC, PREMP, PRTIMHD})) {}

std::vector<CommissionLine> InvoiceCommissions::of(Long invoiceId) {
  std::vector<CommissionLine> out;
  if (!c_) return out;
  // Prepared once per connection (its statement cache), looked up by the invoice's key.
  db::Statement st = c_->prepare(
      "SELECT k.\"EmployeeID\", COALESCE(e.\"FullName\", ''), k.\"Paid\", k.\"PaidAmount\","
      " k.\"TimesheetAmount\", COALESCE(t.\"BatchID\", ''), k.\"CommissionAmount\" FROM \"ARINVC\" k"
      " LEFT JOIN \"PREMP\" e ON e.\"EmployeeID\" = k.\"EmployeeID\""
      " LEFT JOIN \"PRTIMHD\" t ON t.\"TimesheetID\" = k.\"TimesheetID\""
      " WHERE k.\"InvoiceID\" = ? AND k.\"InvoicePosted\" = 1 ORDER BY k.\"InvoiceID\", k.\"CommissionID\"");
  if (!st) return out;
  st.bind(1, static_cast<std::int64_t>(invoiceId));
  const db::Engine engine = c_->engine();
  st.forEach([&](const db::Statement& s) {
    const Row r{s, engine};
    CommissionLine l;
    // The callback has added nothing yet on the first row, so that row alone carries the heading.
    if (out.empty()) l.label = "Commissions:";
    l.employee = '(' + std::to_string(r.num(0)) + ") " + r.text(1);
    const Decimal released = r.money(3), selected = r.money(4);
    // The order of the tests sets which state wins. With the paid flag at 0, a timesheet amount of
    // 50 and a released amount of 80, the line shows 50 as selected; the full commission appears
    // when both amounts are zero.
    if (r.num(2) != 0) {
      l.amount = released;
      l.status = "Paid";
    } else if (!selected.isZero()) {
      l.amount = selected;
      l.status = "Selected for payment using timesheet in Batch " + r.text(5);
    } else if (!released.isZero()) {
      l.amount = released;
      l.status = "Ready to be paid on next paycheck run";
    } else {
      l.amount = r.money(6);
      l.status = "Unpaid";
    }
    out.push_back(std::move(l));
  });
  return out;
}

std::string InvoiceCommissions::exportText(const CommissionLine& l) {
  // The empty fields place the amount in the sixth column and the status in the seventh.
  return tabs({"", l.label, l.employee, "", "", exportAmount(l.amount), l.status});
}

}  // namespace crv::ar::analysis
