#pragma once
// General ledger: accounts, transactions and transaction groups, batches, fiscal periods,
// banks and the ledger's other tables.
#include "platform/db/dictionary.h"

namespace crv {

#define GLMASTER_FIELDS(F, FA) \
  F(Account, STRING, 12)       \
  F(Description, STRING, 40)   \
  F(AccountType, STRING, 1)
#define GLMASTER_KEYS(K)                      \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLMASTER, GLM)

#define GLTRANS_FIELDS(F, FA)      \
  F(RecordID, LONG)                \
  F(FiscalPeriod, DECIMAL, 3, 0)   \
  F(FiscalPeriodLabel, STRING, 5)  \
  F(JournalID, STRING, 3)          \
  F(JournalNo, LONG)               \
  F(LineNo, LONG)                  \
  F(TransDate, DATE)               \
  F(Account, STRING, 12)           \
  F(SubsidiaryID, STRING, 1)       \
  F(SubsidiaryCode, STRING, 24)    \
  F(JobID, STRING, 10)             \
  F(CostCode, STRING, 10)          \
  F(CostType, STRING, 1)           \
  F(Category, STRING, 3)           \
  F(CodeTypeGroup, STRING, 14)     \
  F(Quantity, DECIMAL, 15, 2)      \
  F(Description, STRING, 60)       \
  F(DebitCredit, STRING, 1)        \
  F(Amount, DECIMAL, 15, 2)        \
  F(Billed, BYTE)                  \
  F(VendorID, LONG)                \
  F(EmployeeID, LONG)              \
  F(APInvoiceID, LONG)             \
  F(APDetailID, LONG)              \
  F(ItemID, STRING, 15)            \
  F(BillingAmount, DECIMAL, 15, 2) \
  F(BillingInvoiceID, LONG)
#define GLTRANS_KEYS(K)                                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                   \
  K(KEYSUBSIDIARYCODE, "+SubsidiaryCode,+TransDate,+RecordID", "") \
  K(KEYJOBID, "+JobID,+TransDate,+RecordID", "")
CRV_DECLARE_TABLE(GLTRANS, GLT)

#define GLTRANSGROUP_FIELDS(F, FA) \
  F(GroupNo, USHORT)               \
  F(BatchID, STRING, 10)           \
  F(FiscalPeriod, SHORT)           \
  F(PeriodLabel, STRING, 5)        \
  F(Date, DATE)                    \
  F(Type, STRING, 3)               \
  F(Total1, DECIMAL, 15, 2)        \
  F(Total2, DECIMAL, 15, 2)        \
  F(Flag1, BYTE)                   \
  F(Flag2, BYTE)                   \
  F(Reference, STRING, 20)         \
  F(CheckAmount, DECIMAL, 15, 2)   \
  F(BankAccount, STRING, 12)       \
  F(PayeeName, STRING, 50)         \
  F(PayeeAddress1, STRING, 50)     \
  F(PayeeAddress2, STRING, 50)     \
  F(PayeeAddress3, STRING, 50)     \
  F(CustomerID, LONG)              \
  F(ReceiptNumber, LONG)           \
  F(Memo, STRING, 50)
#define GLTRANSGROUP_KEYS(K)                   \
  K(KEYGROUPNO, "+GroupNo", "primary autoinc") \
  K(KEYBATCHID, "+BatchID,+GroupNo", "")
CRV_DECLARE_TABLE(GLTRANSGROUP, GLTG)

#define GLTRANSB_FIELDS(F, FA)   \
  F(RecordID, LONG)              \
  F(GroupNo, USHORT)             \
  F(Account, STRING, 12)         \
  F(FiscalPeriod, DECIMAL, 3, 0) \
  F(PeriodLabel, STRING, 5)      \
  F(Type, STRING, 3)             \
  F(LineNo, DECIMAL, 5, 0)       \
  F(Date, DATE)                  \
  F(Reference, STRING, 15)       \
  F(Flag1, BYTE)                 \
  F(AccountType, STRING, 11)     \
  F(Flag2, BYTE)                 \
  F(Code, STRING, 14)            \
  F(Description, STRING, 60)     \
  F(Kind, BYTE)                  \
  F(Amount, DECIMAL, 15, 2)      \
  F(CustomerID, LONG)            \
  F(UserID, STRING, 3)
#define GLTRANSB_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYGROUPNO, "+GroupNo,+LineNo,+RecordID", "")
CRV_DECLARE_TABLE(GLTRANSB, GLTB)

#define GLTGRPP_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(GroupID, LONG)
#define GLTGRPP_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYGROUPID, "+GroupID,+RecordID", "")
CRV_DECLARE_TABLE(GLTGRPP, GLTP)

#define GLFISCAL_FIELDS(F, FA) \
  F(FiscalPeriod, SHORT)       \
  F(PeriodLabel, STRING, 5)    \
  F(StartDate, DATE)           \
  F(EndDate, DATE)             \
  F(Description, STRING, 15)   \
  F(Status, STRING, 1)
#define GLFISCAL_KEYS(K)                         \
  K(KEYFISCALPERIOD, "+FiscalPeriod", "primary") \
  K(KEYFISCALPERIODDOWN, "-FiscalPeriod", "")
CRV_DECLARE_TABLE(GLFISCAL, GLF)

#define GLBATCH_FIELDS(F, FA) \
  F(BatchID, USHORT)          \
  F(Description, STRING, 25)
#define GLBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(GLBATCH, GLB)

#define GLBANK_FIELDS(F, FA) \
  F(Account, STRING, 12)     \
  F(BankName, STRING, 40)
#define GLBANK_KEYS(K)                        \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLBANK, GLBK)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLAMORT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLAMORT_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLAMORT, GLAM)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLBAL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLBAL_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLBAL, GLBL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLCGMEM_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLCGMEM_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLCGMEM, GLCM)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLCGROUP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLCGROUP_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLCGROUP, GLCG)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLDEPMEM_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLDEPMEM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLDEPMEM, GLDM)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLDEPR_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLDEPR_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLDEPR, GLDP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLGROUP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLGROUP_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLGROUP, GLG)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLGRPMEM_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLGRPMEM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLGRPMEM, GLGM)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLLOAN_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLLOAN_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLLOAN, GLL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLREC_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLREC_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLREC, GLR)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLRECTRN_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLRECTRN_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLRECTRN, GLRT)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLSTMT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLSTMT_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLSTMT, GLST)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define GLSUBACT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define GLSUBACT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(GLSUBACT, GLSA)

// Registers every table of this family with the dictionary (see tables.h).
void registerGlTables();

}  // namespace crv
