#pragma once
// The writing side of automatic, time and unit-price billing: each run reads what it bills with
// keyed range reads, writes its invoices, lines and marks in one transaction, and either keeps
// all of it or none. Next invoice numbers are taken inside that transaction.
//
// Nothing here asks the user anything: the windows ask first and hand over their answers.
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::billing {

// ---- shared by every billing run -------------------------------------------------------------

// The receivables account of a new invoice: the batch's, else the customer's, else the company's.
std::string receivablesAccount(const ARBATCH_Rec& batch, const ARCUST_Rec& customer, const SYSTEMS_Rec& company);
// 'N': `days` after the date; otherwise day `days` of the following month (a day past that
// month's end rolls into the month after).
Date dueDate(Date invoiceDate, const std::string& dueType, long days);
// The first company row (cleared when there is none).
SYSTEMS_Rec companyRow();

// The user's rights to create receivables and payables invoices, asked where a run begins:
// false once the refusal is shown ("Access Denied"), or, when the user's row cannot be read,
// once the user is told the database could not be reached.
bool mayCreateARInvoices();
bool mayCreateAPInvoices();

enum class Stop { None, Busy, Exists, Failed, NothingToBill };

// ---- automatic job billing -------------------------------------------------------------------

struct AutoBillingSettings {
  char layout = 'P';  // 'P' one line a billing phase, 'T' one line a transaction
  bool quantities = false;
  bool unitPrices = false;
  bool separateMarkup = false;
  std::string apFormat = "Default";
  std::string timeFormat = "Default";
  Byte numbering = 0;  // 0 the user's number, 1 the next available number
  std::string invoiceNumber = "Auto-Bill";
  UShort batch = 0;
};

struct AutoBillingLimits {
  bool byPeriod = false;
  long fromPeriod = 0, toPeriod = 0;
  std::string toPeriodText;
  bool byDate = false;
  Date fromDate = 0, toDate = 0;
};

struct CreatedBilling {
  std::string jobID, jobName;
  Decimal amount;
  Long invoiceID = 0;
};

// One job to bill: its record id and its customer (the job's own, or the one the user chose).
struct JobToBill {
  Long recordID = 0;
  Long customerID = 0;
};

struct AutoBillingResult {
  Stop stop = Stop::None;
  std::string failure;
  std::vector<CreatedBilling> created;
};

// The cost codes of the jobs that belong to no billing phase (job id, code), sorted, and the
// number of billing phases of those jobs.
struct UnassignedCodes {
  std::vector<std::pair<std::string, std::string>> codes;
  long phases = 0;
};
UnassignedCodes unassignedCodes(const std::vector<Long>& jobRecordIds);

// Bills the jobs in the order given; `progress` hears after each billing phase.
AutoBillingResult runAutoBilling(const std::vector<JobToBill>& jobs, const AutoBillingSettings& settings,
                                 const AutoBillingLimits& limits, const std::function<void()>& progress = {});

// The link repair of old billings: a transaction's billing invoice id that names neither an
// unposted nor a posted automatic billing of its job is cleared. Answers the rows cleared.
long repairBillingLinks(std::string& failure);

// Saves the billed marks a user set on a job's transactions (`marked`: record ids). Rows
// held by an unposted automatic billing stay marked; `refused` counts them.
bool saveBilledMarks(const std::string& jobId, const std::vector<Long>& marked, long& refused, std::string& failure);

// ---- time billing ----------------------------------------------------------------------------

struct TimeBillingRequest {
  std::vector<Long> customers;  // ascending; billed from the last to the first
  UShort batch = 0;
  bool byDates = false;
  Date from = 0, to = 0;
  Byte numbering = 0;
  std::string invoiceNumber = "Time Bill";
};
struct TimeBilled {
  Long customerID = 0;
  std::string name;
  Decimal amount;
};
struct TimeBillingResult {
  Stop stop = Stop::None;
  std::string failure;
  std::vector<TimeBilled> created;
};
TimeBillingResult runTimeBilling(const TimeBillingRequest& req, const std::function<void()>& progress = {});
// The has-unbilled-time flags of every customer, set anew.
bool refreshUnbilledTimeFlags(std::string& failure);

// ---- unit-price billing ----------------------------------------------------------------------

struct UnitPriceRequest {
  UShort arBatch = 0;
  UShort apBatch = 0;
  Long customerID = 0;
  Byte invoiceType = 1;  // 1 T&M billing with a line a phase, 2 progress billing
};
struct UnitPriceResult {
  Stop stop = Stop::None;
  std::string failure;
  std::string existingBatch;
  Long invoiceID = 0;
  long payables = 0;
};
// True when a phase with current figures names a subcontractor (the AP batch is then needed).
bool unitPriceNeedsPayables(const std::string& jobId);
// `progress` hears after each phase.
UnitPriceResult generateUnitPriceBilling(const JCHEADER_Rec& job, const UnitPriceRequest& req,
                                         const std::function<void()>& progress = {});
// The move to prior without an invoice: phases with current figures only. Refused (`Exists`)
// while an unposted unit-price billing of the job waits in a batch: its delete puts back the
// figures it moved, which a later move would overwrite.
UnitPriceResult moveUnitPriceToPrior(const std::string& jobId);
// A phase's current amount from its current quantity.
Decimal currentAmount(const Decimal& quantity, const Decimal& unitPrice);

}  // namespace crv::billing
