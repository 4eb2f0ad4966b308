#pragma once
// Cash sales and card processing: registers, sale headers and lines (unposted and posted),
// card authorisations.
#include "platform/db/dictionary.h"

namespace crv {

#define CSBATCH_FIELDS(F, FA)    \
  F(BatchID, USHORT)             \
  F(Description, STRING, 25)     \
  F(UserID, STRING, 10)          \
  F(InUseBy, STRING, 3)          \
  F(FloatAmount, DECIMAL, 15, 2) \
  F(CardSequence, ULONG)         \
  F(DateLastPosting, DATE)
#define CSBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(CSBATCH, CSB)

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
  F(TransitUserID, STRING, 3)
#define CSHEADB_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYBATCHID, "+BatchID,+RecordID", "")
CRV_DECLARE_TABLE(CSHEADB, CSHB)
CRV_DECLARE_ALIAS(CSHEADB, CSHA, CSHEADBALIAS)

#define CSDETB_FIELDS(F, FA)  \
  F(DetailID, LONG)           \
  F(HeaderID, LONG)           \
  F(ItemID, STRING, 15)       \
  F(Description, STRING, 50)  \
  F(UPC, DECIMAL, 30, 0)      \
  F(Unit, STRING, 8)          \
  F(Quantity, REAL)           \
  F(UnitPrice, REAL)          \
  F(Discount, DECIMAL, 15, 2) \
  F(Amount, DECIMAL, 15, 2)   \
  F(Taxable, BYTE)            \
  F(StockLine, BYTE)          \
  F(LocationID, STRING, 10)   \
  F(BinID, STRING, 10)        \
  F(SerialID, LONG)           \
  F(TextFlag, BYTE)           \
  F(Text, MEMO, 1000)
#define CSDETB_KEYS(K)                           \
  K(KEYDETAILID, "+DetailID", "primary autoinc") \
  K(KEYHEADERID, "+HeaderID,+DetailID", "")
CRV_DECLARE_TABLE(CSDETB, CSDB)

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
  F(RefNo, STRING, 16)        \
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
#define CSAUTHB_KEYS(K)                                   \
  K(KEYRECORDID, "+RecordID", "primary autoinc")          \
  K(KEYHEADERID, "+HeaderID,+RecordID", "")               \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")             \
  K(KEYRECEIPTID, "+ReceiptID,+RecordID", "")             \
  K(KEYPOSTEDRECEIPTID, "+PostedReceiptID,+RecordID", "")
CRV_DECLARE_TABLE(CSAUTHB, CSAB)

// CardNumber and ExpDate hold only enciphered text of the same length.
#define CSAUTH_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(HeaderID, LONG)          \
  F(InvoiceID, LONG)         \
  F(ReceiptID, LONG)         \
  F(PostedReceiptID, LONG)   \
  F(TranType, STRING, 20)    \
  F(TranCode, STRING, 20)    \
  F(CardType, STRING, 20)    \
  F(Amount, DECIMAL, 15, 2)  \
  F(RefNo, STRING, 16)       \
  F(AuthCode, STRING, 16)    \
  F(InvoiceNo, STRING, 16)   \
  F(CardNumber, STRING, 16)  \
  F(ExpDate, STRING, 8)      \
  F(Date, DATE)              \
  F(Time, TIME)              \
  F(AVSResult, STRING, 40)   \
  F(CVVResult, STRING, 40)   \
  F(Memo, STRING, 40)        \
  F(AcqRefData, STRING, 40)
#define CSAUTH_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYHEADERID, "+HeaderID,+RecordID", "")      \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")    \
  K(KEYRECEIPTID, "+ReceiptID,+RecordID", "")
CRV_DECLARE_TABLE(CSAUTH, CSA)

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
  F(HistoryPrinted, BYTE)
#define CSHEADER_KEYS(K)                  \
  K(KEYRECORDID, "+RecordID", "primary")  \
  K(KEYBATCHID, "+BatchID,+RecordID", "")
CRV_DECLARE_TABLE(CSHEADER, CSH)

#define CSDETAIL_FIELDS(F, FA) \
  F(DetailID, LONG)            \
  F(HeaderID, LONG)            \
  F(ItemID, STRING, 15)        \
  F(Description, STRING, 50)   \
  F(UPC, DECIMAL, 30, 0)       \
  F(Unit, STRING, 8)           \
  F(Quantity, REAL)            \
  F(UnitPrice, REAL)           \
  F(Discount, DECIMAL, 15, 2)  \
  F(Amount, DECIMAL, 15, 2)    \
  F(Taxable, BYTE)             \
  F(LocationID, STRING, 10)    \
  F(BinID, STRING, 10)         \
  F(SerialID, LONG)            \
  F(TextFlag, BYTE)            \
  F(Text, MEMO, 1000)
#define CSDETAIL_KEYS(K)                    \
  K(KEYDETAILID, "+DetailID", "primary")    \
  K(KEYHEADERID, "+HeaderID,+DetailID", "")
CRV_DECLARE_TABLE(CSDETAIL, CSD)

// Registers every table of this family with the dictionary (see tables.h).
void registerCsTables();

}  // namespace crv
