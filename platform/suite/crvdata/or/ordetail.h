/*
 * Stores the lines of sales orders, which can be read by order or by bundle.
 */
#pragma once
// The ORDetail table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ORDETAIL_FIELDS(F, FA)  \
  F(DetailID, LONG)             \
  F(OrderID, LONG)              \
  F(AssemblyID, LONG)           \
  F(SequenceNo, LONG)           \
  F(ExtQuantity, REAL)          \
  F(Quantity, REAL)             \
  F(ItemID, STRING, 15)         \
  F(Description, STRING, 60)    \
  F(LocationID, STRING, 10)     \
  F(Amount, DECIMAL, 15, 2)     \
  F(QuantityShipped, REAL)      \
  F(UnitPrice, DECIMAL, 31, 15) \
  F(BinID, STRING, 10)          \
  F(TextFlag, BYTE)             \
  F(UnitName, STRING, 8)        \
  F(Text, MEMO, 1000)           \
  F(QuantityBackordered, REAL)  \
  F(Status, BYTE)               \
  F(Taxable, BYTE)              \
  F(Backorder, BYTE)            \
  F(CostCode, STRING, 14)       \
  F(Date, DATE)                 \
  F(Type, STRING, 20)           \
  F(Discount, DECIMAL, 15, 2)   \
  F(SerialID, LONG)             \
  F(RelieveInventory, BYTE)     \
  F(Subtotal, BYTE)             \
  F(SuppressPrint, BYTE)        \
  F(QuantityBilled, REAL)
// SequenceNo sets the line order within an order or a bundle, and DetailID decides between lines
// with the same SequenceNo.
#define ORDETAIL_KEYS(K)                                    \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYORDERID, "+OrderID,+SequenceNo,+DetailID", "")       \
  K(KEYASSEMBLYID, "+AssemblyID,+SequenceNo,+DetailID", "") \
  K(KEYSEQUENCENO, "+SequenceNo,+DetailID", "")
CRV_DECLARE_TABLE(ORDETAIL, ORD)

}  // namespace crv
