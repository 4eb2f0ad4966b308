#pragma once
// The card payment form: takes the amount and the card (typed or swiped), sends the
// transaction through the first processor ("ProcessCardTransaction", by name) or takes a voice
// authorisation ("GetVoiceAuth"), and inserts the CSAUTHB row of an approved payment.
//
// In: GLOBALREQUEST (insert; view honoured); ReportFilter "Credit Card", "Debit Card" or
// "Gift Card"; DECIMALVARIABLE the amount; CARDMOD.CardTranCode, CardInvoiceNo,
// CardAmountLimit (99999999: no limit), CardSwipeKind (a swipe waiting in CARDMOD.CardNumber),
// RegisterCardRef; TEST 99999 from invoice or receipt entry; the link field (HeaderID,
// InvoiceID or ReceiptID) in the CSAUTHB buffer.
// Out: GLOBALRESPONSE RequestCompleted with the inserted row in the CSAUTHB buffer (card
// number and expiry enciphered), else RequestCancelled; DECIMALVARIABLE the amount
// processed; ReportFilter the row's card kind; the GLO card results; TEST 0. The clear card
// data (entries, swipe text, GLO.CARDNUMBER, expiry) is wiped whenever the form closes.
namespace crv::ar {

void UpdateCSAuthB();

}  // namespace crv::ar
