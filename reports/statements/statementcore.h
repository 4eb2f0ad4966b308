#pragma once
// What the printed statement and the statement work file work out alike: the amounts of an
// invoice and of a receipt, the aging bands, the aging range of a format, the address
// blocks and the user-defined field conditions of a format.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::db {
class View;
}

namespace crv::ar::statement {

// The five aging day counts of the company settings (the SYSTEMS buffer).
struct AgingDays {
  std::array<int, 5> n{30, 60, 90, 120, 150};
};
AgingDays agingDaysFromSettings();

// The band of a date as of `asOf`: 0 current (on or after asOf), 1 to 4 the overdue bands.
int agingBand(Date d, Date asOf, const AgingDays& days);
// The four overdue band captions: "1 to 30 Days", "31 to 60 Days", "61 to 90 Days",
// "Over 90 Days".
std::array<std::string, 4> bandCaptions(const AgingDays& days);
// The format's aging range (0 all, 1 to 5 one period, 9 all past due) as of `asOf`. The
// printed statement's fifth period is open-ended past N4 and knows 9; the work file's fifth
// period ends at N5 and lets 9 keep everything.
bool inAgingRange(int code, Date d, Date asOf, const AgingDays& days, bool workFile);

// The invoice in the ARI buffer. Paid counts the links whose receipt is posted. `failure`
// holds the database's word when its links could not be read (the amounts are then not to
// be trusted).
struct InvoiceAmounts {
  Decimal paid, billed, retained, balance;
  std::string failure;
};
InvoiceAmounts invoiceAmounts();
// The receipt in the ARR buffer: what its links applied, with their discount and retention.
struct ReceiptAmounts {
  Decimal allocated, linkedDiscount, linkedRetention, balance;
  std::string failure;
};
ReceiptAmounts receiptAmounts();
// The receipt's discount allowed as the printed statement shows it.
Decimal statementDiscountAllowed(const ReceiptAmounts& a);
// … and as the work file stores it (retention tested before the discount).
Decimal workFileDiscountAllowed(const ReceiptAmounts& a);
// Days past due as of `asOf` of an invoice due on `due` and dated `invoiceDate`, counted from
// the date it is aged from (crv::agingDate); 0 when not yet due or nothing is owed. One with
// neither date has no count (0), never one from day 0.
int daysPastDue(Date due, Date invoiceDate, Date asOf, const Decimal& balance);

// city, ", ", state, "  ", zip (state and zip alone when the city is blank).
std::string cityLine(std::string_view city, std::string_view state, std::string_view zip, bool commaOnlyWithCity);
// The non-blank lines first, padded to four.
std::array<std::string, 4> closeUp(const std::vector<std::string>& lines);
// "Ph: 555  Fx: 556" and the like, as the print options bits (phone, fax) say.
std::string phoneLine(bool phoneBit, bool faxBit, std::string_view phone, std::string_view fax);

// The user-defined conditions of a format (LIMLIST rows of one kind): field number and the
// required text. Numbers outside 1 to 15 are dropped.
struct UdCondition {
  int field = 0;
  std::string value;  // upper case, trailing blanks removed
};
db::Read udConditions(long limitId, std::string_view kind, std::vector<UdCondition>& out);
// Every condition holds for the fields given (1-based: fields[0] is UD1).
bool udMatch(const std::vector<UdCondition>& conditions, const std::array<std::string_view, 15>& fields);
// A LIMLIST pick of the format exists: "CustomerID" by number, "JobID" by text.
// Failed when the database could not say.
db::Read limitListHas(long limitId, std::string_view kind, double number);
db::Read limitListHas(long limitId, std::string_view kind, std::string_view text);

// The views of a statement, from the format in the ARL buffer: its customers (by id or by
// name, within its range), and the invoices and receipts of the customer in the ARC buffer
// (by job or by date).
void formatCustomers(db::View& v);
void customerInvoices(db::View& v);
void customerReceipts(db::View& v);

// Sets the statement-printed mark of these posted invoices and receipts, all in one
// transaction; false, with the reason and nothing written, when any of them fails.
bool writeStatementMarks(const std::vector<Long>& invoiceIds, const std::vector<Long>& receiptIds, std::string& why);

}  // namespace crv::ar::statement
