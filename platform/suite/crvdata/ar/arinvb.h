/*
 * Lays out an invoice row without the posted flag, payment status, pending amounts and receipt
 * columns that ARINV has. The rest matches ARINV in type and size, so a row's values fit there
 * without loss. The table also gets a second name through the alias at the end.
 */
#pragma once
// The ARInvB table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The columns do not stand in ARINV's order: VATaxPercent follows Tax5 here but ARAccount there. A
// copy between the two must therefore go by name, not by position, and one name differs in case,
// Prepaid here and PrePaid in ARINV. A column added here needs a twin in ARINV if its value is to
// be carried over.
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
// KEYBATCHNO gathers the invoices of one batch, an order ARINV has no key for. BatchNo is text, so
// it sorts by character: an unpadded "10" comes before "9". ARBATCH holds its BatchID as a number,
// so matching the two takes a conversion.
#define ARINVB_KEYS(K)                               \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")   \
  K(KEYBATCHNO, "+BatchNo,+InvoiceID", "")           \
  K(KEYCUSTOMERID, "+CustomerID,+InvoiceID", "")     \
  K(KEYJOBID, "+JobID,+InvoiceID", "")               \
  K(KEYINVOICENO, "+InvoiceNo,+InvoiceID", "nocase")
// ARINVBALIAS shares the lists above, so a change to them reaches both names.
CRV_DECLARE_TABLE(ARINVB, ARIB)
CRV_DECLARE_ALIAS(ARINVB, ARIB1, ARINVBALIAS)

}  // namespace crv
