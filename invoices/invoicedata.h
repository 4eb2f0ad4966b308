#pragma once
// The table work of invoice entry that runs apart from any window: taking an invoice number,
// the finance-charge run, the date change of tagged batches and the retention a final
// retention billing assigns to the job's invoices. Each reads and writes through buffers of
// its own, so the buffers of the calling form stay as they were, and each group of writes is
// one transaction (a part of the caller's, when it has one): all or nothing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// ---- invoice numbers ------------------------------------------------------------------------

// The number a new invoice keeps. With automatic numbering and the proposed number kept, the
// counter's current value is taken and the counter advanced in one transaction (`changed`
// when another user took the proposed number meanwhile); a typed number, or numbering off,
// leaves the counter alone. `ok` is false when the settings could not be written.
struct InvoiceNumberTaken {
  std::string number;
  bool changed = false;
  bool ok = true;
};
InvoiceNumberTaken takeInvoiceNumber(std::string_view current, ULong proposed);
// The number to propose for a new invoice (blank when numbering is off or the counter is 0),
// with the counter value it stands for.
std::string proposeInvoiceNumber(ULong& proposed);

// The number a new invoice is about to take, for the questions asked before its save: with
// automatic numbering and the proposal kept, the counter as it stands now (`moved` when another
// user took the proposal meanwhile: the form then shows and proposes this one instead);
// otherwise the number as it stands. Nothing is written.
struct InvoiceNumberAhead {
  std::string number;
  ULong proposed = 0;
  bool moved = false;
};
InvoiceNumberAhead invoiceNumberAhead(std::string_view current, ULong proposed);
// The notice of a proposal given up for the counter's number.
std::string invoiceNumberChangeText(std::string_view from, std::string_view to);

// Another invoice than `self` holding `number` (case ignored): a posted one, or an unposted one
// of any batch.
struct InvoiceNumberHolder {
  std::string number;
  Long customerId = 0;
  std::string batchNo;  // of an unposted one
  Date date;
};
db::Read postedInvoiceNumberHolder(std::string_view number, InvoiceNumberHolder& out);
db::Read unpostedInvoiceNumberHolder(std::string_view number, Long self, InvoiceNumberHolder& out);

// A new invoice's number taken inside its save's transaction (takeInvoiceNumber). A number the
// counter gave in place of the one asked about before the save (another user took that one in
// between) is checked here when duplicates are watched: `duplicate` then says the save must
// go back, the clerk to be asked about the new number on the next OK.
struct InvoiceNumberAtSave {
  InvoiceNumberTaken taken;
  bool duplicate = false;
};
InvoiceNumberAtSave takeInvoiceNumberAtSave(std::string_view current, ULong proposed, bool checkDuplicates,
                                            Long self);

// ---- finance charges ------------------------------------------------------------------------

struct FinanceChargeOptions {
  bool selectCustomers = false;
  ULong from = 0, to = 0;
  UShort batch = 0;
  bool compound = false;
};
struct FinanceChargeCandidate {
  Long customerId = 0;
  Decimal overdue;   // posted, unpaid, past due; open retention left out
  Decimal basis;     // what the charge is figured on
  Decimal charge;    // 15 places
  bool billedThisMonth = false;  // a finance charge of this month is already on file
};
// The customers to charge, in customer order; none, with the error state saying why, when the
// database failed.
std::vector<FinanceChargeCandidate> financeChargeCandidates(const FinanceChargeOptions& o);
struct FinanceChargeResult {
  int written = -1;  // invoices written; -1 when nothing could be written
  std::string error;
};
// One invoice per candidate in the batch, with its charge and text lines and, when activity is
// logged, its log line; all in one transaction.
FinanceChargeResult writeFinanceCharges(const std::vector<FinanceChargeCandidate>& candidates,
                                        const FinanceChargeOptions& o);
// What the customer's posted, unpaid invoices due before `today` (one without a due date from
// its own date, as every aging counts it) still hold outside retention: interest is never
// charged on retention held. Every finance charge asks here.
db::Read overdueOf(Long customerId, Date today, Decimal& overdue);
// The same, 0 where the invoices could not be read.
Decimal overdueBalance(Long customerId, Date today);
// The text line of a finance-charge invoice.
std::string financeChargeText(const Decimal& basis, const Decimal& annualRate);

// ---- date change of tagged batches ----------------------------------------------------------

struct DateChangeOptions {
  bool selectCustomers = false;
  ULong firstCustomer = 0, lastCustomer = 0;
  bool selectDates = false;
  Date firstDate, lastDate;
  char type = 'A';  // 'A' days, 'M' months, 'C' to a date
  Date newDate;
  int count = 30;   // days or months
};
struct DateChangeResult {
  int changed = -1;  // invoices changed; -1 when nothing was (refused or failed)
  std::string error;
};
DateChangeResult changeInvoiceDates(const DateChangeOptions& o, const std::vector<Long>& batches);

// ---- retention of a final retention billing -------------------------------------------------

// One posted invoice of the job and customer with retention this billing may bill.
struct RetentionRow {
  Long invoiceId = 0;
  Byte type = 0;
  std::string invoiceNo;
  Date invoiceDate;
  std::string description;
  Decimal unbilled;   // withheld − received − billed by posted retention billings
  Decimal others;     // assigned by other unposted retention billings
  Decimal saved;      // what this billing's saved lines hold
  Decimal written;    // this billing's share as it stands on the invoice
  Decimal mine;       // what this billing assigns now
  Decimal available() const { return unbilled - others; }
};

// What a final retention billing assigns. An invoice's retention-to-be-posted holds the sum of
// every unposted billing's share; a billing only ever moves it by the change of its own
// share, so it never overwrites another billing's, and giving back restores exactly what it
// set. Changing the job gives the first job's invoices back (release) before the next load.
class RetentionAssignment {
 public:
  // Reads the job's invoices of the customer; a new billing (`fresh`) assigns all that is
  // available, an existing one starts from its saved lines.
  bool load(Long billingId, Long customerId, const std::string& jobId, bool fresh);
  const std::vector<RetentionRow>& rows() const { return rows_; }
  Decimal available() const;  // the total this billing may bill
  Decimal assigned() const;   // the total it assigns now
  bool loaded() const { return !jobId_.empty(); }

  // Each change writes the invoices' retention-to-be-posted at once.
  bool setRow(std::size_t i, const Decimal& amount);  // held to the row's available amount
  bool assignAll();
  bool clearAll();
  bool split(const Decimal& billed);
  // Gives the invoices back what this billing's saved lines hold (0 for a new billing) and
  // forgets the job.
  bool release();
  // Replaces the billing's lines with one per invoice it assigns; answers their total.
  bool saveLines(Decimal& total);

 private:
  bool write();
  Long billingId_ = 0;
  Long customerId_ = 0;
  std::string jobId_;
  std::vector<RetentionRow> rows_;
};

}  // namespace crv::ar
