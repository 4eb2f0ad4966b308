/*
 * Lays out one invoice line, tied to its invoice by InvoiceID and placed within it by SequenceNo.
 */
#pragma once
// The ARDetail table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// UnitPrice keeps 15 decimals but Amount only 2, so 3 at 0.333333, or 0.999999, can't be stored
// exactly in Amount. TotalAmount is text and has to be converted before it can be added up.
#define ARDETAIL_FIELDS(F, FA)       \
  F(Text, MEMO, 1000)                \
  F(DetailID, LONG)                  \
  F(InvoiceID, LONG)                 \
  F(ItemID, STRING, 15)              \
  F(Description, STRING, 150)        \
  F(Quantity, DECIMAL, 17, 4)        \
  F(UnitName, STRING, 8)             \
  F(UnitPrice, DECIMAL, 31, 15)      \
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
  F(SuppressPrint, BYTE)             \
  F(IncomeAccount, STRING, 12)       \
  F(Date, DATE)                      \
  F(TicketNumber, STRING, 10)        \
  F(JobLocation, STRING, 20)         \
  F(ORDID, LONG)
#define ARDETAIL_KEYS(K)                                  \
  K(KEYDETAILID, "+DetailID", "primary autoinc")          \
  K(KEYINVOICEID, "+InvoiceID,+SequenceNo,+DetailID", "")
CRV_DECLARE_TABLE(ARDETAIL, ARD)

}  // namespace crv
