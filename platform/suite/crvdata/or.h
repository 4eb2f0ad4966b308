#pragma once
// Sales orders and price quotes with their lines, bundles and shipments, and their per-user
// print work files.
#include "platform/db/dictionary.h"

namespace crv {

#define ORHEADER_FIELDS(F, FA)     \
  F(OrderID, LONG)                 \
  F(CustomerID, LONG)              \
  F(Status, BYTE)                  \
  F(CustName, STRING, 50)          \
  F(OrderNumber, STRING, 20)       \
  F(Billed, BYTE)                  \
  F(OrderDate, DATE)               \
  F(Amount, DECIMAL, 15, 2)        \
  F(SalesRep, STRING, 50)          \
  F(TaxPercent, REAL)              \
  F(Tax, DECIMAL, 15, 2)           \
  F(Description, STRING, 200)      \
  F(ShipToSame, BYTE)              \
  F(OrderSubtotal, DECIMAL, 15, 2) \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(CustState, STRING, 2)          \
  F(CustZip, STRING, 10)           \
  F(ShipVia, STRING, 20)           \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(ShipToCity, STRING, 20)        \
  F(TaxCode, STRING, 10)           \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(Terms, STRING, 20)             \
  F(FOB, STRING, 1)                \
  F(PurchaseOrder, STRING, 20)     \
  F(Taxable, BYTE)                 \
  F(PickTicketCount, USHORT)       \
  F(CustPhone, STRING, 20)         \
  F(OrderRequiredDate, DATE)       \
  F(CustFax, STRING, 20)           \
  F(Notes, MEMO, 1000)             \
  F(PackSlipCount, USHORT)         \
  F(OrderReleaseDate, DATE)        \
  F(ShipToContact, STRING, 20)     \
  F(ShipToPhone, STRING, 20)       \
  F(Type, BYTE)                    \
  F(OrderPrintCount, USHORT)       \
  F(CustEmail, STRING, 60)         \
  F(Probability, BYTE)             \
  F(PONumber, STRING, 20)
#define ORHEADER_KEYS(K)                               \
  K(KEYORDERID, "+OrderID", "primary autoinc")         \
  K(KEYORDERNUMBER, "+OrderNumber,+OrderID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+OrderID", "")         \
  K(KEYCUSTOMERNAME, "+CustName,+OrderID", "nocase")
CRV_DECLARE_TABLE(ORHEADER, ORH)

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
  F(SuppressPrint, BYTE)
#define ORDETAIL_KEYS(K)                                    \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYORDERID, "+OrderID,+SequenceNo,+DetailID", "")       \
  K(KEYASSEMBLYID, "+AssemblyID,+SequenceNo,+DetailID", "") \
  K(KEYSEQUENCENO, "+OrderID,+SequenceNo", "")
CRV_DECLARE_TABLE(ORDETAIL, ORD)

#define ORASHD_FIELDS(F, FA)   \
  F(AssemblyID, LONG)          \
  F(OrderID, LONG)             \
  F(Quantity, DECIMAL, 15, 4)  \
  F(Amount, DECIMAL, 15, 2)    \
  F(UnitPrice, DECIMAL, 15, 4) \
  F(Description, STRING, 60)   \
  F(ItemID, STRING, 15)        \
  F(Taxable, BYTE)             \
  F(PrintDetail, BYTE)         \
  F(Status, BYTE)              \
  F(Backorder, BYTE)           \
  F(FirstSequence, LONG)       \
  F(LastSequence, LONG)        \
  F(ShowComponents, BYTE)
#define ORASHD_KEYS(K)                               \
  K(KEYASSEMBLYID, "+AssemblyID", "primary autoinc") \
  K(KEYORDERID, "+OrderID,+AssemblyID", "")
CRV_DECLARE_TABLE(ORASHD, ORA)

#define ORQHEAD_FIELDS(F, FA)      \
  F(QuoteID, LONG)                 \
  F(QuoteNumber, STRING, 20)       \
  F(CustomerID, LONG)              \
  F(Status, BYTE)                  \
  F(TaxCode, STRING, 10)           \
  F(QuoteExpirationDate, DATE)     \
  F(QuoteSubtotal, DECIMAL, 15, 2) \
  F(Tax, DECIMAL, 15, 2)           \
  F(QuoteDate, DATE)               \
  F(Amount, DECIMAL, 15, 2)        \
  F(TaxPercent, REAL)              \
  F(Description, STRING, 200)      \
  F(CustName, STRING, 50)          \
  F(SalesRep, STRING, 50)          \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(ShipVia, STRING, 20)           \
  F(Terms, STRING, 20)             \
  F(Taxable, BYTE)                 \
  F(Notes, MEMO, 1000)             \
  F(QuoteRequiredDate, DATE)       \
  F(PurchaseOrder, STRING, 20)     \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(FOB, STRING, 1)                \
  F(CustZip, STRING, 10)           \
  F(ShipToCity, STRING, 20)        \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(Type, BYTE)                    \
  F(CustState, STRING, 2)          \
  F(ShipToSame, BYTE)              \
  F(ShipToContact, STRING, 20)     \
  F(ShipToPhone, STRING, 20)       \
  F(CustPhone, STRING, 20)         \
  F(CustFax, STRING, 20)           \
  F(QuotePrintCount, USHORT)       \
  F(CustEmail, STRING, 60)         \
  F(Probability, BYTE)
#define ORQHEAD_KEYS(K)                                \
  K(KEYQUOTEID, "+QuoteID", "primary autoinc")         \
  K(KEYQUOTENUMBER, "+QuoteNumber,+QuoteID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+QuoteID", "")         \
  K(KEYCUSTOMERNAME, "+CustName,+QuoteID", "nocase")
CRV_DECLARE_TABLE(ORQHEAD, ORQH)

#define ORQDET_FIELDS(F, FA)         \
  F(DetailID, LONG)                  \
  F(QuoteID, LONG)                   \
  F(AssemblyID, LONG)                \
  F(SequenceNo, LONG)                \
  F(QuoteAmount, DECIMAL, 15, 2)     \
  F(QuoteQuantity, REAL)             \
  F(QuoteUnitPrice, DECIMAL, 31, 15) \
  F(Description, STRING, 60)         \
  F(CostCode, STRING, 14)            \
  F(ItemID, STRING, 15)              \
  F(Taxable, BYTE)                   \
  F(Text, MEMO, 1000)                \
  F(TextFlag, BYTE)                  \
  F(UnitName, STRING, 8)             \
  F(Date, DATE)                      \
  F(Type, STRING, 20)                \
  F(Discount, DECIMAL, 15, 2)        \
  F(LocationID, STRING, 10)          \
  F(BinID, STRING, 10)               \
  F(Status, BYTE)
#define ORQDET_KEYS(K)                                      \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYQUOTEID, "+QuoteID,+SequenceNo,+DetailID", "")       \
  K(KEYASSEMBLYID, "+AssemblyID,+SequenceNo,+DetailID", "") \
  K(KEYSEQUENCENO, "+QuoteID,+SequenceNo", "")
CRV_DECLARE_TABLE(ORQDET, ORQD)

#define ORQASHD_FIELDS(F, FA)  \
  F(AssemblyID, LONG)          \
  F(QuoteID, LONG)             \
  F(LastSequence, LONG)        \
  F(Description, STRING, 60)   \
  F(Amount, DECIMAL, 15, 2)    \
  F(FirstSequence, LONG)       \
  F(Quantity, DECIMAL, 15, 4)  \
  F(UnitPrice, DECIMAL, 15, 4) \
  F(ShowComponents, BYTE)      \
  F(Taxable, BYTE)             \
  F(ItemID, STRING, 15)        \
  F(PrintDetail, BYTE)
#define ORQASHD_KEYS(K)                              \
  K(KEYASSEMBLYID, "+AssemblyID", "primary autoinc") \
  K(KEYQUOTEID, "+QuoteID,+AssemblyID", "")
CRV_DECLARE_TABLE(ORQASHD, ORQA)

#define ORSHIP_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(DetailID, LONG)          \
  F(OrderID, LONG)           \
  F(QuantityShipped, REAL)   \
  F(Date, DATE)              \
  F(LocationID, STRING, 10)  \
  F(BinID, STRING, 10)       \
  F(RelieveInventory, BYTE)  \
  F(SerialID, LONG)          \
  F(UserID, STRING, 3)
#define ORSHIP_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYDETAILID, "+DetailID,+RecordID", "")
CRV_DECLARE_TABLE(ORSHIP, ORS)

// Per-user print work file.
#define ORPHEAD_FIELDS(F, FA)      \
  F(RecordID, LONG)                \
  F(Notes, MEMO, 1000)             \
  F(OrderID, LONG)                 \
  F(OrderNumber, STRING, 20)       \
  F(CustomerID, LONG)              \
  F(CustName, STRING, 50)          \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(CustState, STRING, 2)          \
  F(CustZip, STRING, 10)           \
  F(AddressLine1, STRING, 50)      \
  F(AddressLine2, STRING, 50)      \
  F(AddressLine3, STRING, 50)      \
  F(AddressLine4, STRING, 50)      \
  F(CustPhone, STRING, 20)         \
  F(CustFax, STRING, 20)           \
  F(CustEmail, STRING, 60)         \
  F(ShipToSame, BYTE)              \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(ShipToCity, STRING, 20)        \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(ShipToLine1, STRING, 50)       \
  F(ShipToLine2, STRING, 50)       \
  F(ShipToLine3, STRING, 50)       \
  F(ShipToLine4, STRING, 50)       \
  F(Type, BYTE)                    \
  F(Status, BYTE)                  \
  F(Billed, BYTE)                  \
  F(OrderDate, DATE)               \
  F(OrderRequiredDate, DATE)       \
  F(OrderReleaseDate, DATE)        \
  F(Description, STRING, 200)      \
  F(Probability, BYTE)             \
  F(ShipVia, STRING, 20)           \
  F(FOB, STRING, 20)               \
  F(Terms, STRING, 20)             \
  F(SalesRep, STRING, 50)          \
  F(PurchaseOrder, STRING, 20)     \
  F(OrderSubtotal, DECIMAL, 15, 2) \
  F(Taxable, BYTE)                 \
  F(TaxPercent, REAL)              \
  F(TaxCode, STRING, 10)           \
  F(Tax, DECIMAL, 15, 2)           \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(Amount, DECIMAL, 15, 2)        \
  F(PONumber, STRING, 20)          \
  F(UserID, STRING, 3)             \
  F(ShipToContact, STRING, 40)     \
  F(ShipToPhone, STRING, 14)
#define ORPHEAD_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYORDERID, "+UserID,+OrderID,+RecordID", "")
CRV_DECLARE_TABLE(ORPHEAD, ORPH)

// Per-user print work file.
#define ORPDET_FIELDS(F, FA)  \
  F(RecordID, LONG)           \
  F(Text, MEMO, 1000)         \
  F(DetailID, LONG)           \
  F(OrderID, LONG)            \
  F(Type, STRING, 20)         \
  F(ItemID, STRING, 15)       \
  F(Date, DATE)               \
  F(Description, STRING, 60)  \
  F(Quantity, REAL)           \
  F(UnitPrice, REAL)          \
  F(UnitName, STRING, 8)      \
  F(Amount, DECIMAL, 15, 2)   \
  F(Discount, DECIMAL, 15, 2) \
  F(Taxable, BYTE)            \
  F(LocationID, STRING, 10)   \
  F(BinID, STRING, 10)        \
  F(Status, BYTE)             \
  F(Backorder, BYTE)          \
  F(SerialID, LONG)           \
  F(RelieveInventory, BYTE)   \
  F(SequenceNo, LONG)         \
  F(TextFlag, BYTE)           \
  F(Subtotal, BYTE)           \
  F(SuppressPrint, BYTE)      \
  F(UserID, STRING, 3)
#define ORPDET_KEYS(K)                                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYORDERID, "+UserID,+OrderID,+SequenceNo,+RecordID", "")
CRV_DECLARE_TABLE(ORPDET, ORPD)

// Per-user print work file.
#define ORQPHEAD_FIELDS(F, FA)     \
  F(RecordID, LONG)                \
  F(Notes, MEMO, 1000)             \
  F(QuoteID, LONG)                 \
  F(QuoteNumber, STRING, 20)       \
  F(CustomerID, LONG)              \
  F(CustName, STRING, 50)          \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(CustState, STRING, 2)          \
  F(CustZip, STRING, 10)           \
  F(AddressLine1, STRING, 50)      \
  F(AddressLine2, STRING, 50)      \
  F(AddressLine3, STRING, 50)      \
  F(AddressLine4, STRING, 50)      \
  F(CustPhone, STRING, 20)         \
  F(CustFax, STRING, 20)           \
  F(CustEmail, STRING, 60)         \
  F(ShipToSame, BYTE)              \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(ShipToCity, STRING, 20)        \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(ShipToLine1, STRING, 50)       \
  F(ShipToLine2, STRING, 50)       \
  F(ShipToLine3, STRING, 50)       \
  F(ShipToLine4, STRING, 50)       \
  F(Type, BYTE)                    \
  F(Status, BYTE)                  \
  F(QuoteDate, DATE)               \
  F(QuoteRequiredDate, DATE)       \
  F(QuoteExpirationDate, DATE)     \
  F(Description, STRING, 200)      \
  F(Probability, BYTE)             \
  F(ShipVia, STRING, 20)           \
  F(FOB, STRING, 20)               \
  F(Terms, STRING, 20)             \
  F(SalesRep, STRING, 50)          \
  F(PurchaseOrder, STRING, 20)     \
  F(QuoteSubtotal, DECIMAL, 15, 2) \
  F(Taxable, BYTE)                 \
  F(TaxPercent, REAL)              \
  F(TaxCode, STRING, 10)           \
  F(Tax, DECIMAL, 15, 2)           \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(Amount, DECIMAL, 15, 2)        \
  F(UserID, STRING, 3)
#define ORQPHEAD_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYQUOTEID, "+UserID,+QuoteID,+RecordID", "")
CRV_DECLARE_TABLE(ORQPHEAD, ORQPH)

// Per-user print work file.
#define ORQPDET_FIELDS(F, FA)    \
  F(RecordID, LONG)              \
  F(Text, MEMO, 1000)            \
  F(DetailID, LONG)              \
  F(QuoteID, LONG)               \
  F(Type, STRING, 20)            \
  F(ItemID, STRING, 15)          \
  F(Date, DATE)                  \
  F(Description, STRING, 60)     \
  F(QuoteQuantity, REAL)         \
  F(QuoteUnitPrice, REAL)        \
  F(QuoteAmount, DECIMAL, 15, 2) \
  F(UnitName, STRING, 8)         \
  F(Discount, DECIMAL, 15, 2)    \
  F(Taxable, BYTE)               \
  F(LocationID, STRING, 10)      \
  F(BinID, STRING, 10)           \
  F(Status, BYTE)                \
  F(SequenceNo, LONG)            \
  F(TextFlag, BYTE)              \
  F(UserID, STRING, 3)
#define ORQPDET_KEYS(K)                                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYQUOTEID, "+UserID,+QuoteID,+SequenceNo,+RecordID", "")
CRV_DECLARE_TABLE(ORQPDET, ORQPD)

// Registers every table of this family with the dictionary (see tables.h).
void registerOrTables();

}  // namespace crv
