#pragma once
// Payroll: employees, time lines, states, time imports and the payroll tables the module
// opens.
#include "platform/db/dictionary.h"

namespace crv {

#define PREMP_FIELDS(F, FA)       \
  F(EmployeeID, USHORT)           \
  F(FirstName, STRING, 20)        \
  F(Middle, STRING, 1)            \
  F(LastName, STRING, 20)         \
  F(FullName, STRING, 50)         \
  F(Address1, STRING, 50)         \
  F(Address2, STRING, 50)         \
  F(City, STRING, 30)             \
  F(State, STRING, 2)             \
  F(Zip, STRING, 10)              \
  F(Phone, STRING, 20)            \
  F(Phone2, STRING, 20)           \
  F(Email, STRING, 60)            \
  F(JobTitle, STRING, 15)         \
  F(Status, BYTE)                 \
  F(ProjectManager, BYTE)         \
  F(Commission, BYTE)             \
  F(CommissionRate, REAL)         \
  F(RegularRate, DECIMAL, 15, 2)  \
  F(OvertimeRate, DECIMAL, 15, 2) \
  F(PremiumRate, DECIMAL, 15, 2)  \
  F(UD1, STRING, 40)              \
  F(UD2, STRING, 40)              \
  F(UD3, STRING, 40)              \
  F(UD4, STRING, 40)              \
  F(UD5, STRING, 40)              \
  F(UD6, STRING, 40)              \
  F(UD7, STRING, 40)              \
  F(UD8, STRING, 40)              \
  F(UD9, STRING, 40)              \
  F(UD10, STRING, 40)             \
  F(UD11, STRING, 40)             \
  F(UD12, STRING, 40)             \
  F(UD13, STRING, 40)             \
  F(UD14, STRING, 40)             \
  F(UD15, STRING, 40)
#define PREMP_KEYS(K)                                   \
  K(KEYEMPLOYEEID, "+EmployeeID", "primary")            \
  K(KEYEMPLOYEENAME, "+FullName,+EmployeeID", "nocase")
CRV_DECLARE_TABLE(PREMP, PRE)

#define PRDETAIL_FIELDS(F, FA)     \
  F(DetailID, LONG)                \
  F(EmployeeID, USHORT)            \
  F(TimesheetID, LONG)             \
  F(TimesheetDate, DATE)           \
  F(CustomerID, LONG)              \
  F(JobID, STRING, 10)             \
  F(CostCode, STRING, 14)          \
  F(RegularHours, DECIMAL, 15, 2)  \
  F(OvertimeHours, DECIMAL, 15, 2) \
  F(PremiumHours, DECIMAL, 15, 2)  \
  F(Description, STRING, 60)       \
  F(Billable, BYTE)                \
  F(Billed, BYTE)                  \
  F(BilledAmount, DECIMAL, 15, 2)  \
  F(InvoiceID, LONG)
#define PRDETAIL_KEYS(K)                                    \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYCUSTOMERBILLED, "+CustomerID,+Billed,+DetailID", "")
CRV_DECLARE_TABLE(PRDETAIL, PRDET)

#define PRSTATE_FIELDS(F, FA) \
  F(StateID, STRING, 2)       \
  F(StateName, STRING, 30)    \
  F(SalesTaxRate, REAL)
#define PRSTATE_KEYS(K)                       \
  K(KEYSTATEID, "+StateID", "primary nocase")
CRV_DECLARE_TABLE(PRSTATE, PRS)

#define PRTIMX_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(PRLimitID, LONG)         \
  F(Type, STRING, 11)        \
  F(ImportCode, STRING, 50)  \
  F(CustomerID, LONG)
#define PRTIMX_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary autoinc")            \
  K(KEYPRLIMITID, "+PRLimitID,+Type,+ImportCode", "nocase")
CRV_DECLARE_TABLE(PRTIMX, PRTX)

#define PRTIMHD_FIELDS(F, FA) \
  F(TimesheetID, LONG)        \
  F(BatchID, STRING, 10)
#define PRTIMHD_KEYS(K)                                \
  K(KEYTIMESHEETID, "+TimesheetID", "primary autoinc")
CRV_DECLARE_TABLE(PRTIMHD, PRTH)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRDDEP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRDDEP_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRDDEP, PRDD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPD_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPD_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPD, PRED)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPDEP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPDEP_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPDEP, PREDP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPF_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPF_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPF, PREF)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPHST_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPHST_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPHST, PREH)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPL_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPL, PREL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PREMPS_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PREMPS_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PREMPS, PRES)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRHCKDET_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRHCKDET_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRHCKDET, PRHC)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRLIAB_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRLIAB_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRLIAB, PRLI)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRLOCAL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRLOCAL_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRLOCAL, PRLO)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRPRIOR_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRPRIOR_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRPRIOR, PRP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRPRIORD_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRPRIORD_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRPRIORD, PRPD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRPRIORF_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRPRIORF_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRPRIORF, PRPF)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRPRIORL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRPRIORL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRPRIORL, PRPL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRPRIORS_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRPRIORS_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRPRIORS, PRPS)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRSTLIAB_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRSTLIAB_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRSTLIAB, PRSL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRSTWC_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRSTWC_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRSTWC, PRSW)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTAXITM_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTAXITM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTAXITM, PRTI)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTAXTBL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTAXTBL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTAXTBL, PRTT)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTDED_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTDED_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTDED, PRTD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTFRNG_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTFRNG_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTFRNG, PRTF)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTIMDET_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTIMDET_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTIMDET, PRTD2)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTIMHDJ_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTIMHDJ_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTIMHDJ, PRTHJ)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTRANS_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTRANS_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTRANS, PRT)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRUNTRAN_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRUNTRAN_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRUNTRAN, PRUT)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRWC_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRWC_KEYS(K)                             \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRWC, PRWC)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PLDDEP_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PLDDEP_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PLDDEP, PLDD)

// Registers every table of this family with the dictionary (see tables.h).
void registerPrTables();

}  // namespace crv
