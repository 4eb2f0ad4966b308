#pragma once
// `ProcessCardTransaction2`: one card transaction through the second card processor
// (SYS.CreditCardSystem 2), whose control reads the card and shows its own screens. No
// parameters. In: ReportFilter the card kind ("Credit Card", "Gift Card", "Gift Card Issue",
// "Gift Card Reload", "Gift Card Balance", "GenericVoid"), DECIMALVARIABLE the amount,
// USERID the cashier, GLO.AcqRefData the transaction a "GenericVoid" reverses. Out, when
// approved: GLO.REFNO and GLO.AcqRefData (the new
// transaction's whole id, kept and printed whole), GLO.AUTHCODE, GLO.CVVRESULT and GLO.CARDNUMBER (the masked account,
// 16 characters, "?"-filled on the left). Not approved: GLO.REFNO and the other results
// blank, DECIMALVARIABLE 0 — except that a kind this processor does not take ("Debit Card")
// and a server that cannot be reached send nothing and leave DECIMALVARIABLE as it was.
// ReportFilter is empty after every call.
//
// Settings (section "Quillon Corvane" of the settings folder's "QYSetup.ini"):
//   "ChargeItPro Server"     the processor's server host (the simulated one when absent)
//   "ChargeItPro Server ID"  the merchant's server id ("43871" when absent)
//
// `ChargeItProNew`: a window over the same control; nothing in the module opens it.
namespace crv::ar {

void ProcessCardTransaction2();
void ChargeItProNew();

}  // namespace crv::ar
