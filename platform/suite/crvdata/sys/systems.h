/*
 * Lays out the company settings as one wide record: name and address, the forms to print, running
 * numbers, default accounts, terms, tax rates and switches. The lists of fields and keys feed the
 * declaration at the end, which gives code the record type SYSTEMS_Rec and the buffer SYS. Code
 * uses a field as a member of that buffer, or finds it by text such as "SYS:NextARInvoice", so
 * renaming a field also breaks the texts that name it, and the compiler does not see those.
 */
#pragma once
// The Systems table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Sizes are limits, since text is cut to its width and decimals round to their places. An account
// keeps 12 characters; DefaultDiscountRate, DECIMAL 5, 2, reaches 999.99 and DefaultDueDays,
// DECIMAL 3, 0, reaches 999. The next invoice, order, quote and purchase order numbers are ULONG,
// up to 4294967295, while DrawBatchID and TMBillingBatchID are USHORT and end at 65535. Those four
// numbers have an AutoNumber switch beside them; NextCashSale and NextJobNumber have none. An
// account field must stay as wide as the account numbers put into it, or a longer number is cut
// and names another account.
#define SYSTEMS_FIELDS(F, FA)                 \
  F(RecordID, LONG)                           \
  F(CompanyName, STRING, 40)                  \
  F(Address1, STRING, 40)                     \
  F(Address2, STRING, 40)                     \
  F(City, STRING, 20)                         \
  F(State, STRING, 2)                         \
  F(Zip, STRING, 10)                          \
  F(Address3, STRING, 30)                     \
  F(Address4, STRING, 30)                     \
  F(Phone, STRING, 20)                        \
  F(Fax, STRING, 20)                          \
  F(HeadingLine, STRING, 30)                  \
  F(InvoiceFlags, BYTE)                       \
  F(InvoiceFormat, STRING, 10)                \
  F(InvoiceCopies, BYTE)                      \
  F(CopyLabel1, STRING, 20)                   \
  F(CopyLabel2, STRING, 20)                   \
  F(CopyLabel3, STRING, 20)                   \
  F(UniversalLogo, BYTE)                      \
  F(CurrencyPicture, BYTE)                    \
  F(ZazaDivovInvoice, STRING, 250)            \
  F(ZazaDivovBilling, STRING, 250)            \
  F(InvoiceEmailSubject, STRING, 60)          \
  F(InvoiceEmailBody, STRING, 200)            \
  F(StatementFormat, STRING, 10)              \
  F(StatementEmailSubject, STRING, 60)        \
  F(StatementEmailBody, STRING, 200)          \
  F(SalesOrderFormat, STRING, 10)             \
  F(SalesOrderForm, STRING, 250)              \
  F(QuoteFormat, STRING, 10)                  \
  F(QuoteForm, STRING, 250)                   \
  F(SalesOrderName, STRING, 20)               \
  F(NextARInvoice, ULONG)                     \
  F(AutoNumberARInvoices, BYTE)               \
  F(CheckDuplicateInvoiceNo, BYTE)            \
  F(NextCashSale, ULONG)                      \
  F(NextOrderNumber, ULONG)                   \
  F(AutoNumberOrders, BYTE)                   \
  F(NextQuoteNumber, ULONG)                   \
  F(AutoNumberQuotes, BYTE)                   \
  F(NextPONumber, ULONG)                      \
  F(AutoNumberPOs, BYTE)                      \
  F(NextJobNumber, ULONG)                     \
  F(NextJobID, STRING, 10)                    \
  F(JobNumberStep, LONG)                      \
  F(DefaultARAccount, STRING, 12)             \
  F(DefaultCashAccount, STRING, 12)           \
  F(DefaultIncomeAccount, STRING, 12)         \
  F(DefaultInvoiceMemo, STRING, 250)          \
  F(MiscIncomeAccount, STRING, 12)            \
  F(FinanceChargeAccount, STRING, 12)         \
  F(ARAccount, STRING, 12)                    \
  F(CashAccount, STRING, 12)                  \
  F(BankAccount, STRING, 12)                  \
  F(RefundsPayable, STRING, 12)               \
  F(RetainedEarnings, STRING, 12)             \
  F(CurrentEarnings, STRING, 12)              \
  F(MissingAccounts, STRING, 12)              \
  F(Segment1Digits, BYTE)                     \
  F(Segment2Digits, BYTE)                     \
  F(Segment3Digits, BYTE)                     \
  F(DepartmentSegment, BYTE)                  \
  F(JobNumberDigits, BYTE)                    \
  F(CostCodeDigits, BYTE)                     \
  F(EstimatedCompletionMethod, DECIMAL, 1, 0) \
  F(PercentCompleteMethod, BYTE)              \
  F(AttachmentFolder, STRING, 250)            \
  F(CreditCardSystem, BYTE)                   \
  F(MERCHANTNO, STRING, 20)                   \
  F(ShowIncomeAcctOnJobLines, BYTE)           \
  F(BillCostCodes, BYTE)                      \
  F(ManualCostOfGoodsSold, BYTE)              \
  F(AutoDistribute, BYTE)                     \
  F(DrawBillingType, BYTE)                    \
  F(DrawBatchID, USHORT)                      \
  F(TMBillingBatchID, USHORT)                 \
  F(CustomerChangeNotes, BYTE)                \
  F(SalesTaxRate, REAL)                       \
  F(DefaultDueTerms, STRING, 20)              \
  F(DefaultDueType, STRING, 1)                \
  F(DefaultDueDays, DECIMAL, 3, 0)            \
  F(DefaultDiscountTerms, STRING, 20)         \
  F(DefaultDiscountType, STRING, 1)           \
  F(DefaultDiscountDays, DECIMAL, 3, 0)       \
  F(DefaultDiscountRate, DECIMAL, 5, 2)       \
  F(DefaultFinanceCharge, DECIMAL, 5, 2)      \
  F(AskForMissingJob, BYTE)                   \
  F(VATaxPercent, REAL)                       \
  F(DefaultTaxable, BYTE)                     \
  F(CostingMethod, STRING, 1)                 \
  F(ReceiptNoteID, LONG)                      \
  F(AgingDays1, SHORT)                        \
  F(AgingDays2, SHORT)                        \
  F(AgingDays3, SHORT)                        \
  F(AgingDays4, SHORT)                        \
  F(AgingDays5, SHORT)                        \
  F(SalesTaxAccount, STRING, 12)              \
  F(TransitAccount, STRING, 12)               \
  F(CashVaultAccount, STRING, 12)             \
  F(BankDepositAccount, STRING, 12)           \
  F(StatementOptions, BYTE)                   \
  F(StatementDesignerFile, STRING, 250)       \
  F(PickTicketFormat, STRING, 10)             \
  F(PickTicketForm, STRING, 250)              \
  F(PackSlipFormat, STRING, 10)               \
  F(PackSlipForm, STRING, 250)                \
  F(PhoneOnForms, BYTE)                       \
  F(DefaultAPAccount1, STRING, 12)            \
  F(DefaultAPAccount2, STRING, 12)            \
  F(APAccount, STRING, 12)                    \
  F(SubcontractsPayable, STRING, 12)          \
  F(RetentionPayable, STRING, 12)             \
  F(RetentionReceivable, STRING, 12)          \
  F(LaborCostsOnOpenJobs, STRING, 12)         \
  F(MaterialCostsOnOpenJobs, STRING, 12)      \
  F(SubcontractCostsOnOpenJobs, STRING, 12)   \
  F(EquipmentCostsOnOpenJobs, STRING, 12)     \
  F(GeneralCostsOnOpenJobs, STRING, 12)       \
  F(BurdenCostsOnOpenJobs, STRING, 12)        \
  F(JobIncomeOnOpenJobs, STRING, 12)          \
  F(CertifiedJobDefault, BYTE)                \
  F(DrawerCashAccount, STRING, 12)           \
  F(PayStatusRule, BYTE)
// RecordID is the only key, and autoinc numbers a new row by it. No key holds the company's name,
// so the table offers no order or quick search by name, and nothing here stops two rows from
// carrying the same one.
#define SYSTEMS_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
// Has to come after both lists, which it picks up by the table's name: SYSTEMS must match the
// start of SYSTEMS_FIELDS and SYSTEMS_KEYS. The prefix SYS must differ from the prefix of every
// other table, whatever the case of its letters.
CRV_DECLARE_TABLE(SYSTEMS, SYS)

}  // namespace crv
