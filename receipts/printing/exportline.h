#pragma once
// The line of the posted-receipts export: 80 characters, fixed columns.
//
//   1-6    customer id, left-aligned        27-34  receipt date, mm/dd/yy
//   7-16   amount received, 0000125.50      35-40  check number, first 6
//   17-26  invoice number, first 10         41-79  blank;  80 "."
//
// A negative amount keeps the width with its sign in the first column ("-000125.50"). A
// value holding control characters (a tab, a line break) has them blanked: the line stays
// one line of 80.
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar::receiptprint {

std::string exportLine(Long customer, const Decimal& amount, std::string_view invoiceNo, Date date,
                       std::string_view checkNumber);

}  // namespace crv::ar::receiptprint
