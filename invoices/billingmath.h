#pragma once
// The arithmetic of invoice entry, apart from the windows that show it: the amounts of a
// progress billing, the split of a final retention billing over the job's invoices, the
// amounts of an invoice line, commissions, finance charges and date moves. Money is exact
// decimal; a result goes to its field's places rounded half away from zero. A division by
// zero answers 0, so a job without a contract shows 0 %, never a stray figure.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar::billing {

// part / whole × 100 with 2 places, as shown; 0 when whole is 0.
Decimal percentOf(const Decimal& part, const Decimal& whole);
// The same kept as a rate field keeps it (the percent complete, a retention rate), so a
// rate worked out from an amount gives that amount back.
inline constexpr int kRatePlaces = 8;
Decimal rateOf(const Decimal& part, const Decimal& whole);

// The contract figures of a job.
struct JobFigures {
  Decimal original, current, billed, received, retained;
};
struct ContractView {
  Decimal changeOrders, percentBilled, percentRetained, remaining, percentRemaining;
};
ContractView contractView(const JobFigures& job);

// The five amount fields of a progress billing, which recompute one another. Percentages
// are rates (8 places); amounts have 2.
struct ProgressAmounts {
  Decimal percentComplete;  // the job's total percent complete with this billing
  Decimal retentionRate;
  Decimal totalBilling;  // billed before + this invoice
  Decimal amount;        // this invoice
  Decimal retention;
  Decimal net;
  Decimal commissionable;
};
void fromPercentComplete(ProgressAmounts& a, const JobFigures& job);
void fromTotalBilling(ProgressAmounts& a, const JobFigures& job);
void fromAmount(ProgressAmounts& a, const JobFigures& job);
// Only for a positive amount; the commissionable amount is left alone.
void fromRetentionRate(ProgressAmounts& a);
void fromRetention(ProgressAmounts& a);
// Billing more than the current contract asks first; equal is fine.
bool overBilled(const ProgressAmounts& a, const JobFigures& job);

// The split of `billed` over invoices whose unbilled retentions are given, in job order:
// each but the last gets its unbilled × billed / total rounded to cents, the last gets what
// is left, so the parts always add up to `billed`.
std::vector<Decimal> splitRetention(const std::vector<Decimal>& unbilled, const Decimal& billed);
// An amount typed strictly between -1 and 1 (not 0) is a share of the total.
Decimal retentionFromTyped(const Decimal& typed, const Decimal& total);
// A cell edited past the row's unbilled retention is held to it (sign included).
Decimal clampToUnbilled(const Decimal& typed, const Decimal& unbilled);

// Invoice line amounts: quantity 4 places, unit price 15, amount 2.
Decimal lineAmount(const Decimal& quantity, const Decimal& unitPrice);
// After the amount was typed: the unit price follows when there is a quantity, else the
// quantity when there is a unit price, else quantity 1 at the amount.
void priceFromAmount(const Decimal& amount, Decimal& quantity, Decimal& unitPrice);

// Commission lines: percent 4 places, amounts 2.
Decimal commissionAmount(const Decimal& commissionable, const Decimal& percent);
// After the commission was typed: the percent follows when there is a commissionable
// amount, else the commissionable amount when there is a percent.
void fromCommission(const Decimal& commission, Decimal& commissionable, Decimal& percent);

// One month of interest: basis × annual rate / 100 / 12, kept with 15 places.
Decimal monthlyFinanceCharge(const Decimal& basis, const Decimal& annualRate);
// The due date of an invoice dated `date`: 'N' days on, else day `days` of the month after.
Date dueDate(Date date, std::string_view dueType, int days);
// `months` on from a date with the runtime's normalisation; no date stays no date.
Date addMonths(Date date, int months);

// The 24-character key of a job cost code typed as code + cost type.
std::string costCodeEntryKey(std::string_view jobId, std::string_view typed, int costCodeLen);

}  // namespace crv::ar::billing
