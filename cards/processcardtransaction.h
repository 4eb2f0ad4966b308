#pragma once
// `ProcessCardTransaction`: one card transaction through the first card processor
// (SYS.CreditCardSystem 1). No parameters: the caller fills the card request
// (frame/cardrequest.h: CARDMOD.CardTranCode, CardInvoiceNo, CardSwipe, CardExpMonth,
// CardExpYear, CardQuietMode; ReportFilter the card kind, DECIMALVARIABLE the amount,
// GLO.CARDNUMBER, GLO.REFNO and GLO.AUTHCODE as the transaction needs) and reads back:
//
//   GLO.REFNO      the processor's reference; blank = not approved (declined, refused as a
//                  duplicate, error, no server, no answer) — the only signal callers test
//   GLO.AUTHCODE, GLO.AVSRESULT, GLO.CVVRESULT, GLO.MEMO, GLO.AcqRefData
//                  the approval's results; blank whenever GLO.REFNO is blank
//   CARDMOD.CardTranCode  the code actually sent: a negative amount turns credit "Sale"
//                  into "Return" and "VoidSale" into "VoidReturn", gift "NoNSFSale" into
//                  "Return" and "Reload" into "Sale"
//   CSAB.Amount, CSAB.CardType  (record buffer only) after an approved gift "NoNSFSale":
//                  the amount approved, which may be less than asked, and "PrePaid"
//
// A "Balance" inquiry that succeeds reads no results: GLO.REFNO stays as it was.
// "Credit Card" and "Gift Card" name the kind; any other kind ("Debit Card") asks the
// user "Select Card Type" (Credit or Gift). ReportFilter is empty after every call.
// With CardQuietMode 1 the reversal, decline, duplicate and error messages are left out.
// CardSwipe is wiped after the call; GLO.CARDNUMBER and DECIMALVARIABLE stay as they were
// (the caller still needs them for the authorisation row and its last four digits).
//
// `ProcessCardTransaction4` is the same procedure under a second name and window.
namespace crv::ar {

void ProcessCardTransaction();
void ProcessCardTransaction4();

}  // namespace crv::ar
