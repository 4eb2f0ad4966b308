#pragma once
// The line commands of the trade invoice form that write lines themselves: a place for a new
// line right after the highlighted one, the lines of a bundle's components, and the
// finance-charge line pair.
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// The sequence number a new line takes right after the line numbered `after` (below 0: the
// list is empty, so after the highest number of the file). All lines share one number range: when the
// number is taken, every line at or above it moves up by one in one transaction first, so no
// two lines ever share a number.
Long placeLineAfter(Long after);

// One line per component of the bundle hand-off, `first` the number of the first one (a place
// already made) and each further one right after the one before. Prices at the customer's
// level `priceLevel` (level 1 when 0). Answers the serialised parts as "ITEM (Description)";
// `last` gets the number of the last line written.
std::vector<std::string> addBundleComponentLines(Long invoice, Long first, int priceLevel, Long& last);
// The notice that names the serialised parts that still need their serial numbers.
std::string serialNumberNotice(const std::vector<std::string>& parts);

// The finance-charge income account: the finance-charge account, else miscellaneous income,
// else the default income account of the company settings.
std::string financeChargeIncomeAccount();
// "Finance Charge" of the line list: the customer's past-due balance (less unpaid finance
// charges) is charged a month of the annual rate on a new line with its explaining text line.
// Asks first; answers true when the lines were written.
bool addFinanceChargeLines(Long invoice, Long customer);
// The charge of one month at `annualRate` percent on `balance`, kept with 15 places.
Decimal monthlyFinanceCharge(const Decimal& balance, const Decimal& annualRate);

}  // namespace crv::ar
