#pragma once
// The card program the trade invoice form runs with the second card processor: our stand-in
// for the processor's command-line program. It takes the options the module passes, each one
// argument "-xx:value" (started with an argument vector, never through a shell):
//   -aa: setup file   -ab: transaction kind ("CreditSale", "CreditReturn", "GenericVoid")
//   -ac: result file  -ad: result format ("txt")   -be: amount to charge
//   -bj: cashier      -bl: customer id or "CashCustomer"   -bm: PO number
//   -br: invoice number   -bn: invoice amount   -bs: stored card profile (absent: the card
//   is read at the counter)
// and writes the result file: 26 lines "Name: value", in the order of kResultNames.
//
// The simulator approves a sale or return of a positive amount and a void; it declines an
// amount whose cents are 13 (a card that says "Do Not Honor"), a zero or negative amount, and
// an unknown kind. Nothing of a card number beyond its last four digits is ever written.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace crv::cards {

inline constexpr std::array<std::string_view, 26> kResultNames{
    "Result",          "ResultMessage",  "TransactionType", "ReferenceNumber", "ApprovedAmount",
    "AuthCode",        "CardType",       "EntryMode",       "MaskedAccount",   "RequestedAmount",
    "TaxAmount",       "TipAmount",      "ProfileNumber",   "AVSResult",       "ReceiptText",
    "Cashier",         "CVVResult",      "InvoiceNumber",   "CustomerID",      "PONumber",
    "BatchNumber",     "TransactionDate", "TransactionTime", "ResponseCode",   "AcquirerReference",
    "Last4"};

// The options of a command line ("-ab" → value); arguments that are not options are left out.
std::map<std::string, std::string> cardProgramOptions(const std::vector<std::string>& args);

// The result lines (values only, in kResultNames order) for these options.
std::vector<std::string> cardProgramResult(const std::map<std::string, std::string>& options);

// Runs the program: writes the result file named by -ac. Answers the exit code: 0 written,
// 2 no result file named, 3 it could not be written.
int runCardProgram(const std::vector<std::string>& args);

}  // namespace crv::cards
