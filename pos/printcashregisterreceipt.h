#pragma once
// The customer's receipt of the sale in the CSHEADB buffer, on the receipt printer: the
// letter layout or the roll layout by "ReceiptPrinterPaper" ("Letter" or "Roll"; any other
// value prints nothing). ReceiptCopies copies; ReceiptPreview 1 shows it in the previewer.
// Card numbers print masked to their last digits.
//
// DisplayReceipt: the window that shows a text receipt's lines in 20 or 40 columns
// (ReceiptLines20/ReceiptLines40, ReceiptLineWidth "40" for the wide one).
#include <string>

#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"

namespace crv::pos {

struct ReceiptLine20 {
  Str<20> Text;
};
struct ReceiptLine40 {
  Str<40> Text;
};
inline Queue<ReceiptLine20> ReceiptLines20;
inline Queue<ReceiptLine40> ReceiptLines40;
inline Str<4> ReceiptLineWidth;

void PrintCashRegisterReceipt();
void DisplayReceipt();

}  // namespace crv::pos
