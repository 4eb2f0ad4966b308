#pragma once
// The register's two small card windows.
//
// ProcessGiftCard: takes a gift card (swiped, or keyed) and, for an issue, reload or
// redemption, an amount on the keypad, then sends the gift-card transaction of
// CARDMOD.CardTranCode ("Issue", "Reload", "Balance", "Sale") through the first processor.
// In: CardTranCode; the open register in the CSBATCH buffer, the sale in CSHEADB.
// Out: the GLO card results (REFNO blank: not approved); DECIMALVARIABLE the amount (0 for a
// balance); GLO.CARDNUMBER the card number (the caller keeps it enciphered and blanks it);
// CardInvoiceNo; ReportFilter "Gift Card"; the register's CardSequence advanced and saved
// when the transaction was sent. Cancel sends nothing and advances nothing.
//
// GetCardAmount: the amount keypad alone, before a second-processor transaction.
// In: CardTranCode (the title), DECIMALVARIABLE the starting amount. Out: DECIMALVARIABLE the
// amount when accepted (OK or F10), else 0; GLO.AUTHCODE blank.
namespace crv::ar {

void ProcessGiftCard();
void GetCardAmount();

}  // namespace crv::ar
