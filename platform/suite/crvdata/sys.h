#pragma once
// The suite's own tables: company settings, users, the activity log, logged-in users, notes,
// attachments, e-mail log, drop lists and the text-line export and import files.
#include "platform/db/dictionary.h"

namespace crv {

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
  F(VATaxPercent, REAL)                       \
  F(DefaultTaxable, BYTE)                     \
  F(CostingMethod, STRING, 1)                 \
  F(ReceiptNoteID, LONG)                      \
  F(AgingDays1, SHORT)                        \
  F(AgingDays2, SHORT)                        \
  F(AgingDays3, SHORT)                        \
  F(AgingDays4, SHORT)                        \
  F(AgingDays5, SHORT)                        \
  F(SalesTaxAccount, STRING, 12)
#define SYSTEMS_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(SYSTEMS, SYS)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define SYSTEMS2_FIELDS(F, FA) \
  F(RecordID, LONG)
#define SYSTEMS2_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(SYSTEMS2, SYS2)

// The system password is kept only as a salted hash of its upper-cased text.
#define CONTROL_FIELDS(F, FA)  \
  F(RecordID, LONG)            \
  F(PasswordHash, STRING, 128)
#define CONTROL_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(CONTROL, CTL)

// Passwords are kept only as salted hashes.
#define USERFILE_FIELDS(F, FA)      \
  F(RecordID, LONG)                 \
  F(UserID, STRING, 3)              \
  F(FirstName, STRING, 20)          \
  F(LastName, STRING, 20)           \
  F(FullName, STRING, 44)           \
  F(PasswordHash, STRING, 128)      \
  F(Email, STRING, 60)              \
  F(Signature, STRING, 500)         \
  F(BackupBeforePosting, BYTE)      \
  F(CustomerAccess, BYTE)           \
  F(CustomerTabs, STRING, 10)       \
  F(VendorAccess, BYTE)             \
  F(EmployeeAccess, BYTE)           \
  F(JobAccess, BYTE)                \
  F(AttachmentAccess, BYTE)         \
  F(PrintAccess, BYTE)              \
  F(PostARInvoices, BYTE)           \
  F(PostARReceipts, BYTE)           \
  F(PrintSalesOrders, BYTE)         \
  F(CreateInvoicesFromOrders, BYTE) \
  F(FulfilOrders, BYTE)             \
  F(CreatePurchaseOrders, BYTE)
#define USERFILE_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYUSERID, "+UserID", "unique nocase")
CRV_DECLARE_TABLE(USERFILE, USR)

#define USERLOG_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(UserID, STRING, 3)        \
  F(Date, DATE)               \
  F(Time, TIME)               \
  F(Area, STRING, 40)         \
  F(Activity, STRING, 100)
#define USERLOG_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYUSERDATE, "+UserID,+Date,+Time,+RecordID", "")
CRV_DECLARE_TABLE(USERLOG, ULOG)

#define NETUSER_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(UserID, STRING, 3)        \
  F(CompanyID, STRING, 5)     \
  F(Company, STRING, 50)      \
  F(PostingText, STRING, 30)
#define NETUSER_KEYS(K)                                    \
  K(KEYRECORDID, "+RecordID", "primary autoinc")           \
  K(KEYUSERCOMPANY, "+UserID,+CompanyID", "unique nocase")
CRV_DECLARE_TABLE(NETUSER, NET)

#define USERDEF_FIELDS(F, FA) \
  F(File, STRING, 8)          \
  F(U1, STRING, 40)           \
  F(U2, STRING, 40)           \
  F(U3, STRING, 40)           \
  F(U4, STRING, 40)           \
  F(U5, STRING, 40)           \
  F(U6, STRING, 40)           \
  F(U7, STRING, 40)           \
  F(U8, STRING, 40)           \
  F(U9, STRING, 40)           \
  F(U10, STRING, 40)          \
  F(U11, STRING, 40)          \
  F(U12, STRING, 40)          \
  F(U13, STRING, 40)          \
  F(U14, STRING, 40)          \
  F(U15, STRING, 40)
#define USERDEF_KEYS(K)                 \
  K(KEYFILE, "+File", "primary nocase")
CRV_DECLARE_TABLE(USERDEF, USD)

#define NOTES_FIELDS(F, FA)  \
  F(Note, MEMO, 1000)        \
  F(RecordID, LONG)          \
  F(VendorID, LONG)          \
  F(CustomerID, LONG)        \
  F(EmployeeID, LONG)        \
  F(JobID, STRING, 10)       \
  F(Date, DATE)              \
  F(Heading, STRING, 20)     \
  F(EquipmentID, STRING, 10) \
  F(UserID, STRING, 3)       \
  F(Time, TIME)              \
  F(FileName, STRING, 10)    \
  F(EntityID, STRING, 20)    \
  F(RemindType, BYTE)        \
  F(PrintOnInvoice, BYTE)
#define NOTES_KEYS(K)                                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc")            \
  K(KEYENTITYID, "+FileName,+EntityID,+RecordID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(NOTES, NOTE)

#define IMAGES_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(Type, STRING, 15)        \
  F(NumericID, LONG)         \
  F(StringID, STRING, 20)    \
  F(Caption, STRING, 50)     \
  F(ImageType, STRING, 10)   \
  F(FileName, STRING, 250)   \
  F(FileDate, DATE)          \
  F(FileTime, TIME)
#define IMAGES_KEYS(K)                                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYTYPENUMERICID, "+Type,+NumericID,+RecordID", "nocase") \
  K(KEYTYPESTRINGID, "+Type,+StringID,+RecordID", "nocase")
CRV_DECLARE_TABLE(IMAGES, IMG)

#define EMAILLOG_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(UserID, STRING, 3)         \
  F(FromAddress, STRING, 256)  \
  F(ToAddress, STRING, 256)    \
  F(CCAddress, MEMO, 1024)     \
  F(Subject, STRING, 256)      \
  F(DateSent, DATE)            \
  F(TimeSent, TIME)            \
  F(Attachments, MEMO, 1024)   \
  F(Text, MEMO, 10000)
#define EMAILLOG_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYUSERDATE, "+UserID,+DateSent,+TimeSent,+RecordID", "")
CRV_DECLARE_TABLE(EMAILLOG, EML)

#define DROPLIST_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(FieldName, STRING, 20)     \
  F(Value, STRING, 30)         \
  F(DateAdded, DATE)
#define DROPLIST_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYFIELDNAME, "+FieldName,+Value", "nocase")
CRV_DECLARE_TABLE(DROPLIST, DPL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define EXPIRE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define EXPIRE_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(EXPIRE, EXP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define POSTLOG_FIELDS(F, FA) \
  F(RecordID, LONG)
#define POSTLOG_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(POSTLOG, PLOG)

// The data folder's "Export.txt", one 256-character line per row; the storage layer
// maps the table onto the file.
#define EXPORT_FIELDS(F, FA) \
  F(Record, STRING, 256)
#define EXPORT_KEYS(K)
CRV_DECLARE_TABLE(EXPORT, XPT)

// The data folder's "Import.txt", one line of up to 1024 characters per row.
#define IMPORT_FIELDS(F, FA) \
  F(Record, STRING, 1024)
#define IMPORT_KEYS(K)
CRV_DECLARE_TABLE(IMPORT, IMP)

// Registers every table of this family with the dictionary (see tables.h).
void registerSysTables();

}  // namespace crv
