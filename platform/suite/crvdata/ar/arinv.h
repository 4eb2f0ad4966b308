/*
 * Lays out the invoice row with its posting, payment-status and receipt columns, and gives the
 * table a second name. InvoiceID is the identity that the lines in ARDETAIL and the receipt links
 * in ARINVREC refer to; InvoiceNo is only text and its key is not unique, so two invoices may show
 * the same number. The secondary keys include InvoiceID, which gives rows with equal leading
 * columns a fixed order. The ARINVB table names the same id sequence, so changing that name for
 * one table alone would split their numbering.
 */
#pragma once
// The ARInv table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The row has one CurrentReceipt and one set of ThisReceipt amounts, so it has room for a single
// receipt at a time; the amounts of several receipts are kept as ARINVREC rows. Pending and
// Reconciled amounts are separate columns for payment, discount and retention, so a change to one
// must leave the other two alone. FPPosted is a SHORT while FPPaid is three characters of text, so
// the two can't be compared without converting one. Rates are REAL but the amounts beside them
// have two decimals, so a computed tax or discount has to be brought to cents before it is stored.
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
// KEYINVOICEPERIOD covers what the as-of analysis reads of the invoice a receipt's link
// names (its posting period), from the index alone. KEYCUSTOMEROPEN finds a customer's
// invoices not marked paid without passing over its paid history.
#define ARINV_KEYS(K)                                           \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")              \
  K(KEYCUSTOMERID, "+CustomerID,+InvoiceID", "")                \
  K(KEYCUSTOMERDATE, "+CustomerID,+InvoiceDate,+InvoiceID", "") \
  K(KEYJOBID, "+JobID,+InvoiceID", "")                          \
  K(KEYJOBINVOICEID, "+JobID,+InvoiceID", "")                   \
  K(KEYINVOICENO, "+InvoiceNo,+InvoiceID", "nocase")            \
  K(KEYPAYSTATUSFLAG, "+PayStatusFlag,+InvoiceID", "")          \
  K(KEYFPPOSTED, "+FPPosted,+InvoiceID", "")                    \
  K(KEYTAXCODE, "+TaxCode,+InvoiceID", "nocase")                \
  K(KEYINVOICEPERIOD, "+InvoiceID,+FPPosted", "")               \
  K(KEYCUSTOMEROPEN, "+CustomerID,+PayStatusFlag,+InvoiceID", "")
// Pick the key by the order wanted: if customer 7 has invoice 12 and also invoice 15 dated a day
// earlier, KEYCUSTOMERID reads 12 then 15, while KEYCUSTOMERDATE reads 15 then 12. The alias has
// no lists of its own, so its columns and keys are those of ARINV. Both lines have partners in
// arinv.cpp, and the names and prefixes ARI, ARI1 and ARINVALIAS must match there.
CRV_DECLARE_TABLE(ARINV, ARI)
CRV_DECLARE_ALIAS(ARINV, ARI1, ARINVALIAS)

}  // namespace crv
