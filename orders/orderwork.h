#pragma once
// The table work of sales orders that more than one window does.
#include <string>

#include "platform/runtime/types.h"

namespace crv::ar {

// Copies the quote in the ORQHEAD buffer into the new order in the ORHEADER buffer: the
// header's fields, then its lines and bundles with their components, in one transaction.
// A line that moves no stock (no location, an item not on file or non-stock) is filled.
bool copyQuoteToOrder(std::string& error);

// The fill status of an order from its rows: 3 filled (no stock line or bundle below 2),
// 2 started, 1 nothing filled.
Byte orderFillStatus(Long order);

// The conversion rule of the order list (`fromList`) and form on the order in ORHEADER:
// refusals and the question about unfilled lines; true when the conversion may start.
bool orderMayConvert(bool fromList);

}  // namespace crv::ar
