#pragma once
// The receipt printer of this process: every receipt printed at the counter (card receipts,
// the register receipt) goes to the one printer the user chose once. Blank until chosen; the
// saved choice is the key "ReceiptPrinter" of QYSetup.ini.
#include "platform/runtime/str.h"

namespace crv::ar {

inline Str<100> ReceiptPrinterName;

}  // namespace crv::ar
