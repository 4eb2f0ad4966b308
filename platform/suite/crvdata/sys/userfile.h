#pragma once
// The UserFile table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Passwords are kept only as salted hashes. Commission lets the user see and enter commission
// lines; EmployeeID links the user to an employee, whose managed jobs alone the user sees when
// JobSetting is "0"; OptionText holds one-character switches by position. DesignForms lets the
// user save forms into the company's forms folder from the report designer.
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
  F(CreatePurchaseOrders, BYTE)     \
  F(Commission, BYTE)               \
  F(EmployeeID, USHORT)             \
  F(JobSetting, STRING, 1)          \
  F(OptionText, STRING, 20)         \
  F(CreateARInvoices, BYTE)         \
  F(CreateAPInvoices, BYTE)         \
  F(DesignForms, BYTE)
#define USERFILE_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYUSERID, "+UserID", "unique nocase")
CRV_DECLARE_TABLE(USERFILE, USR)

}  // namespace crv
