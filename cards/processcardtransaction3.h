#pragma once
// `ProcessCardTransaction3`: one test authorisation through the payment gateway with the
// company's test account, for the amount of the current sale, its answer shown as it comes.
// No parameters. In: CARDMOD.CardInvoiceNo (the sale's number) and DECIMALVARIABLE, the card
// request's amount (the sale's credit card amount). Nothing is recorded: no card result and no table is written.
//
// Settings (section "Quillon Corvane" of the settings folder's "QYSetup.ini"), the test
// account being the merchant's own, never built in:
//   "Gateway Transcenter ID"   the account's transcenter id
//   "Gateway ID"               the account's gateway id
// Without them the gateway refuses the test and its answer says so.
namespace crv::ar {

void ProcessCardTransaction3();

}  // namespace crv::ar
