/*
 * Lays out saved report selections, one row for a set of choices, with customers' stored cards
 * kept in the same table. Several selections pair a Selected flag with a From and To range, as
 * SelectedJobs does with JobFrom and JobTo, so the flag and its range should be changed together.
 * Because of the card rows, code that lists or clears selections has to look at Report first.
 */
#pragma once
// The ARLimits table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// CardType … CardProfile: a customer's stored card of the card program (report type
// "CustomerCreditCard", the customer in CustomerFrom); the card number text is what the card
// program keeps of the number, shown masked.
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
  F(Orientation, STRING, 1)          \
  F(CardType, STRING, 10)            \
  F(CardNumberText, STRING, 50)      \
  F(CardExpires, STRING, 10)         \
  F(CardProfile, LONG) \
  F(Text1, STRING, 50) \
  F(Text2, STRING, 50) \
  F(Text, MEMO, 1000)
// KEYREPORT leaves out UserID, so reading one report's rows brings those of different users, and
// the caller has to check the user itself. Report and title may repeat, with LimitID setting the
// order. The text "CustomerCreditCard" has 18 characters, which fits Report but not the
// one-character ReportType. CustomerFrom is not in the key either, so a card lookup narrows by
// Report and then compares the customer row by row.
#define ARLIMITS_KEYS(K)                                  \
  K(KEYLIMITID, "+LimitID", "primary autoinc")            \
  K(KEYREPORT, "+Report,+ReportTitle,+LimitID", "nocase")
CRV_DECLARE_TABLE(ARLIMITS, ARL)

}  // namespace crv
