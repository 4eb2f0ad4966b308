/*
 * Works out the dependent figures of a billing from the one just given. The from... functions
 * rewrite their in/out arguments in place, so the caller picks the function by the field that was
 * edited. The three that set the amount end in retentionStep, which derives retention, net and
 * commissionable from it; the two retention functions work from an amount already set. No state is
 * kept between calls.
 */
#include "invoices/billingmath.h"

#include <algorithm>

namespace crv::ar::billing {

namespace {

Decimal cents(const Decimal& v) { return v.rounded(2); }
const Decimal kHundred(100);

// Cuts or pads to exactly n characters, so the parts of a joined key start at fixed positions.
std::string padTo(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

}  // namespace

Decimal percentOf(const Decimal& part, const Decimal& whole) { return rateOf(part, whole).rounded(2); }

Decimal rateOf(const Decimal& part, const Decimal& whole) {
  if (whole.isZero()) return Decimal(0);
  // For 100000 of 300000 the rate is 33.33333333, and 300000 at that rate rounds back to
  // 100000.00; with two places, 33.33 would give 99990.00.
  return (part * kHundred / whole).rounded(kRatePlaces);
}

ContractView contractView(const JobFigures& job) {
  ContractView v;
  v.changeOrders = job.current - job.original;
  v.percentBilled = percentOf(job.billed, job.current);
  v.percentRetained = percentOf(job.retained, job.billed);
  v.remaining = job.current - job.billed;
  // Taken from the rounded percentage, so the two shown figures add up to exactly 100.
  v.percentRemaining = kHundred - v.percentBilled;
  return v;
}

namespace {

// Needs amount and retentionRate set. 1000.00 at 10 gives retention 100.00, net 900.00 and
// commissionable 1000.00, replacing any commissionable amount held before.
void retentionStep(ProgressAmounts& a) {
  a.retention = cents(a.amount * a.retentionRate / kHundred);
  a.net = a.amount - a.retention;
  a.commissionable = a.amount;
}

}  // namespace

void fromPercentComplete(ProgressAmounts& a, const JobFigures& job) {
  a.totalBilling = cents(job.current * a.percentComplete / kHundred);
  // The percentage covers the whole job: 50 % of 200000 with 80000 billed leaves 20000 for this
  // invoice, and a percentage below what is billed gives a negative amount.
  a.amount = a.totalBilling - job.billed;
  retentionStep(a);
}

void fromTotalBilling(ProgressAmounts& a, const JobFigures& job) {
  a.percentComplete = rateOf(a.totalBilling, job.current);
  a.amount = a.totalBilling - job.billed;
  retentionStep(a);
}

void fromAmount(ProgressAmounts& a, const JobFigures& job) {
  a.totalBilling = a.amount + job.billed;
  a.percentComplete = rateOf(a.totalBilling, job.current);
  retentionStep(a);
}

void fromRetentionRate(ProgressAmounts& a) {
  // Retention and net keep their old values here.
  if (a.amount.sign() <= 0) return;
  a.retention = cents(a.amount * a.retentionRate / kHundred);
  a.net = a.amount - a.retention;
}

void fromRetention(ProgressAmounts& a) {
  a.retentionRate = rateOf(a.retention, a.amount);
  a.net = a.amount - a.retention;
}

bool overBilled(const ProgressAmounts& a, const JobFigures& job) { return a.totalBilling > job.current; }

std::vector<Decimal> splitRetention(const std::vector<Decimal>& unbilled, const Decimal& billed) {
  std::vector<Decimal> parts(unbilled.size());
  // Also keeps back() below from being called on an empty vector.
  if (unbilled.empty()) return parts;
  Decimal total;
  for (const Decimal& u : unbilled) total += u;
  Decimal left = billed;
  for (std::size_t i = 0; i + 1 < unbilled.size(); ++i) {
    // 100.00 over three equal shares gives 33.33, 33.33 and, for the last, 33.34. With a zero
    // total the last takes everything.
    parts[i] = total.isZero() ? Decimal(0) : cents(unbilled[i] * billed / total);
    left -= parts[i];
  }
  parts.back() = left;
  return parts;
}

Decimal retentionFromTyped(const Decimal& typed, const Decimal& total) {
  if (!typed.isZero() && typed.abs() < Decimal(1)) return cents(total * typed);
  return typed;
}

Decimal clampToUnbilled(const Decimal& typed, const Decimal& unbilled) {
  return typed.abs() > unbilled.abs() ? unbilled : typed;
}

Decimal lineAmount(const Decimal& quantity, const Decimal& unitPrice) { return cents(quantity * unitPrice); }

void priceFromAmount(const Decimal& amount, Decimal& quantity, Decimal& unitPrice) {
  if (!quantity.isZero()) {
    // 100 for 3 pieces gives 33.333333333333333, which lineAmount turns back into 100.00.
    unitPrice = (amount / quantity).rounded(15);
  } else if (!unitPrice.isZero()) {
    quantity = (amount / unitPrice).rounded(4);
  } else {
    quantity = Decimal(1);
    unitPrice = amount;
  }
}

Decimal commissionAmount(const Decimal& commissionable, const Decimal& percent) {
  return cents(commissionable * percent / kHundred);
}

// 50 on 1000 gives 5 %. With both at zero nothing changes.
void fromCommission(const Decimal& commission, Decimal& commissionable, Decimal& percent) {
  if (!commissionable.isZero()) {
    percent = (commission * kHundred / commissionable).rounded(4);
  } else if (!percent.isZero()) {
    commissionable = cents(commission * kHundred / percent);
  }
}

Decimal monthlyFinanceCharge(const Decimal& basis, const Decimal& annualRate) {
  return (basis * annualRate / kHundred / Decimal(12)).rounded(15);
}

Date dueDate(Date date, std::string_view dueType, int days) {
  if (dueType == "N") return Date{date.value + days};
  // A December date passes month 13 with the old year, so DATE has to carry it into January.
  return DATE(MONTH(date) + 1, days, YEAR(date));
}

Date addMonths(Date date, int months) {
  if (date.value <= 0) return date;
  return DATE(MONTH(date) + months, DAY(date), YEAR(date));
}

std::string costCodeEntryKey(std::string_view jobId, std::string_view typed, int costCodeLen) {
  const std::size_t len = static_cast<std::size_t>(std::clamp(costCodeLen, 0, 10));
  const std::string_view code = typed.substr(0, std::min(typed.size(), len));
  // substr throws past the end, so a code no longer than its field gets a blank type. With length
  // 5, "01200L" splits into "01200" and "L".
  const std::string_view type = typed.size() > len ? typed.substr(len, 4) : std::string_view();
  return padTo(jobId, 10) + padTo(code, 10) + padTo(type, 4);
}

}  // namespace crv::ar::billing
