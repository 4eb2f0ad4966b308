#pragma once
// Receivables: customers, invoices and their lines, batches, receipts and their links,
// retention, ship-to addresses, tax codes, report limits and the per-user print and statement
// work files.
#include "platform/db/dictionary.h"

namespace crv {

#define ARCUST_FIELDS(F, FA)              \
  F(CustomerID, LONG)                     \
  F(ExternalID, STRING, 20)               \
  F(OneTimeCustomer, BYTE)                \
  F(CustomerName, STRING, 50)             \
  F(Address, STRING, 50)                  \
  F(Address2, STRING, 50)                 \
  F(City, STRING, 30)                     \
  F(State, STRING, 2)                     \
  F(Zip, STRING, 10)                      \
  F(Phone, STRING, 20)                    \
  F(Fax, STRING, 20)                      \
  F(Email, STRING, 60)                    \
  F(WebSite, STRING, 40)                  \
  F(Contact, STRING, 40)                  \
  F(Type, STRING, 1)                      \
  F(Active, BYTE)                         \
  F(TaxRate, REAL)                        \
  F(TaxRate2, REAL)                       \
  F(TaxRate3, REAL)                       \
  F(TaxDesc, STRING, 25)                  \
  F(TaxDesc2, STRING, 25)                 \
  F(TaxDesc3, STRING, 25)                 \
  F(CurrentBalance, DECIMAL, 15, 2)       \
  F(AmountLastPayment, DECIMAL, 15, 2)    \
  F(DateLastPayment, DATE)                \
  F(DueTerms, STRING, 20)                 \
  F(DueType, STRING, 1)                   \
  F(DueDays, DECIMAL, 3, 0)               \
  F(DiscountTerms, STRING, 20)            \
  F(DiscountType, STRING, 1)              \
  F(DiscountDays, DECIMAL, 3, 0)          \
  F(DiscountRate, DECIMAL, 5, 2)          \
  F(FinanceCharge, DECIMAL, 5, 2)         \
  F(CreditLimit, DECIMAL, 15, 2)          \
  F(QualifierField, STRING, 10)           \
  F(PriceLevel, BYTE)                     \
  F(Comment1, STRING, 30)                 \
  F(Comment2, STRING, 30)                 \
  F(Aging0, BYTE)                         \
  F(Aging1, BYTE)                         \
  F(Aging2, BYTE)                         \
  F(Aging3, BYTE)                         \
  F(Aging4, BYTE)                         \
  F(Aging5, BYTE)                         \
  F(UD1, STRING, 40)                      \
  F(UD2, STRING, 40)                      \
  F(UD3, STRING, 40)                      \
  F(UD4, STRING, 40)                      \
  F(UD5, STRING, 40)                      \
  F(UD6, STRING, 40)                      \
  F(UD7, STRING, 40)                      \
  F(UD8, STRING, 40)                      \
  F(UD9, STRING, 40)                      \
  F(UD10, STRING, 40)                     \
  F(ShipToName, STRING, 40)               \
  F(ShipToAddress1, STRING, 40)           \
  F(ShipToAddress2, STRING, 40)           \
  F(ShipToCity, STRING, 25)               \
  F(ShipToState, STRING, 2)               \
  F(ShipToZip, STRING, 10)                \
  F(TaxCode, STRING, 10)                  \
  F(CurrentFinanceCharge, DECIMAL, 15, 2) \
  F(NonTaxPermit, STRING, 20)             \
  F(NonTaxPermitExpires, DATE)            \
  F(YTDSales, DECIMAL, 15, 2)             \
  F(PYSales, DECIMAL, 15, 2)              \
  F(UD11, STRING, 40)                     \
  F(UD12, STRING, 40)                     \
  F(UD13, STRING, 40)                     \
  F(UD14, STRING, 40)                     \
  F(UD15, STRING, 40)                     \
  F(Extension, STRING, 6)                 \
  F(EmailStatement, BYTE)                 \
  F(CreditHold, BYTE)                     \
  F(PrintStatements, BYTE)                \
  F(MailingList, BYTE)                    \
  F(IncomeAccount, STRING, 12)            \
  F(ARAccount, STRING, 12)                \
  F(SalesRep, STRING, 50)                 \
  F(Province, STRING, 30)                 \
  F(Country, STRING, 30)
#define ARCUST_KEYS(K)                                      \
  K(KEYCUSTOMERID, "+CustomerID", "primary autoinc")        \
  K(KEYCUSTOMERNAME, "+CustomerName,+CustomerID", "nocase")
CRV_DECLARE_TABLE(ARCUST, ARC)

#define ARINV_FIELDS(F, FA)                   \
  F(InvoiceID, LONG)                          \
  F(BatchNo, STRING, 10)                      \
  F(Posted, BYTE)                             \
  F(PrePaid, BYTE)                            \
  F(FPPosted, SHORT)                          \
  F(FPPostedLabel, STRING, 5)                 \
  F(CustomerID, LONG)                         \
  F(ShipToType, STRING, 8)                    \
  F(ShipToJob, STRING, 10)                    \
  F(ShipToVendor, LONG)                       \
  F(ShipToCustomer, LONG)                     \
  F(ShipToName, STRING, 30)                   \
  F(ShipToAddress1, STRING, 30)               \
  F(ShipToAddress2, STRING, 30)               \
  F(ShipToCity, STRING, 20)                   \
  F(ShipToState, STRING, 2)                   \
  F(ShipToZip, STRING, 10)                    \
  F(ShipToAddress3, STRING, 30)               \
  F(ShipToAddress4, STRING, 30)               \
  F(WorkOrder, STRING, 15)                    \
  F(PurchaseOrderID, STRING, 15)              \
  F(Terms, STRING, 20)                        \
  F(PrintFlag, BYTE)                          \
  F(EnterDate, DATE)                          \
  F(Type, BYTE)                               \
  F(AIADraw, BYTE)                            \
  F(InvoiceNo, STRING, 15)                    \
  F(InvoiceDate, DATE)                        \
  F(PayStatusFlag, STRING, 1)                 \
  F(DuePaidHist, STRING, 10)                  \
  F(DiscountFlag, BYTE)                       \
  F(PartialPayment, BYTE)                     \
  F(DueDate, DATE)                            \
  F(DueDays, SHORT)                           \
  F(DiscountDays, SHORT)                      \
  F(PendingPayments, DECIMAL, 15, 2)          \
  F(PendingDiscounts, DECIMAL, 15, 2)         \
  F(PendingRetention, DECIMAL, 15, 2)         \
  F(AmountReconciled, DECIMAL, 15, 2)         \
  F(DiscountReconciled, DECIMAL, 15, 2)       \
  F(RetentionReconciled, DECIMAL, 15, 2)      \
  F(PaidDate, DATE)                           \
  F(JobID, STRING, 10)                        \
  F(CostCode, STRING, 10)                     \
  F(GLAccount, STRING, 12)                    \
  F(FPPaid, STRING, 3)                        \
  F(FPPaidLabel, STRING, 5)                   \
  F(CheckNo, STRING, 10)                      \
  F(TaxRate1, REAL)                           \
  F(Tax1, DECIMAL, 15, 2)                     \
  F(TaxRate2, REAL)                           \
  F(Tax2, DECIMAL, 15, 2)                     \
  F(TaxRate3, REAL)                           \
  F(Tax3, DECIMAL, 15, 2)                     \
  F(Tax4, DECIMAL, 15, 2)                     \
  F(Tax5, DECIMAL, 15, 2)                     \
  F(DiscountRate, REAL)                       \
  F(Discount, DECIMAL, 15, 2)                 \
  F(RetentionRate, REAL)                      \
  F(Retention, DECIMAL, 15, 2)                \
  F(DiscountExpires, DATE)                    \
  F(Description, STRING, 200)                 \
  F(Freight, DECIMAL, 15, 2)                  \
  F(MiscCharge, DECIMAL, 15, 2)               \
  F(DiscTerms, STRING, 20)                    \
  F(Amount, DECIMAL, 15, 2)                   \
  F(PercentBilled, REAL)                      \
  F(RetentionBillingsApplied, DECIMAL, 15, 2) \
  F(RetentionToBePosted, DECIMAL, 15, 2)      \
  F(PreTaxAmount, DECIMAL, 15, 2)             \
  F(CurrentReceipt, LONG)                     \
  F(ReceivedThisReceipt, DECIMAL, 15, 2)      \
  F(DiscRetThisReceipt, DECIMAL, 15, 2)       \
  F(ReceivedThisReceiptOld, DECIMAL, 15, 2)   \
  F(DiscRetThisReceiptOld, DECIMAL, 15, 2)    \
  F(StatementPrinted, BYTE)                   \
  F(Memo, STRING, 250)                        \
  F(TaxCode, STRING, 10)                      \
  F(AutoBillPosition, LONG)                   \
  F(TaxOnFreight, DECIMAL, 15, 2)             \
  F(UnitPriceBilling, BYTE)                   \
  F(WriteOffThisReceipt, DECIMAL, 15, 2)      \
  F(ARAccount, STRING, 12)                    \
  F(VATaxPercent, REAL)                       \
  F(VATaxAmount, DECIMAL, 15, 2)              \
  F(IncomeAccount, STRING, 12)                \
  F(Commissionable, BYTE)                     \
  F(CommissionableAmount, DECIMAL, 15, 2)     \
  F(CheckingAccount, STRING, 12)              \
  F(DepositRef, STRING, 15)                   \
  F(ShipVia, STRING, 20)                      \
  F(FOB, BYTE)                                \
  F(ORHID, LONG)                              \
  F(TimeBillPosition, LONG)                   \
  F(SalesRep, STRING, 50)                     \
  F(Voided, BYTE)
#define ARINV_KEYS(K)                                           \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")              \
  K(KEYCUSTOMERID, "+CustomerID,+InvoiceID", "")                \
  K(KEYCUSTOMERDATE, "+CustomerID,+InvoiceDate,+InvoiceID", "") \
  K(KEYJOBID, "+JobID,+InvoiceID", "")                          \
  K(KEYJOBINVOICEID, "+JobID,+InvoiceID", "")                   \
  K(KEYINVOICENO, "+InvoiceNo,+InvoiceID", "nocase")            \
  K(KEYPAYSTATUSFLAG, "+PayStatusFlag,+InvoiceID", "")          \
  K(KEYFPPOSTED, "+FPPosted,+InvoiceID", "")                    \
  K(KEYTAXCODE, "+TaxCode,+InvoiceID", "nocase")
CRV_DECLARE_TABLE(ARINV, ARI)
CRV_DECLARE_ALIAS(ARINV, ARI1, ARINVALIAS)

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

#define ARINVB_FIELDS(F, FA)              \
  F(InvoiceID, LONG)                      \
  F(BatchNo, STRING, 10)                  \
  F(Prepaid, BYTE)                        \
  F(CustomerID, LONG)                     \
  F(ShipToType, STRING, 8)                \
  F(ShipToJob, STRING, 10)                \
  F(ShipToVendor, LONG)                   \
  F(ShipToCustomer, LONG)                 \
  F(ShipToName, STRING, 30)               \
  F(ShipToAddress1, STRING, 30)           \
  F(ShipToAddress2, STRING, 30)           \
  F(ShipToCity, STRING, 20)               \
  F(ShipToState, STRING, 2)               \
  F(ShipToZip, STRING, 10)                \
  F(ShipToAddress3, STRING, 30)           \
  F(ShipToAddress4, STRING, 30)           \
  F(WorkOrder, STRING, 15)                \
  F(PurchaseOrderID, STRING, 15)          \
  F(Terms, STRING, 20)                    \
  F(PrintFlag, BYTE)                      \
  F(EnterDate, DATE)                      \
  F(Type, BYTE)                           \
  F(AIADraw, BYTE)                        \
  F(InvoiceNo, STRING, 15)                \
  F(InvoiceDate, DATE)                    \
  F(DiscountFlag, BYTE)                   \
  F(DueDate, DATE)                        \
  F(DueDays, SHORT)                       \
  F(DiscountDays, SHORT)                  \
  F(PaidDate, DATE)                       \
  F(JobID, STRING, 10)                    \
  F(CostCode, STRING, 10)                 \
  F(GLAccount, STRING, 12)                \
  F(CheckNo, STRING, 10)                  \
  F(TaxRate1, REAL)                       \
  F(Tax1, DECIMAL, 15, 2)                 \
  F(TaxRate2, REAL)                       \
  F(Tax2, DECIMAL, 15, 2)                 \
  F(TaxRate3, REAL)                       \
  F(Tax3, DECIMAL, 15, 2)                 \
  F(Tax4, DECIMAL, 15, 2)                 \
  F(Tax5, DECIMAL, 15, 2)                 \
  F(VATaxPercent, REAL)                   \
  F(VATaxAmount, DECIMAL, 15, 2)          \
  F(DiscountRate, REAL)                   \
  F(Discount, DECIMAL, 15, 2)             \
  F(RetentionRate, REAL)                  \
  F(Retention, DECIMAL, 15, 2)            \
  F(DiscountExpires, DATE)                \
  F(Description, STRING, 200)             \
  F(Freight, DECIMAL, 15, 2)              \
  F(MiscCharge, DECIMAL, 15, 2)           \
  F(DiscTerms, STRING, 20)                \
  F(Amount, DECIMAL, 15, 2)               \
  F(PercentBilled, REAL)                  \
  F(PreTaxAmount, DECIMAL, 15, 2)         \
  F(Memo, STRING, 250)                    \
  F(TaxCode, STRING, 10)                  \
  F(AutoBillPosition, LONG)               \
  F(TimeBillPosition, LONG)               \
  F(UnitPriceBilling, BYTE)               \
  F(TaxOnFreight, DECIMAL, 15, 2)         \
  F(ORHID, LONG)                          \
  F(Commissionable, BYTE)                 \
  F(CommissionableAmount, DECIMAL, 15, 2) \
  F(IncomeAccount, STRING, 12)            \
  F(CheckingAccount, STRING, 12)          \
  F(DepositRef, STRING, 15)               \
  F(ShipVia, STRING, 20)                  \
  F(FOB, BYTE)                            \
  F(ARAccount, STRING, 12)                \
  F(SalesRep, STRING, 50)
#define ARINVB_KEYS(K)                               \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")   \
  K(KEYBATCHNO, "+BatchNo,+InvoiceID", "")           \
  K(KEYCUSTOMERID, "+CustomerID,+InvoiceID", "")     \
  K(KEYJOBID, "+JobID,+InvoiceID", "")               \
  K(KEYINVOICENO, "+InvoiceNo,+InvoiceID", "nocase")
CRV_DECLARE_TABLE(ARINVB, ARIB)
CRV_DECLARE_ALIAS(ARINVB, ARIB1, ARINVBALIAS)

#define ARDETB_FIELDS(F, FA)         \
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
  F(ORDID, LONG)                     \
  F(Text, MEMO, 1000)
#define ARDETB_KEYS(K)                                    \
  K(KEYDETAILID, "+DetailID", "primary autoinc")          \
  K(KEYINVOICEID, "+InvoiceID,+SequenceNo,+DetailID", "")
CRV_DECLARE_TABLE(ARDETB, ARDB)

#define ARBATCH_FIELDS(F, FA)      \
  F(BatchID, USHORT)               \
  F(Description, STRING, 25)       \
  F(UserID, STRING, 10)            \
  F(Secure, BYTE)                  \
  F(InUseBy, STRING, 3)            \
  F(DefaultInvoiceType, STRING, 1) \
  F(ARAccount, STRING, 12)         \
  F(ReInsert, BYTE)                \
  F(RelieveInventory, BYTE)        \
  F(WarnPrepaid, BYTE)             \
  F(Repeating, BYTE)               \
  F(FrequencyType, BYTE)           \
  F(Frequency, DECIMAL, 3, 0)      \
  F(Frequency2, USHORT)            \
  F(DateLastPosting, DATE)         \
  F(Proofed, BYTE)                 \
  F(SortID, ULONG)
#define ARBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary") \
  K(KEYSORTID, "+SortID", "unique")
CRV_DECLARE_TABLE(ARBATCH, ARB)

#define ARINVC_FIELDS(F, FA)          \
  F(CommissionID, LONG)               \
  F(InvoiceID, LONG)                  \
  F(EmployeeID, LONG)                 \
  F(InvoicePosted, BYTE)              \
  F(Commissionable, DECIMAL, 15, 2)   \
  F(CommissionPercent, DECIMAL, 7, 4) \
  F(CommissionAmount, DECIMAL, 15, 2) \
  F(JobID, STRING, 10)
#define ARINVC_KEYS(K)                                   \
  K(KEYCOMMISSIONID, "+CommissionID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+CommissionID", "")
CRV_DECLARE_TABLE(ARINVC, ARIC)

#define ARBATCHR_FIELDS(F, FA)  \
  F(BatchID, USHORT)            \
  F(Description, STRING, 25)    \
  F(UserID, STRING, 10)         \
  F(Secure, BYTE)               \
  F(InUseBy, STRING, 20)        \
  F(DefaultAccount, STRING, 10) \
  F(ReInsert, BYTE)             \
  F(DateLastPosting, DATE)
#define ARBATCHR_KEYS(K)               \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(ARBATCHR, ARBR)

#define ARRCPTB_FIELDS(F, FA)      \
  F(ReceiptNumber, LONG)           \
  F(BatchID, USHORT)               \
  F(CustomerID, LONG)              \
  F(MiscReceipt, BYTE)             \
  F(MiscSource, STRING, 35)        \
  F(JobID, STRING, 10)             \
  F(ReceiptDate, DATE)             \
  F(Amount, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2) \
  F(RetentionPaid, DECIMAL, 15, 2) \
  F(CreditAccount, STRING, 12)     \
  F(CheckNumber, STRING, 15)       \
  F(DepositRef, STRING, 15)        \
  F(ProgressBillingReceipt, BYTE)  \
  F(GLAccount, STRING, 12)         \
  F(ARAccount, STRING, 12)         \
  F(Description, STRING, 50)       \
  F(CostCode, STRING, 14)          \
  F(RefundAmount, DECIMAL, 15, 2)  \
  F(RefundBatchID, LONG)
#define ARRCPTB_KEYS(K)                                    \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber", "primary autoinc") \
  K(KEYBATCHID, "+BatchID,+ReceiptNumber", "")             \
  K(KEYCUSTOMERID, "+CustomerID,+ReceiptNumber", "")
CRV_DECLARE_TABLE(ARRCPTB, ARRB)

#define ARRCPT_FIELDS(F, FA)       \
  F(ReceiptNumber, LONG)           \
  F(CustomerID, LONG)              \
  F(MiscSource, STRING, 35)        \
  F(MiscReceipt, BYTE)             \
  F(JobID, STRING, 10)             \
  F(ReceiptDate, DATE)             \
  F(Amount, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2) \
  F(RetentionPaid, DECIMAL, 15, 2) \
  F(CreditAccount, STRING, 12)     \
  F(CheckNumber, STRING, 15)       \
  F(DepositRef, STRING, 15)        \
  F(ProgressBillingReceipt, BYTE)  \
  F(Posted, BYTE)                  \
  F(FPPosted, SHORT)               \
  F(FPPostedLabel, STRING, 5)      \
  F(StatementPrinted, BYTE)        \
  F(GLAccount, STRING, 12)         \
  F(ARAccount, STRING, 12)         \
  F(Description, STRING, 50)       \
  F(CostCode, STRING, 14)          \
  F(RefundAmount, DECIMAL, 15, 2)  \
  F(RefundBatch, LONG)             \
  F(VoidID, LONG)
#define ARRCPT_KEYS(K)                                              \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber", "primary autoinc")          \
  K(KEYCUSTOMERID, "+CustomerID,+ReceiptNumber", "")                \
  K(KEYCUSTOMERDATE, "+CustomerID,+ReceiptDate,+ReceiptNumber", "") \
  K(KEYJOBID, "+JobID,+ReceiptNumber", "")                          \
  K(KEYFPPOSTED, "+FPPosted,+ReceiptNumber", "")
CRV_DECLARE_TABLE(ARRCPT, ARR)

#define ARINVREB_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(ReceiptNumber, LONG)       \
  F(InvoiceID, LONG)           \
  F(CustomerID, LONG)          \
  F(Amount, DECIMAL, 15, 2)    \
  F(Discount, DECIMAL, 15, 2)  \
  F(Retention, DECIMAL, 15, 2) \
  F(JobID, STRING, 10)
#define ARINVREB_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYINVOICERECEIPT, "+InvoiceID,+ReceiptNumber", "") \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+InvoiceID", "")
CRV_DECLARE_TABLE(ARINVREB, ARIRB)

#define ARINVREC_FIELDS(F, FA)             \
  F(RecordID, LONG)                        \
  F(ReceiptNumber, LONG)                   \
  F(InvoiceID, LONG)                       \
  F(CustomerID, LONG)                      \
  F(AmountReceived, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2)         \
  F(RetentionReceived, DECIMAL, 15, 2)     \
  F(OrigAmountReceived, DECIMAL, 15, 2)    \
  F(OrigDiscountTaken, DECIMAL, 15, 2)     \
  F(OrigRetentionReceived, DECIMAL, 15, 2) \
  F(InvPurged, BYTE)                       \
  F(RecPurged, BYTE)                       \
  F(FiscalPeriod, SHORT)                   \
  F(JobID, STRING, 10)
#define ARINVREC_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")       \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+InvoiceID", "") \
  K(KEYINVOICEID, "+InvoiceID,+ReceiptNumber", "")
CRV_DECLARE_TABLE(ARINVREC, ARIR)

#define ARRETREC_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(InvoiceID, LONG)           \
  F(Amount, DECIMAL, 15, 2)    \
  F(AppliedInvoiceID, LONG)
#define ARRETREC_KEYS(K)                                              \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                      \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")                         \
  K(KEYINVOICERECONCILED, "+AppliedInvoiceID,+InvoiceID,+Amount", "")
CRV_DECLARE_TABLE(ARRETREC, ARRR)

#define ARRETRECB_FIELDS(F, FA) \
  F(RecordID, LONG)             \
  F(InvoiceID, LONG)            \
  F(Amount, DECIMAL, 15, 2)     \
  F(AppliedInvoiceID, LONG)
#define ARRETRECB_KEYS(K)                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")
CRV_DECLARE_TABLE(ARRETRECB, ARRRB)

#define ARSHIPTO_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(CustomerID, LONG)          \
  F(VendorID, LONG)            \
  F(Name, STRING, 40)          \
  F(Address1, STRING, 40)      \
  F(Address2, STRING, 40)      \
  F(City, STRING, 25)          \
  F(State, STRING, 2)          \
  F(Zip, STRING, 10)           \
  F(Contact, STRING, 20)       \
  F(Phone, STRING, 20)         \
  F(Extension, STRING, 6)      \
  F(TaxCode, STRING, 10)
#define ARSHIPTO_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")  \
  K(KEYVENDORID, "+VendorID,+RecordID", "")
CRV_DECLARE_TABLE(ARSHIPTO, ARS)

#define ARTCODE_FIELDS(F, FA) \
  F(TaxCode, STRING, 10)      \
  F(Description, STRING, 30)  \
  F(StateID, STRING, 2)       \
  F(Local1, STRING, 8)        \
  F(Local2, STRING, 8)        \
  F(Local3, STRING, 8)        \
  F(Local4, STRING, 8)        \
  F(TaxRate, REAL)            \
  F(VATax, BYTE)
#define ARTCODE_KEYS(K)                       \
  K(KEYTAXCODE, "+TaxCode", "primary nocase")
CRV_DECLARE_TABLE(ARTCODE, ART)

#define ARTITEM_FIELDS(F, FA) \
  F(LocalID, STRING, 8)       \
  F(Description, STRING, 30)  \
  F(Rate, REAL)
#define ARTITEM_KEYS(K)                       \
  K(KEYLOCALID, "+LocalID", "primary nocase")
CRV_DECLARE_TABLE(ARTITEM, ARTI)

#define ARZIPTAX_FIELDS(F, FA) \
  F(ZipCode, STRING, 10)       \
  F(TaxCode, STRING, 10)
#define ARZIPTAX_KEYS(K)               \
  K(KEYZIPCODE, "+ZipCode", "primary")
CRV_DECLARE_TABLE(ARZIPTAX, ARZ)

#define ARLIMITS_FIELDS(F, FA)       \
  F(LimitID, LONG)                   \
  F(UserID, STRING, 10)              \
  F(Report, STRING, 30)              \
  F(ReportTitle, STRING, 40)         \
  F(ModifyDate, DATE)                \
  F(SelectedCustomers, BYTE)         \
  F(CustomerFrom, LONG)              \
  F(CustomerTo, LONG)                \
  F(CustomerType, STRING, 1)         \
  F(CustomerList, STRING, 100)       \
  F(InvoiceType, STRING, 1)          \
  F(SelectedJobs, BYTE)              \
  F(JobFrom, STRING, 10)             \
  F(JobTo, STRING, 10)               \
  F(NonJob, BYTE)                    \
  F(PayStatusOpen, BYTE)             \
  F(PayStatusReady, BYTE)            \
  F(PayStatusPaid, BYTE)             \
  F(PayStatusAsOf, BYTE)             \
  F(DateLimitType, STRING, 1)        \
  F(SelectedDates, BYTE)             \
  F(DateFrom, DATE)                  \
  F(DateTo, DATE)                    \
  F(SelectedFP, BYTE)                \
  F(FPFrom, DECIMAL, 5, 0)           \
  F(FPTo, DECIMAL, 5, 0)             \
  F(ReportFormat, STRING, 1)         \
  F(ReportType, STRING, 1)           \
  F(IncludeReconciledItems, BYTE)    \
  F(SeparateByJob, BYTE)             \
  F(CustomersWithNoInvoices, BYTE)   \
  F(RetentionInAging, BYTE)          \
  F(RetentionInApprovedAmount, BYTE) \
  F(SelectedInvoices, BYTE)          \
  F(SelectedRef, BYTE)               \
  F(RefFrom, DECIMAL, 15, 2)         \
  F(RefTo, DECIMAL, 15, 2)           \
  F(PrintOrder, STRING, 1)           \
  F(PayStatusUnposted, BYTE)         \
  F(TradeInvoices, BYTE)             \
  F(TMBillings, BYTE)                \
  F(ProgressBillings, BYTE)          \
  F(InvoiceReceipts, BYTE)           \
  F(TMReceipts, BYTE)                \
  F(ProgressBillingReceipts, BYTE)   \
  F(ChangeOrders, BYTE)              \
  F(StatementProcess, STRING, 1)     \
  F(SortDetailByJob, BYTE)           \
  F(LabelFormat, STRING, 10)         \
  F(NameFrom, STRING, 50)            \
  F(NameTo, STRING, 50)              \
  F(HistoricalAging, BYTE)           \
  F(HistoricalFP, USHORT)            \
  F(HistoricalDate, DATE)            \
  F(Locked, BYTE)                    \
  F(ColorBars, BYTE)                 \
  F(BarColor, LONG)                  \
  F(Orientation, STRING, 1)
#define ARLIMITS_KEYS(K)                                  \
  K(KEYLIMITID, "+LimitID", "primary autoinc")            \
  K(KEYREPORT, "+Report,+ReportTitle,+LimitID", "nocase")
CRV_DECLARE_TABLE(ARLIMITS, ARL)

#define MEMLIMIT_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(UserID, STRING, 10)        \
  F(LimitID, LONG)             \
  F(LimitFile, STRING, 12)     \
  F(ReportName, STRING, 30)    \
  F(ReportTitle, STRING, 40)
#define MEMLIMIT_KEYS(K)                                     \
  K(KEYRECORDID, "+RecordID", "primary autoinc")             \
  K(KEYUSERID, "+UserID,+ReportName,+ReportTitle", "nocase") \
  K(KEYLIMITID, "+LimitFile,+LimitID", "")
CRV_DECLARE_TABLE(MEMLIMIT, ML)

#define LIMLIST_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(Owner, STRING, 10)        \
  F(LimitID, LONG)            \
  F(FieldName, STRING, 20)    \
  F(NumericValue, LONG)       \
  F(StringValue, STRING, 30)
#define LIMLIST_KEYS(K)                                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                \
  K(KEYLIMIT, "+Owner,+LimitID,+FieldName,+RecordID", "")       \
  K(KEYNUMERIC, "+Owner,+LimitID,+FieldName,+NumericValue", "") \
  K(KEYSTRING, "+Owner,+LimitID,+FieldName,+StringValue", "")
CRV_DECLARE_TABLE(LIMLIST, LL)

// Per-user work file: every row carries the printing user, so one user's rows are
// built, read and cleared alone.
#define ARINVPRT_FIELDS(F, FA)              \
  F(RecordID, LONG)                         \
  F(UserID, STRING, 3)                      \
  F(InvoiceID, LONG)                        \
  F(BatchNo, STRING, 10)                    \
  F(Posted, BYTE)                           \
  F(PrePaid, BYTE)                          \
  F(FPPosted, STRING, 3)                    \
  F(FPPostedLabel, STRING, 5)               \
  F(CustomerID, LONG)                       \
  F(ShipToName, STRING, 30)                 \
  F(ShipToAddress1, STRING, 30)             \
  F(ShipToAddress2, STRING, 30)             \
  F(ShipToCity, STRING, 20)                 \
  F(ShipToState, STRING, 2)                 \
  F(ShipToZip, STRING, 10)                  \
  F(WorkOrder, STRING, 15)                  \
  F(PurchaseOrderID, STRING, 15)            \
  F(Terms, STRING, 20)                      \
  F(EnterDate, DATE)                        \
  F(Type, BYTE)                             \
  F(AIADraw, BYTE)                          \
  F(InvoiceNo, STRING, 15)                  \
  F(InvoiceDate, DATE)                      \
  F(PayStatusFlag, STRING, 1)               \
  F(DuePaidHist, STRING, 10)                \
  F(DiscountFlag, BYTE)                     \
  F(PartialPayment, BYTE)                   \
  F(DueDate, DATE)                          \
  F(DueDays, SHORT)                         \
  F(DiscountDays, SHORT)                    \
  F(PendingPayments, DECIMAL, 15, 2)        \
  F(PendingDiscounts, DECIMAL, 15, 2)       \
  F(PendingRetention, DECIMAL, 15, 2)       \
  F(AmountReconciled, DECIMAL, 15, 2)       \
  F(DiscountReconciled, DECIMAL, 15, 2)     \
  F(RetentionReconciled, DECIMAL, 15, 2)    \
  F(PaidDate, DATE)                         \
  F(JobID, STRING, 10)                      \
  F(CostCode, STRING, 10)                   \
  F(GLAccount, STRING, 12)                  \
  F(FPPaid, STRING, 3)                      \
  F(FPPaidLabel, STRING, 5)                 \
  F(CheckNo, STRING, 10)                    \
  F(TaxRate1, REAL)                         \
  F(Tax1, DECIMAL, 15, 2)                   \
  F(TaxRate2, REAL)                         \
  F(Tax2, DECIMAL, 15, 2)                   \
  F(TaxRate3, REAL)                         \
  F(Tax3, DECIMAL, 15, 2)                   \
  F(Tax4, DECIMAL, 15, 2)                   \
  F(Tax5, DECIMAL, 15, 2)                   \
  F(VATaxPercent, REAL)                     \
  F(VATaxAmount, DECIMAL, 15, 2)            \
  F(DiscountRate, REAL)                     \
  F(Discount, DECIMAL, 15, 2)               \
  F(RetentionRate, REAL)                    \
  F(Retention, DECIMAL, 15, 2)              \
  F(DiscountExpires, DATE)                  \
  F(Description, STRING, 200)               \
  F(Freight, DECIMAL, 15, 2)                \
  F(MiscCharge, DECIMAL, 15, 2)             \
  F(DiscTerms, STRING, 20)                  \
  F(Amount, DECIMAL, 15, 2)                 \
  F(PercentBilled, REAL)                    \
  F(PreTaxAmount, DECIMAL, 15, 2)           \
  F(Memo, STRING, 350)                      \
  F(AddressLine1, STRING, 50)               \
  F(AddressLine2, STRING, 50)               \
  F(AddressLine3, STRING, 50)               \
  F(AddressLine4, STRING, 50)               \
  F(AddressLine5, STRING, 50)               \
  F(AddressLine6, STRING, 50)               \
  F(ShipTo1, STRING, 50)                    \
  F(ShipTo2, STRING, 50)                    \
  F(ShipTo3, STRING, 50)                    \
  F(ShipTo4, STRING, 50)                    \
  F(ShipTo5, STRING, 50)                    \
  F(ShipTo6, STRING, 53)                    \
  F(JobIDAndName, STRING, 60)               \
  F(PriorBillings, DECIMAL, 15, 2)          \
  F(PriorRetention, DECIMAL, 15, 2)         \
  F(PriorBillingsPercent, DECIMAL, 5, 2)    \
  F(PriorRetentionPercent, DECIMAL, 5, 2)   \
  F(CurrentPercentComplete, DECIMAL, 5, 2)  \
  F(CurrentTotalBilling, DECIMAL, 15, 2)    \
  F(GrossAmountThisInvoice, DECIMAL, 15, 2) \
  F(NetBillingAmount, DECIMAL, 15, 2)       \
  F(ShipVia, STRING, 20)                    \
  F(FOB, STRING, 1)                         \
  F(TaxCode, STRING, 10)                    \
  F(CopyLabel, STRING, 20)                  \
  F(SalesRep, STRING, 50)
#define ARINVPRT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYUSER, "+UserID,+RecordID", "")
CRV_DECLARE_TABLE(ARINVPRT, ARIP)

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
#define ARDETPRT_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")    \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")       \
  K(KEYUSERINV, "+UserID,+InvoiceID,+RecordID", "")
CRV_DECLARE_TABLE(ARDETPRT, ARDP)

// Per-user statement work file.
#define ARSPCUST_FIELDS(F, FA)         \
  F(RecordID, LONG)                    \
  F(CustomerID, LONG)                  \
  F(OneTimeCustomer, BYTE)             \
  F(CustomerName, STRING, 50)          \
  F(Address, STRING, 50)               \
  F(Address2, STRING, 50)              \
  F(City, STRING, 30)                  \
  F(State, STRING, 2)                  \
  F(Zip, STRING, 10)                   \
  F(Phone, STRING, 20)                 \
  F(Fax, STRING, 20)                   \
  F(Email, STRING, 60)                 \
  F(WebSite, STRING, 40)               \
  F(Contact, STRING, 40)               \
  F(Type, STRING, 1)                   \
  F(Active, BYTE)                      \
  F(CurrentBalance, DECIMAL, 15, 2)    \
  F(AmountLastPayment, DECIMAL, 15, 2) \
  F(DateLastPayment, DATE)             \
  F(DueTerms, STRING, 15)              \
  F(DueType, STRING, 1)                \
  F(DueDays, DECIMAL, 3, 0)            \
  F(DiscountTerms, STRING, 15)         \
  F(DiscountType, STRING, 1)           \
  F(DiscountDays, DECIMAL, 3, 0)       \
  F(DiscountRate, DECIMAL, 5, 2)       \
  F(FinanceCharge, DECIMAL, 5, 2)      \
  F(CreditLimit, DECIMAL, 15, 2)       \
  F(QualifierField, STRING, 10)        \
  F(PriceLevel, DECIMAL, 1, 0)         \
  F(Comment1, STRING, 30)              \
  F(Comment2, STRING, 30)              \
  F(Aging0, DECIMAL, 15, 2)            \
  F(Aging1, DECIMAL, 15, 2)            \
  F(Aging2, DECIMAL, 15, 2)            \
  F(Aging3, DECIMAL, 15, 2)            \
  F(Aging4, DECIMAL, 15, 2)            \
  F(Aging5, DECIMAL, 15, 2)            \
  F(UD1, STRING, 20)                   \
  F(UD2, STRING, 20)                   \
  F(UD3, STRING, 20)                   \
  F(UD4, STRING, 20)                   \
  F(UD5, STRING, 20)                   \
  F(UD6, STRING, 20)                   \
  F(UD7, STRING, 20)                   \
  F(UD8, STRING, 20)                   \
  F(UD9, STRING, 20)                   \
  F(UD10, STRING, 20)                  \
  F(ShipToName, STRING, 40)            \
  F(ShipToAddress1, STRING, 40)        \
  F(ShipToAddress2, STRING, 40)        \
  F(ShipToCity, STRING, 25)            \
  F(ShipToState, STRING, 2)            \
  F(ShipToZip, STRING, 10)             \
  F(TaxCode, STRING, 10)               \
  F(UserID, STRING, 3)                 \
  F(AddressLine1, STRING, 50)          \
  F(AddressLine2, STRING, 50)          \
  F(AddressLine3, STRING, 50)          \
  F(InvoiceTotal, DECIMAL, 15, 2)      \
  F(ReceiptTotal, DECIMAL, 15, 2)      \
  F(GrandTotal, DECIMAL, 15, 2)        \
  F(Aging1Desc, STRING, 20)            \
  F(Aging2Desc, STRING, 20)            \
  F(Aging3Desc, STRING, 20)            \
  F(Aging4Desc, STRING, 20)            \
  F(Retention, DECIMAL, 15, 2)
#define ARSPCUST_KEYS(K)                                  \
  K(KEYRECORDID, "+RecordID", "primary autoinc")          \
  K(KEYUSERCUSTOMER, "+UserID,+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(ARSPCUST, ARSC)

// Per-user statement work file, lines of ARSPCUST.
#define ARSPINV_FIELDS(F, FA)        \
  F(RecordID, LONG)                  \
  F(UserID, STRING, 3)               \
  F(DetailType, STRING, 2)           \
  F(InvoiceID, LONG)                 \
  F(BatchNo, STRING, 10)             \
  F(FPPosted, STRING, 3)             \
  F(FPPostedLabel, STRING, 5)        \
  F(CustomerID, LONG)                \
  F(WorkOrder, STRING, 8)            \
  F(PurchaseOrderID, STRING, 15)     \
  F(Terms, STRING, 20)               \
  F(EnterDate, DATE)                 \
  F(Type, BYTE)                      \
  F(AIADraw, BYTE)                   \
  F(InvoiceNo, STRING, 10)           \
  F(InvoiceDate, DATE)               \
  F(PayStatusFlag, STRING, 1)        \
  F(DuePaidHist, STRING, 10)         \
  F(DiscountFlag, BYTE)              \
  F(PartialPayment, BYTE)            \
  F(DueDate, DATE)                   \
  F(DueDays, SHORT)                  \
  F(DiscountDays, SHORT)             \
  F(JobID, STRING, 10)               \
  F(CostCode, STRING, 10)            \
  F(GLAccount, STRING, 12)           \
  F(FPPaid, STRING, 3)               \
  F(FPPaidLabel, STRING, 5)          \
  F(Discount, DECIMAL, 15, 2)        \
  F(Retention, DECIMAL, 15, 2)       \
  F(DiscountExpires, DATE)           \
  F(Description, STRING, 30)         \
  F(Freight, DECIMAL, 15, 2)         \
  F(MiscCharge, DECIMAL, 15, 2)      \
  F(DiscTerms, STRING, 20)           \
  F(Amount, DECIMAL, 15, 2)          \
  F(PercentBilled, REAL)             \
  F(PreTaxAmount, DECIMAL, 15, 2)    \
  F(Memo, STRING, 100)               \
  F(TaxCode, STRING, 10)             \
  F(AutoBillPosition, LONG)          \
  F(TaxOnFreight, DECIMAL, 15, 2)    \
  F(UnitPriceBilling, BYTE)          \
  F(DaysPastDue, USHORT)             \
  F(AmountBilled, DECIMAL, 15, 2)    \
  F(Retained, DECIMAL, 15, 2)        \
  F(Paid, DECIMAL, 15, 2)            \
  F(Balance, DECIMAL, 15, 2)         \
  F(ReceiptNumber, LONG)             \
  F(ReceiptDate, DATE)               \
  F(ReceiptAmount, DECIMAL, 15, 2)   \
  F(DiscountTaken, DECIMAL, 15, 2)   \
  F(RetentionPaid, DECIMAL, 15, 2)   \
  F(CheckNumber, STRING, 15)         \
  F(DepositRef, STRING, 15)          \
  F(DiscountAllowed, DECIMAL, 15, 2) \
  F(Allocated, DECIMAL, 15, 2)
#define ARSPINV_KEYS(K)                                 \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYCUSTOMERID, "+UserID,+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(ARSPINV, ARSI)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define ARINVCP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define ARINVCP_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(ARINVCP, ARICP)

// Registers every table of this family with the dictionary (see tables.h).
void registerArTables();

}  // namespace crv
