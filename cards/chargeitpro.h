#pragma once
// The card program run of trade invoice entry with the second card processor.
//
// ChargeItProProcess(kind, invoice amount, customer id (0: none), PO number, invoice number,
// amount to charge): offers the customer's stored cards (ARLIMITS rows "CustomerCreditCard"),
// runs the card program of the folder named by "ChargeItPro Folder" (section "Quillon
// Corvane" of QYSetup.ini; default "C:\ChargeItPro\CIPCMD") with its options as an argument
// vector, waits for it, and reads its result file into CardProgramResult
// (ChargeItProReadFile). GLOBALRESPONSE is RequestCancelled however it ends: the outcome is
// only in CardProgramResult.
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// One read of the card program's result file: its lines 1 to 26 in order.
struct CardProgramResultEntry {
  Str<50> Result;
  Str<50> ResultMessage;
  Str<20> TransactionType;
  Str<30> ReferenceNumber;
  Dec<15, 2> ApprovedAmount;
  Str<20> AuthCode;
  Str<20> CardType;
  Str<2> EntryMode;
  Str<20> MaskedAccount;
  Dec<15, 2> RequestedAmount;
  Dec<15, 2> TaxAmount;
  Dec<15, 2> TipAmount;
  Long ProfileNumber = 0;
  Str<5> AVSResult;
  Str<100> ReceiptText;
  Str<30> Cashier;
  Str<5> CVVResult;
  Str<30> InvoiceNumber;
  Str<20> CustomerID;
  Str<20> PONumber;
  Str<20> BatchNumber;
  Str<20> TransactionDate;
  Str<20> TransactionTime;
  Long ResponseCode = 0;
  Str<20> AcquirerReference;
  Str<4> Last4;
};
inline Queue<CardProgramResultEntry> CardProgramResult;

void ChargeItProProcess(std::string_view kind, Real invoiceAmount, ULong customerId, std::string_view poNumber,
                        std::string_view invoiceNumber, Real chargeAmount);
void ChargeItProReadFile();

// The card program's folder and the files the module names in it.
std::string cardProgramFolder();
// The result file of this user's runs (one per user, so two clerks never read each other's).
std::string cardProgramResultFile();

}  // namespace crv::ar
