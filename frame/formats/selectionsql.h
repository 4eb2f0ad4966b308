#pragma once
// The selection of a saved report format as SQL: the customer and job limits of the
// analysis reports, written once for every query that reads documents or customers.
#include <cstdint>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "platform/db/engine.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

// A query's text and its parameters, built together so they always match.
struct Sql {
  std::string text;
  std::vector<db::Param> params;
  bool hasWhere = false;
  void where(const std::string& cond, std::initializer_list<db::Param> ps = {}) {
    text += (hasWhere ? " AND " : " WHERE ") + cond;
    hasWhere = true;
    params.insert(params.end(), ps.begin(), ps.end());
  }
};


std::string upper(std::string_view s);

// A query and its next row, read ahead: the streams the reports merge.
struct Cursor {
  std::optional<db::Statement> st;
  bool has = false, failed = false;
  void open(db::Connection& c, const Sql& q);
  void next();
  // The first column as text (the job the rows are ordered by).
  std::string job() const { return std::string(st->text(0)); }
};

// A document query joined with its links (applications) and ordered by the document key,
// without GROUP BY: one row per link, which both engines stream in the key's order (SQLite
// straight down the key's index), and the rows of a document are added up as they are read
// (DocumentRows) -- no grouping sort or aggregate step per document on the server. A link
// amount reads as 0 on a document without links.
std::string linkAmount(const std::string& amount);

// The refund rule of every analysis, on the posted receipt `receipt` (its alias): a receipt
// was refunded when posting gave it a refund amount and the ledger batch of its refund check
// (RefundBatch). The refund counts as applied, so a refunded overpayment is no open credit.
// refundedAmount is the refund when that holds, else 0.
std::string refunded(const std::string& receipt);
std::string refundedAmount(const std::string& receipt);
// The same, counted only by a period (one parameter, the period): a refund counts in the
// period of its check, which goes out on the day it is written (a credit refunded in a later
// month stays the customer's credit in the months before), or, for a receipt filed without
// its check, in the receipt's own period.
std::string refundedAmountBy(const std::string& receipt);

// Walks such a query document by document: the rows of one document follow each other
// (its id is in column `idColumn`, the order key ends with it).
class DocumentRows {
 public:
  DocumentRows(db::Statement& st, int idColumn) : st_(st), id_(idColumn) {}
  // Moves to the first row of the next document, past any rows of the present one not
  // read. False at the end or when a step failed.
  bool nextDocument();
  // Moves to the present document's next row: false when there is none (the next
  // document's first row is then held for nextDocument).
  bool nextLink();
  bool failed() const { return failed_; }

 private:
  bool step();
  db::Statement& st_;
  int id_;
  std::int64_t current_ = 0;
  bool started_ = false, ahead_ = false, done_ = false, failed_ = false;
};

// A document query read document by document: `has` while it stands on a document's first
// row; `nextLink` moves to that document's further rows.
struct DocumentCursor {
  std::optional<db::Statement> st;
  std::optional<DocumentRows> rows;
  bool has = false;
  // Prepares and streams `q` (document ids in column `idColumn`) and reads its first row:
  // false when the query does not prepare.
  bool open(db::Connection& c, const Sql& q, int idColumn);
  void next() { has = rows->nextDocument(); }
  bool nextLink() { return rows->nextLink(); }
  bool failed() const { return !rows || rows->failed(); }
};

// The receivables account of a document (its text taken as a number) within the format's
// account range, when the format has one.
bool accountInRange(const ARLIMITS_Rec& f, std::string_view account);

// The customer limits on the joined customer `c` and the document's customer id (`doc`):
// range or list, balance-forward or open-item, user-defined conditions -- and, when given,
// the id range of a walk's part (on top of the format's own range or list).
void customerConditions(Sql& q, const ARLIMITS_Rec& f, const std::string& doc, const FormatPicks& picks,
                        const std::optional<std::pair<Long, Long>>& chunk = std::nullopt);
// Whether the customer limits or the printed order read the customer's own columns (name
// order, balance-forward or open-item, user-defined conditions): the documents' queries then
// join the customer file. Otherwise they need not -- in id order a cursor over the customer
// file beside them meets their customers in turn, which saves a key search into the customer
// file for every document row.
bool limitsReadCustomerColumns(const ARLIMITS_Rec& f, const FormatPicks& picks);
// The job limits on the document `doc`: range or list, the job-access restriction (an
// employee, 0 none) or else the format's project manager -- `projectManager` 1: a document
// without a job passes only when it is a finance charge (receipts never), 2: it passes; 0:
// none -- and the job user-defined conditions.
void jobConditions(Sql& q, const ARLIMITS_Rec& f, std::uint16_t restriction, const std::string& doc,
                   const FormatPicks& picks, int projectManager, bool invoices);
// ORDER BY of the groups: the customer key (by id, or by name then id), with the job
// before or after it by the format's sort.
std::string groupOrder(const ARLIMITS_Rec& f, const std::string& doc);

}  // namespace crv::ar::analysis
