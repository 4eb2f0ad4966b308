#pragma once
// The CSHeadB table; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// EnteredBy: the mark of the session still ringing the sale up (sessionmarks.h); blank once
// the sale is saved (suspended, completed, a drawer entry).
#define CSHEADB_FIELDS(F, FA)         \
  F(RecordID, LONG)                   \
  F(BatchID, ULONG)                   \
  F(CustomerID, LONG)                 \
  F(Date, DATE)                       \
  F(Time, TIME)                       \
  F(InvoiceNo, STRING, 30)            \
  F(SoldBy, STRING, 3)                \
  F(Suspended, BYTE)                  \
  F(BillToLine1, STRING, 40)          \
  F(BillToLine2, STRING, 40)          \
  F(BillToLine3, STRING, 40)          \
  F(BillToLine4, STRING, 40)          \
  F(Subtotal, DECIMAL, 15, 2)         \
  F(DiscountAmt, DECIMAL, 15, 2)      \
  F(TaxableTotal, DECIMAL, 15, 2)     \
  F(Tax, DECIMAL, 15, 2)              \
  F(Total, DECIMAL, 15, 2)            \
  F(ExtraDue, DECIMAL, 15, 2)         \
  F(DrawerAmount, DECIMAL, 15, 2)     \
  F(CashTendered, DECIMAL, 15, 2)     \
  F(CheckAmount, DECIMAL, 15, 2)      \
  F(CreditCardAmount, DECIMAL, 15, 2) \
  F(DebitCardAmount, DECIMAL, 15, 2)  \
  F(GiftCardAmount, DECIMAL, 15, 2)   \
  F(OtherTendered, DECIMAL, 15, 2)    \
  F(Change, DECIMAL, 15, 2)           \
  F(DrawerAccount, STRING, 12)        \
  F(DrawerParty, STRING, 15)          \
  F(TransitUserID, STRING, 3)        \
  F(EnteredBy, STRING, 20)
#define CSHEADB_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYBATCHID, "+BatchID,+RecordID", "")
CRV_DECLARE_TABLE(CSHEADB, CSHB)
CRV_DECLARE_ALIAS(CSHEADB, CSHA, CSHEADBALIAS)

}  // namespace crv
