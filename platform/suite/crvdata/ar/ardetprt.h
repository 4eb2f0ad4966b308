/*
 * Lays out the lines of an invoice print run. A row has its own RecordID besides the line's
 * DetailID, so the same line can be present more than once, for instance for two users.
 */
#pragma once
// The ARDetPrt table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user work file, lines of ARINVPRT.
#define ARDETPRT_FIELDS(F, FA)       \
  F(RecordID, LONG)                  \
  F(DetailID, LONG)                  \
  F(InvoiceID, LONG)                 \
  F(ItemID, STRING, 15)              \
  F(Description, STRING, 150)        \
  F(Quantity, DECIMAL, 15, 4)        \
  F(UnitName, STRING, 8)             \
  F(UnitPrice, DECIMAL, 15, 4)       \
  F(Amount, DECIMAL, 15, 2)          \
  F(Taxable, BYTE)                   \
  F(EquipmentRental, BYTE)           \
  F(EquipmentID, STRING, 10)         \
  F(GLAccount, STRING, 12)           \
  F(TaxAmount, DECIMAL, 15, 2)       \
  F(TotalAmount, STRING, 20)         \
  F(TextFlag, BYTE)                  \
  F(RelieveInventory, BYTE)          \
  F(LocationID, STRING, 10)          \
  F(BinID, STRING, 10)               \
  F(InventoryType, STRING, 10)       \
  F(SerialID, LONG)                  \
  F(CostCodeBilling, BYTE)           \
  F(CostOfGoodsSold, DECIMAL, 15, 2) \
  F(SequenceNo, LONG)                \
  F(FinanceCharge, BYTE)             \
  F(CostCode, STRING, 14)            \
  F(ORDID, LONG)                     \
  F(UserID, STRING, 3)               \
  F(Text, MEMO, 1000)
// Neither invoice key contains SequenceNo, so lines read back by RecordID, in the order they were
// added, and must be written in print order. When two users print invoice 50 at once, KEYINVOICEID
// mixes their lines; KEYUSERINV keeps them apart.
#define ARDETPRT_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")    \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")       \
  K(KEYUSERINV, "+UserID,+InvoiceID,+RecordID", "")
CRV_DECLARE_TABLE(ARDETPRT, ARDP)

}  // namespace crv
