#pragma once
// Payables and purchasing: vendors, payables invoices and batches, purchase orders.
#include "platform/db/dictionary.h"

namespace crv {

#define APVENDOR_FIELDS(F, FA)   \
  F(VendorID, LONG)              \
  F(VendorName, STRING, 50)      \
  F(Address, STRING, 50)         \
  F(Address2, STRING, 50)        \
  F(City, STRING, 30)            \
  F(State, STRING, 2)            \
  F(Zip, STRING, 10)             \
  F(Phone, STRING, 20)           \
  F(Fax, STRING, 20)             \
  F(Email, STRING, 60)           \
  F(Contact, STRING, 40)         \
  F(Active, BYTE)                \
  F(DueType, STRING, 1)          \
  F(DueDays, SHORT)              \
  F(Subcontractor, BYTE)         \
  F(DefaultAccount1, STRING, 12) \
  F(DefaultAccount2, STRING, 12) \
  F(UD1, STRING, 40)             \
  F(UD2, STRING, 40)             \
  F(UD3, STRING, 40)             \
  F(UD4, STRING, 40)             \
  F(UD5, STRING, 40)             \
  F(UD6, STRING, 40)             \
  F(UD7, STRING, 40)             \
  F(UD8, STRING, 40)             \
  F(UD9, STRING, 40)             \
  F(UD10, STRING, 40)            \
  F(UD11, STRING, 40)            \
  F(UD12, STRING, 40)            \
  F(UD13, STRING, 40)            \
  F(UD14, STRING, 40)            \
  F(UD15, STRING, 40)
#define APVENDOR_KEYS(K)                              \
  K(KEYVENDORID, "+VendorID", "primary autoinc")      \
  K(KEYVENDORNAME, "+VendorName,+VendorID", "nocase")
CRV_DECLARE_TABLE(APVENDOR, APV)

#define APBATCH_FIELDS(F, FA) \
  F(BatchID, USHORT)          \
  F(Description, STRING, 25)
#define APBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(APBATCH, APB)

#define APINVB_FIELDS(F, FA)         \
  F(InvoiceID, LONG)                 \
  F(BatchNo, STRING, 10)             \
  F(VendorID, LONG)                  \
  F(EntryDate, DATE)                 \
  F(Type, STRING, 1)                 \
  F(VendorInvoiceNo, STRING, 30)     \
  F(InvoiceDate, DATE)               \
  F(Status, STRING, 1)               \
  F(DueDate, DATE)                   \
  F(JobID, STRING, 10)               \
  F(CostCode, STRING, 14)            \
  F(Quantity, DECIMAL, 15, 2)        \
  F(Amount, DECIMAL, 15, 2)          \
  F(RetentionAmount, DECIMAL, 15, 2) \
  F(Description, STRING, 50)         \
  F(BilledAmount, DECIMAL, 15, 2)    \
  F(VendorFlag, BYTE)                \
  F(ARInvoiceID, LONG)               \
  F(Account1, STRING, 12)            \
  F(Account2, STRING, 12)
#define APINVB_KEYS(K)                             \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc") \
  K(KEYBATCHNO, "+BatchNo,+InvoiceID", "")         \
  K(KEYJOBID, "+JobID,+InvoiceID", "")
CRV_DECLARE_TABLE(APINVB, APIB)
CRV_DECLARE_ALIAS(APINVB, APIB1, APIBALIAS)

#define APINV_FIELDS(F, FA)      \
  F(InvoiceID, LONG)             \
  F(VendorID, LONG)              \
  F(VendorInvoiceNo, STRING, 30) \
  F(InvoiceDate, DATE)           \
  F(Description, STRING, 50)
#define APINV_KEYS(K)                              \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")
CRV_DECLARE_TABLE(APINV, API)

#define APDETAIL_FIELDS(F, FA) \
  F(DetailID, LONG)            \
  F(InvoiceID, LONG)           \
  F(Description, STRING, 100)
#define APDETAIL_KEYS(K)                         \
  K(KEYDETAILID, "+DetailID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+DetailID", "")
CRV_DECLARE_TABLE(APDETAIL, APD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APDETB_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APDETB_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APDETB, APDB)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APDETPMB_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APDETPMB_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APDETPMB, APDPB)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APDETPMT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APDETPMT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APDETPMT, APDP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APHIST_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APHIST_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APHIST, APHS)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APINVPMB_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APINVPMB_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APINVPMB, APIPB)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APINVPMT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APINVPMT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APINVPMT, APIP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APLIMITS_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APLIMITS_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APLIMITS, APL)

#define POMASTER_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(PONumber, STRING, 15)      \
  F(VendorID, LONG)
#define POMASTER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(POMASTER, POM)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PODETAIL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PODETAIL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PODETAIL, POD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PODETSER_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PODETSER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PODETSER, PODS)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define POREC_FIELDS(F, FA) \
  F(RecordID, LONG)
#define POREC_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(POREC, POR)

// Registers every table of this family with the dictionary (see tables.h).
void registerApTables();

}  // namespace crv
