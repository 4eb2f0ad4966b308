#pragma once
// The CSHeader table; cs.h gathers its family. TransitUserID: the user who confirmed a drawer
// entry's cash, kept from the register's row when it posts (a company made before it gains the
// column, blank, when it opens).
#include "platform/db/dictionary.h"

namespace crv {

#define CSHEADER_FIELDS(F, FA)        \
  F(RecordID, LONG)                   \
  F(BatchID, ULONG)                   \
  F(CustomerID, LONG)                 \
  F(Date, DATE)                       \
  F(Time, TIME)                       \
  F(InvoiceNo, STRING, 30)            \
  F(SoldBy, STRING, 3)                \
  F(BillToLine1, STRING, 40)          \
  F(BillToLine2, STRING, 40)          \
  F(BillToLine3, STRING, 40)          \
  F(BillToLine4, STRING, 40)          \
  F(Subtotal, DECIMAL, 15, 2)         \
  F(DiscountAmt, DECIMAL, 15, 2)      \
  F(TaxableTotal, DECIMAL, 15, 2)     \
  F(Tax, DECIMAL, 15, 2)              \
  F(Total, DECIMAL, 15, 2)            \
  F(DrawerAmount, DECIMAL, 15, 2)     \
  F(CashTendered, DECIMAL, 15, 2)     \
  F(CheckAmount, DECIMAL, 15, 2)      \
  F(CreditCardAmount, DECIMAL, 15, 2) \
  F(DebitCardAmount, DECIMAL, 15, 2)  \
  F(GiftCardAmount, DECIMAL, 15, 2)   \
  F(Change, DECIMAL, 15, 2)           \
  F(DrawerAccount, STRING, 12)        \
  F(DrawerParty, STRING, 15)          \
  F(HistoryPrinted, BYTE)             \
  F(TransitUserID, STRING, 3)
#define CSHEADER_KEYS(K)                  \
  K(KEYRECORDID, "+RecordID", "primary")  \
  K(KEYBATCHID, "+BatchID,+RecordID", "")
CRV_DECLARE_TABLE(CSHEADER, CSH)

}  // namespace crv
