/*
 * Lays out card authorisations, each able to point at a sale header, an invoice, a receipt or a
 * posted receipt through its own ID column.
 */
#pragma once
// The CSAuthB table; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// CardNumber and ExpDate hold only enciphered text of the same length.
#define CSAUTHB_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(HeaderID, LONG)           \
  F(InvoiceID, LONG)          \
  F(ReceiptID, LONG)          \
  F(PostedReceiptID, LONG)    \
  F(TranType, STRING, 20)     \
  F(TranCode, STRING, 20)     \
  F(CardType, STRING, 20)     \
  F(Amount, DECIMAL, 15, 2)   \
  F(RefNo, STRING, 40)        \
  F(AuthCode, STRING, 16)     \
  F(InvoiceNo, STRING, 16)    \
  F(CardNumber, STRING, 16)   \
  F(ExpDate, STRING, 8)       \
  F(Date, DATE)               \
  F(Time, TIME)               \
  F(AVSResult, STRING, 40)    \
  F(CVVResult, STRING, 40)    \
  F(Memo, STRING, 40)         \
  F(AcqRefData, STRING, 40)
// Each link column leads a key of its own, so the authorisations of one document are read without
// a scan. With HeaderID 12 on records 3 and 9, KEYHEADERID gives 3, then 9.
#define CSAUTHB_KEYS(K)                                   \
  K(KEYRECORDID, "+RecordID", "primary autoinc")          \
  K(KEYHEADERID, "+HeaderID,+RecordID", "")               \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")             \
  K(KEYRECEIPTID, "+ReceiptID,+RecordID", "")             \
  K(KEYPOSTEDRECEIPTID, "+PostedReceiptID,+RecordID", "")
CRV_DECLARE_TABLE(CSAUTHB, CSAB)

}  // namespace crv
