#pragma once
// The writes of a draw: the amount-due pass, the form's commands, the history of an
// application and the two postings. Each runs in one transaction over the tables it writes,
// or writes nothing; the windows ask the questions and show the outcome (`failure` holds the
// database's text followed by the action, as the draw windows show it).
#include <functional>
#include <string>
#include <vector>

#include "draws/drawfigures.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"

namespace crv::draws {

struct Outcome {
  bool ok = true;
  std::string failure;
  std::string caption{};  // a refusal's own box caption; empty for the database's failure
  explicit operator bool() const { return ok; }
};

// Every phase of the job gets its current amount due.
Outcome refreshAmountsDue(const std::string& job);

// Approved change orders of the job not yet in the draw become lines at the end of the
// continuation sheet; `added` counts them.
Outcome addChangeOrders(const JCHEADER_Rec& job, int& added);

// What the retainage of the job's phases says about a final retention billing.
struct RetainageState {
  int releasing = 0;  // lines whose current retainage is billed back (below 0)
  bool currentWork = false;
};
db::Read retainageState(const std::string& job, RetainageState& out);
// Every line with prior retainage bills it back; or the preparation is undone.
Outcome prepareRetentionRelease(const std::string& job);
Outcome undoRetentionRelease(const std::string& job);

// Every line whose work completed differs from its scheduled value is completed this
// application, with its retainage at the line's percentage (kept when that is 0).
Outcome markComplete(const std::string& job);

// The change order of a line goes back out of the draw and its line is removed.
Outcome deferChangeOrder(Long phaseRecordID);

// The completed amounts from job cost: by percent of completion, cost to date or marked-up
// cost to date; one line (`line` its record id) or every line of the job (`line` 0). Without
// `override` a line keeps a figure the calculation does not raise. Marked-up lines priced from
// the ledger (methods 4 and 5) are refused, with the reason under "Cost Code Length", when the
// company's cost-code length cannot read the job's billing codes.
enum class CalculationMethod { Percent, Actual, Markup };
Outcome calculateDraw(const JCHEADER_Rec& job, CalculationMethod how, Long line, bool override);

// The application number of the job already posted in the history.
db::Read postedBefore(const JCHEADER_Rec& job, bool& posted);

// The unposted history row of the job's application in progress: `given` when it is that row,
// else the first of the job with that number (0 when there is none).
db::Read historyRow(const JCHEADER_Rec& job, Long given, Long& billingID);

// The history row and the print figures of the application (see drawprint.h).
enum class HistoryUse { Print, Post };
Outcome buildDrawFigures(const JCHEADER_Rec& job, Date applicationDate, HistoryUse use, Long& billingID);

// The posting without an invoice. `pickStored` lets the user choose the stored material to
// move (StoredMaterialsQueue) and `finish` answers whether the posting is to be kept, both
// before the transaction begins: nobody's save waits on the user. `job` is the form's record:
// it follows the table, so after an undo it is as it was.
struct PostingAnswers {
  std::function<void()> pickStored;
  std::function<bool()> finish;
};
Outcome postWithoutBilling(JCHEADER_Rec& job, Date applicationDate, Long billingID, const PostingAnswers& ask,
                           bool& kept);

// The progress billing of a draw into an unposted invoice batch.
struct BillingRequest {
  Long customerID = 0;
  bool customerChosen = false;  // the job had no customer: the one chosen becomes its own
  UShort batchID = 0;
  Byte billType = 0;            // 0 progress billing, 1 line-item billing
  Date billingDate = 0;
  Date applicationDate = 0;
  bool drawNumbering = true;    // "Draw Number:" (else the company's next invoice number)
  std::string prefix = "Draw-";
  long drawNumber = 0;
  bool currentWorkFound = false, retentionReleaseFound = false;
  Long billingID = 0;           // the history row of the application
};
struct BillingResult {
  enum class Stop { None, Busy, Exists, NotEnoughRetention, Failed } stop = Stop::None;
  std::string existingBatch;    // Exists: the batch of the unposted draw billing
  Decimal requested, available; // NotEnoughRetention
  std::string failure;          // Failed
  bool kept = false;            // the user finished the run
  Long invoiceID = 0;           // the invoice kept (the release invoice after a release)
  Decimal amount;               // its amount
  std::string customerName;
};
// `finish(amount, batch)` is asked with no transaction open: the run is tried and rolled back,
// the user answers, and the run is written again in one transaction that must come to the same
// amount (another user's change meanwhile fails it). Answering false writes nothing.
BillingResult generateBilling(JCHEADER_Rec& job, const BillingRequest& req,
                              const std::function<bool(const Decimal&, const std::string&)>& finish);

// The job moved on to its next application (number and the two dates; the customer when not 0):
// only those columns of the row as the table holds it, refused when the table's application
// number is no longer the record's; the record follows when written.
db::Read advanceJob(JCHEADER_Rec& job, Date applicationDate, Long customer);

// The invoice number of a draw billing under "Draw Number:".
std::string drawInvoiceNumber(const std::string& prefix, long draw);
// The due date of an invoice of `invoiceDate` on the customer's terms ('N': days after; else day
// `days` of the next month, rolled on into the month after when that month is shorter).
Date dueDate(Date invoiceDate, const std::string& dueType, long days);

}  // namespace crv::draws
