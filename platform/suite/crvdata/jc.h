#pragma once
// Job cost: jobs, phases, cost codes, change orders, draw history, managers and the job report
// limits.
#include "platform/db/dictionary.h"

namespace crv {

#define JCHEADER_FIELDS(F, FA)             \
  F(LotDescription, STRING, 50)            \
  F(IncludeTaxInBilledToDate, BYTE)        \
  F(JobID, STRING, 10)                     \
  F(JobName, STRING, 50)                   \
  F(OriginalContract, DECIMAL, 15, 2)      \
  F(OriginalContract2, DECIMAL, 15, 2)     \
  F(CurrentContract, DECIMAL, 15, 2)       \
  F(CurrentContract2, DECIMAL, 15, 2)      \
  F(PriorMonthContract, DECIMAL, 15, 2)    \
  F(Billed, DECIMAL, 15, 2)                \
  F(Billed2, DECIMAL, 15, 2)               \
  F(Received, DECIMAL, 15, 2)              \
  F(Received2, DECIMAL, 15, 2)             \
  F(Retained, DECIMAL, 15, 2)              \
  F(Retained2, DECIMAL, 15, 2)             \
  F(EightHourLaw, BYTE)                    \
  F(BankName, STRING, 40)                  \
  F(BankAddress, STRING, 40)               \
  F(BankAddress2, STRING, 40)              \
  F(BankCity, STRING, 30)                  \
  F(BankState, STRING, 2)                  \
  F(BankZip, STRING, 10)                   \
  F(BankPhone, STRING, 20)                 \
  F(BankContact, STRING, 30)               \
  F(LoanNo, STRING, 20)                    \
  F(LoanDate, DATE)                        \
  F(LoanDueDate, DATE)                     \
  F(LoanAmount, DECIMAL, 15, 2)            \
  F(InterestRate, DECIMAL, 5, 2)           \
  F(ArchitectName, STRING, 50)             \
  F(ArchitectAddress, STRING, 50)          \
  F(ArchitectAddress2, STRING, 50)         \
  F(ArchitectCity, STRING, 30)             \
  F(ArchitectState, STRING, 2)             \
  F(ArchitectZip, STRING, 10)              \
  F(ArchitectPhone, STRING, 20)            \
  F(ArchitectContact, STRING, 30)          \
  F(ArchitectJobNo, STRING, 20)            \
  F(ArchitectContractDate, DATE)           \
  F(LastAppDate, DATE)                     \
  F(PrevAppDate, DATE)                     \
  F(AppNo, STRING, 6)                      \
  F(DistOwner, BYTE)                       \
  F(DistArchitect, BYTE)                   \
  F(DistContractor, BYTE)                  \
  F(DistOther1, BYTE)                      \
  F(DistOther2, BYTE)                      \
  F(DistOther1Desc, STRING, 20)            \
  F(DistOther2Desc, STRING, 20)            \
  F(PrintBonding, BYTE)                    \
  F(Active, BYTE)                          \
  F(Closed, BYTE)                          \
  F(Type, STRING, 1)                       \
  F(CustomerID, LONG)                      \
  F(CustomerID2, LONG)                     \
  F(IncomeControl, STRING, 12)             \
  F(Address, STRING, 50)                   \
  F(Address2, STRING, 50)                  \
  F(City, STRING, 30)                      \
  F(State, STRING, 2)                      \
  F(Zip, STRING, 10)                       \
  F(ProjectManager, STRING, 30)            \
  F(Superintendent, STRING, 30)            \
  F(Foreman, STRING, 30)                   \
  F(Salesman, STRING, 30)                  \
  F(Phone, STRING, 20)                     \
  F(Fax, STRING, 20)                       \
  F(BeginConstDate, DATE)                  \
  F(EstimatedCompletionDate, DATE)         \
  F(SubstantialCompletionDate, DATE)       \
  F(CompletionDate, DATE)                  \
  F(CustomerContact, STRING, 30)           \
  F(Subdivision, STRING, 30)               \
  F(Lot, STRING, 10)                       \
  F(PlanNo, STRING, 15)                    \
  F(BuildingDescription, STRING, 50)       \
  F(ConstructionClass, STRING, 20)         \
  F(LotSize, STRING, 20)                   \
  F(SquareFootage1, DECIMAL, 9, 2)         \
  F(SquareFootage2, DECIMAL, 9, 2)         \
  F(SquareFootage3, DECIMAL, 9, 2)         \
  F(EstimatedSalesPrice, DECIMAL, 15, 2)   \
  F(CertifiedJob, BYTE)                    \
  F(ContractNo, STRING, 25)                \
  F(WageDecisionNo, STRING, 25)            \
  F(GeneralSub, STRING, 1)                 \
  F(GeneralContractorName, STRING, 40)     \
  F(GeneralAddress, STRING, 40)            \
  F(GeneralCity, STRING, 30)               \
  F(GeneralState, STRING, 2)               \
  F(GeneralZip, STRING, 10)                \
  F(GeneralPhone, STRING, 20)              \
  F(PayrollNumber, LONG)                   \
  F(SubmitterName, STRING, 40)             \
  F(SubmitterTitle, STRING, 30)            \
  F(FBPaidToPlan, BYTE)                    \
  F(FBPaidInCash, BYTE)                    \
  F(CertifiedRemarks, STRING, 300)         \
  F(TaxState, STRING, 2)                   \
  F(UnempState, STRING, 2)                 \
  F(WCState, STRING, 2)                    \
  F(LBState, STRING, 2)                    \
  F(TaxLocality, STRING, 10)               \
  F(TaxLocality2, STRING, 10)              \
  F(GoverningRegion, STRING, 30)           \
  F(County, STRING, 30)                    \
  F(TaxID, STRING, 20)                     \
  F(PeakEmploymentCount, BYTE)             \
  F(PeakEmploymentDate, DATE)              \
  F(BillingTypes, STRING, 10)              \
  F(LaborMarkup, DECIMAL, 9, 4)            \
  F(MaterialMarkup, DECIMAL, 9, 4)         \
  F(SubcontractMarkup, DECIMAL, 9, 4)      \
  F(EquipmentMarkup, DECIMAL, 9, 4)        \
  F(GeneralMarkup, DECIMAL, 9, 4)          \
  F(BurdenMarkup, DECIMAL, 9, 4)           \
  F(LaborFlag, BYTE)                       \
  F(MaterialFlag, BYTE)                    \
  F(SubcontractFlag, BYTE)                 \
  F(EquipmentFlag, BYTE)                   \
  F(GeneralFlag, BYTE)                     \
  F(BurdenFlag, BYTE)                      \
  F(NextPhase, LONG)                       \
  F(UnitForQuantityCalc, STRING, 5)        \
  F(AIA, BYTE)                             \
  F(PriorBilled, DECIMAL, 15, 2)           \
  F(PriorStoredMaterial, DECIMAL, 15, 2)   \
  F(PriorRetainage, DECIMAL, 15, 2)        \
  F(CurrentBilled, DECIMAL, 15, 2)         \
  F(CurrentStoredMaterial, DECIMAL, 15, 2) \
  F(CurrentRetainage, DECIMAL, 15, 2)      \
  F(PendingBilled, DECIMAL, 15, 2)         \
  F(PendingStoredMaterial, DECIMAL, 15, 2) \
  F(PendingRetainage, DECIMAL, 15, 2)      \
  F(DefaultAIARetainage, REAL)             \
  F(AIAState, STRING, 15)                  \
  F(AIACounty, STRING, 15)                 \
  F(AIAPrintArchitect, BYTE)               \
  F(AIAStartDate, DATE)                    \
  F(AIAEndDate, DATE)                      \
  F(AIANotary, STRING, 30)                 \
  F(AIANotaryExpires, DATE)                \
  F(BillingDay, BYTE)                      \
  F(PriorYearsCost, DECIMAL, 15, 2)        \
  F(PriorYearsProfit, DECIMAL, 15, 2)      \
  F(PriorYearsBillings, DECIMAL, 15, 2)    \
  F(EstimatedTotalCost, DECIMAL, 15, 2)    \
  F(CompletionStatus, STRING, 1)           \
  F(TempCompStatus, STRING, 1)             \
  F(DepartmentID, STRING, 10)              \
  F(UD1, STRING, 40)                       \
  F(UD2, STRING, 40)                       \
  F(UD3, STRING, 40)                       \
  F(UD4, STRING, 40)                       \
  F(UD5, STRING, 40)                       \
  F(UD6, STRING, 40)                       \
  F(UD7, STRING, 40)                       \
  F(UD8, STRING, 40)                       \
  F(UD9, STRING, 40)                       \
  F(UD10, STRING, 40)                      \
  F(Classification, STRING, 20)            \
  F(RetentionReconciled, DECIMAL, 15, 2)   \
  F(TotalCostToDate, DECIMAL, 15, 2)       \
  F(UPB, BYTE)                             \
  F(UD11, STRING, 40)                      \
  F(UD12, STRING, 40)                      \
  F(UD13, STRING, 40)                      \
  F(UD14, STRING, 40)                      \
  F(UD15, STRING, 40)                      \
  F(DefaultPONumber, STRING, 15)           \
  F(TaxCode, STRING, 10)                   \
  F(BillingType, STRING, 1)                \
  F(Latitude, STRING, 10)                  \
  F(Longitude, STRING, 10)                 \
  F(AIAChangeOrderColumns, BYTE)           \
  F(AIAOwner, BYTE)                        \
  F(AIAExtraColumns, BYTE)                 \
  F(AIAReadabilityBars, BYTE)              \
  F(AIAReadabilityBarColor, LONG)          \
  F(ZazaDivovAIACover, STRING, 250)        \
  F(CreationDate, DATE)                    \
  F(RecordID, LONG)
#define JCHEADER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJOBID, "+JobID", "unique nocase")         \
  K(KEYJOBNAME, "+JobName,+JobID", "nocase")     \
  K(KEYCUSTOMERID, "+CustomerID,+JobID", "")
CRV_DECLARE_TABLE(JCHEADER, JCH)

#define JCPHASE_FIELDS(F, FA)               \
  F(JobID, STRING, 10)                      \
  F(PhaseNumber, LONG)                      \
  F(ShortPhaseNumber, USHORT)               \
  F(ChangeOrderID, STRING, 10)              \
  F(COID, LONG)                             \
  F(OriginalContractAmount, DECIMAL, 15, 2) \
  F(ChangeOrderAmount, DECIMAL, 15, 2)      \
  F(ContractAmount, DECIMAL, 15, 2)         \
  F(Description, STRING, 30)                \
  F(UnitName, STRING, 5)                    \
  F(LaborMarkup, DECIMAL, 9, 4)             \
  F(MaterialMarkup, DECIMAL, 9, 4)          \
  F(SubcontractMarkup, DECIMAL, 9, 4)       \
  F(EquipmentMarkup, DECIMAL, 9, 4)         \
  F(GeneralMarkup, DECIMAL, 9, 4)           \
  F(BurdenMarkup, DECIMAL, 9, 4)            \
  F(LaborFlag, BYTE)                        \
  F(MaterialFlag, BYTE)                     \
  F(SubcontractFlag, BYTE)                  \
  F(EquipmentFlag, BYTE)                    \
  F(GeneralFlag, BYTE)                      \
  F(BurdenFlag, BYTE)                       \
  F(PriorBilled, DECIMAL, 15, 2)            \
  F(PriorStoredMaterial, DECIMAL, 15, 2)    \
  F(PriorRetainage, DECIMAL, 15, 2)         \
  F(CurrentBilled, DECIMAL, 15, 2)          \
  F(CurrentStoredMaterial, DECIMAL, 15, 2)  \
  F(CurrentRetainage, DECIMAL, 15, 2)       \
  F(LastBilled, DECIMAL, 15, 2)             \
  F(LastStoredTransfer, DECIMAL, 15, 2)     \
  F(LastRetainage, DECIMAL, 15, 2)          \
  F(AIARetainage, REAL)                     \
  F(IncomeAccount, STRING, 12)              \
  F(StoredMaterialToBill, DECIMAL, 15, 2)   \
  F(UnitPrice, DECIMAL, 15, 4)              \
  F(EstimatedQuantity, DECIMAL, 15, 2)      \
  F(PriorQuantity, DECIMAL, 15, 2)          \
  F(CurrentQuantity, DECIMAL, 15, 2)        \
  F(LastQuantity, DECIMAL, 15, 2)           \
  F(PriorAmountDue, DECIMAL, 15, 2)         \
  F(CurrentAmountDue, DECIMAL, 15, 2)       \
  F(LastAmountDue, DECIMAL, 15, 2)          \
  F(SortID, USHORT)                         \
  F(RecordID, LONG)                         \
  F(TextFlag, BYTE)                         \
  F(Text, MEMO, 1000)
#define JCPHASE_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYJOBID, "+JobID,+SortID,+RecordID", "")         \
  K(KEYJOBPHASE, "+JobID,+PhaseNumber,+RecordID", "") \
  K(KEYSORTID, "+SortID,+RecordID", "")
CRV_DECLARE_TABLE(JCPHASE, JCP)

#define JCCOST_FIELDS(F, FA)        \
  F(RecordID, STRING, 24)           \
  F(JobID, STRING, 10)              \
  F(CostCode, STRING, 14)           \
  F(CostType, STRING, 1)            \
  F(Description, STRING, 100)       \
  F(UnitName, STRING, 8)            \
  F(UnitPrice, DECIMAL, 15, 2)      \
  F(EstimatedCost, DECIMAL, 15, 2)  \
  F(CostToDate, DECIMAL, 15, 2)     \
  F(UnitsToDate, DECIMAL, 15, 2)    \
  F(PercentBase, DECIMAL, 15, 2)    \
  F(CostToComplete, DECIMAL, 15, 2) \
  F(PercentComplete, REAL)          \
  F(SubsidiaryCode, STRING, 24)
#define JCCOST_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary nocase")             \
  K(KEYJOBID, "+JobID,+CostCode,+CostType", "")             \
  K(KEYJOBCODETYPE, "+JobID,+CostCode,+CostType", "nocase")
CRV_DECLARE_TABLE(JCCOST, JCC)

#define JCCOH_FIELDS(F, FA)      \
  F(COID, LONG)                  \
  F(JobID, STRING, 10)           \
  F(ChangeOrderID, STRING, 10)   \
  F(PhaseID, LONG)               \
  F(Status, STRING, 8)           \
  F(Description, STRING, 60)     \
  F(ApprovedAmt, DECIMAL, 15, 2) \
  F(OriginationDate, DATE)       \
  F(ApprovedDate, DATE)          \
  F(InDraw, BYTE)
#define JCCOH_KEYS(K)                                     \
  K(KEYCOID, "+COID", "primary autoinc")                  \
  K(KEYJOBID, "+JobID,+COID", "")                         \
  K(KEYCHANGEORDERID, "+ChangeOrderID,+COID", "nocase")   \
  K(KEYJOBCHANGEORDER, "+JobID,+ChangeOrderID", "nocase") \
  K(KEYPHASEID, "+PhaseID,+COID", "")
CRV_DECLARE_TABLE(JCCOH, JCCOH)

#define JCCOD_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(COID, LONG)             \
  F(JobID, STRING, 10)      \
  F(CostCode, STRING, 14)   \
  F(Amount, DECIMAL, 15, 2)
#define JCCOD_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCOID, "+COID,+RecordID", "")
CRV_DECLARE_TABLE(JCCOD, JCCOD)

#define JCBILLHD_FIELDS(F, FA)                       \
  F(BillingID, LONG)                                 \
  F(JobID, STRING, 10)                               \
  F(AppNo, USHORT)                                   \
  F(Posted, BYTE)                                    \
  F(AppDate, DATE)                                   \
  F(PeriodTo, DATE)                                  \
  F(AIAState, STRING, 20)                            \
  F(AIACounty, STRING, 20)                           \
  F(AIAPrintArchitect, BYTE)                         \
  F(AIAExtraColumns, BYTE)                           \
  F(DistOwner, BYTE)                                 \
  F(DistArchitect, BYTE)                             \
  F(DistContractor, BYTE)                            \
  F(DistOther1, BYTE)                                \
  F(DistOther2, BYTE)                                \
  F(DistOther1Desc, STRING, 20)                      \
  F(DistOther2Desc, STRING, 20)                      \
  F(OriginalContractSum, DECIMAL, 15, 2)             \
  F(NetChangeByChangeOrders, DECIMAL, 15, 2)         \
  F(ContractSumToDate, DECIMAL, 15, 2)               \
  F(TotalCompletedAndStoredToDate, DECIMAL, 15, 2)   \
  F(RetainagePercentOfCompletedWork, DECIMAL, 5, 2)  \
  F(RetainageAmountCompletedWork, DECIMAL, 15, 2)    \
  F(RetainagePercentOfStoredMaterial, DECIMAL, 5, 2) \
  F(RetainageAmountStoredMaterial, DECIMAL, 15, 2)   \
  F(TotalRetAmt, DECIMAL, 15, 2)                     \
  F(TotalEarnedLessRetainage, DECIMAL, 15, 2)        \
  F(LessPreviousCertificates, DECIMAL, 15, 2)        \
  F(CurrentPaymentDue, DECIMAL, 15, 2)               \
  F(BalanceToFinishPlusRetainage, DECIMAL, 15, 2)    \
  F(PreviousAdditiveChangeOrders, DECIMAL, 15, 2)    \
  F(CurrentAdditiveChangeOrders, DECIMAL, 15, 2)     \
  F(TotalAdditiveChangeOrders, DECIMAL, 15, 2)       \
  F(PreviousDeductiveChangeOrders, DECIMAL, 15, 2)   \
  F(CurrentDeductiveChangeOrders, DECIMAL, 15, 2)    \
  F(TotalDeductiveChangeOrders, DECIMAL, 15, 2)      \
  F(NetChangesByChangeOrder, DECIMAL, 15, 2)         \
  F(UndoExempt, BYTE)                                \
  F(InvoiceID, LONG)
#define JCBILLHD_KEYS(K)                           \
  K(KEYBILLINGID, "+BillingID", "primary autoinc") \
  K(KEYJOBID, "+JobID,+AppNo,+BillingID", "")      \
  K(KEYINVOICEID, "+InvoiceID,+BillingID", "")
CRV_DECLARE_TABLE(JCBILLHD, JCBH)

#define JCBILLDET_FIELDS(F, FA)            \
  F(DetailID, LONG)                        \
  F(JobID, STRING, 10)                     \
  F(BillingID, LONG)                       \
  F(PhaseNumber, LONG)                     \
  F(ContractAmount, DECIMAL, 15, 2)        \
  F(EstimatedQuantity, DECIMAL, 15, 2)     \
  F(CurrentBilled, DECIMAL, 15, 2)         \
  F(CurrentQuantity, DECIMAL, 15, 2)       \
  F(CurrentRetainage, DECIMAL, 15, 2)      \
  F(CurrentStoredMaterial, DECIMAL, 15, 2) \
  F(PriorBilled, DECIMAL, 15, 2)           \
  F(BilledToDate, DECIMAL, 15, 2)          \
  F(QuantityToDate, DECIMAL, 15, 2)        \
  F(RetainageToDate, DECIMAL, 15, 2)       \
  F(StoredToDate, DECIMAL, 15, 2)          \
  F(CurrentPercent, DECIMAL, 5, 2)         \
  F(RetainagePercent, DECIMAL, 5, 2)       \
  F(Balance, DECIMAL, 15, 2)               \
  F(TextFlag, BYTE)                        \
  F(Text, MEMO, 1000)
#define JCBILLDET_KEYS(K)                                  \
  K(KEYDETAILID, "+DetailID", "primary autoinc")           \
  K(KEYBILLINGID, "+BillingID,+PhaseNumber,+DetailID", "")
CRV_DECLARE_TABLE(JCBILLDET, JCBD)

#define JCMANAGER_FIELDS(F, FA) \
  F(RecordID, LONG)             \
  F(JobID, STRING, 10)          \
  F(EmployeeID, USHORT)
#define JCMANAGER_KEYS(K)                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJOBID, "+JobID,+EmployeeID", "")          \
  K(KEYJOBEMPLOYEE, "+JobID,+EmployeeID", "")
CRV_DECLARE_TABLE(JCMANAGER, JCM)

#define JCLIMITS_FIELDS(F, FA) \
  F(LimitID, LONG)             \
  F(UserID, STRING, 10)        \
  F(Report, STRING, 30)        \
  F(ReportTitle, STRING, 40)   \
  F(SelectedJobs, BYTE)        \
  F(JobFrom, STRING, 10)       \
  F(JobTo, STRING, 10)         \
  F(NameFrom, STRING, 200)     \
  F(NameTo, STRING, 200)       \
  F(PrintOrder, STRING, 1)     \
  F(Skip, BYTE)                \
  F(APJournal, BYTE)           \
  F(TypeB, BYTE)               \
  F(TypeL, BYTE)
#define JCLIMITS_KEYS(K)                                  \
  K(KEYLIMITID, "+LimitID", "primary autoinc")            \
  K(KEYREPORT, "+Report,+ReportTitle,+LimitID", "nocase")
CRV_DECLARE_TABLE(JCLIMITS, JCL)

#define JCBILLCODE_FIELDS(F, FA) \
  F(RecordID, LONG)              \
  F(JCPRecordID, LONG)           \
  F(JobID, STRING, 10)           \
  F(CostCode, STRING, 14)
#define JCBILLCODE_KEYS(K)                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJCPRECORD, "+JCPRecordID,+RecordID", "")
CRV_DECLARE_TABLE(JCBILLCODE, JCB)

#define JCCODE_FIELDS(F, FA) \
  F(CostCode, STRING, 10)    \
  F(Description, STRING, 30)
#define JCCODE_KEYS(K)                          \
  K(KEYCOSTCODE, "+CostCode", "primary nocase")
CRV_DECLARE_TABLE(JCCODE, JCD)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCACT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCACT_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCACT, JCACT)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCACTCO_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCACTCO_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCACTCO, JCACTCO)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCACTLNK_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCACTLNK_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCACTLNK, JCACTLNK)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCACTPRE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCACTPRE_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCACTPRE, JCACTPRE)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCCODELINK_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCCODELINK_KEYS(K)                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCCODELINK, JCCL)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCEXCEPT_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCEXCEPT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCEXCEPT, JCEX)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCPIECE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCPIECE_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCPIECE, JCPC)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCWAGE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCWAGE_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCWAGE, JCW)

// Registers every table of this family with the dictionary (see tables.h).
void registerJcTables();

}  // namespace crv
