#pragma once
// Printing of receipts: the customer's cash receipt, the bank deposit ticket, the proof
// listing of unposted receipt batches and its saved formats, and the export of posted
// receipts. The receipts hub (BrowseARRecpt) calls each of them by name.
//
//   DECIMALVARIABLE := receipt number + 0.9 (a batch receipt), a posted receipt's number, or
//   0 with the batch in the ARBATCHR buffer;  CreateARInvPrtRec();  PrintCashReceipt();
//   TAGQUE := the batches;  PrintDepositTicket();
//   TAGQUE := the batches;  BrowseARReceiptProofLimits();   (or ReportFilter := format id;
//                                                           PrintARReceiptsProof())
//   ExportPostedReceipts();
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar::receiptprint {

// The e-mail of the cash receipt, as its last run left it (process-wide, as the report
// hand-off globals).
inline Str<50> ReceiptMailAddress;
inline Str<50> ReceiptMailName;
inline Str<70> ReceiptMailSubject;
inline Str<600> ReceiptMailText;

// What the cash count of the deposit ticket works on (process-wide).
inline Dec<15, 2> CashAmount;
inline Dec<15, 2> Currency;
inline Dec<15, 2> Coin;
inline Str<12> CashCountAccount;
inline Byte CashCountCancelled = 0;

void CreateARInvPrtRec();
void PrintCashReceipt();
void PrintDepositTicket();
void GetCashCount();
void ExportPostedReceipts();
void PrintARReceiptsProof();
void BrowseARReceiptProofLimits();
void UpdateARReceiptProofLimits();

}  // namespace crv::ar::receiptprint
