/*
 * Lays out the job master row, which cost lines, change orders and draws refer to by JobID. The
 * field list gives the columns, the key list the ways to reach a row, and the table macro at the
 * end builds the record type from them. One row gathers contract and billing totals, the parties
 * and their addresses, certified payroll data, tax regions, markups, AIA billing settings and user
 * fields. The totals are plain stored columns, so code that posts a cost or a bill has to bring
 * them up to date along with the detail rows.
 */
#pragma once
// The JCHeader table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// JobID has 10 characters here and in JCCost, JCCOH, JCCOD, JCBillHd, JCBillDet and JCBillCode, so
// its width must change in all of them together. AppNo is text, while a draw's AppNo is a USHORT:
// compare them as numbers, because as text 10 sorts before 9. DefaultAIARetainage is a REAL, but a
// draw keeps its retainage percents to two places, so 7.125 cannot pass through unchanged.
// AIAState and AIACounty hold 15 characters against 20 on the draw. PeakEmploymentCount is a BYTE
// and ends at 255. UD11 to UD15 stand apart from UD1 to UD10, so address them by name.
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
// The unique nocase key makes a100 and A100 the same job id, so the second of them cannot be
// added. Job names may repeat: JobID closes KEYJOBNAME, so two jobs called Warehouse stay separate
// and read in job id order. KEYCUSTOMERID covers CustomerID alone; a job that names a customer
// only in CustomerID2 is not met on this path. RecordID does not depend on JobID, so it still
// finds the row after a job id is changed. The columns are named inside the key text, so a field
// renamed in the list above must be renamed here too.
#define JCHEADER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJOBID, "+JobID", "unique nocase")         \
  K(KEYJOBNAME, "+JobName,+JobID", "nocase")     \
  K(KEYCUSTOMERID, "+CustomerID,+JobID", "")
// The first name is the prefix of the two list macros above and of the JCHEADER_Rec type that
// jc.cpp registers, and jcheader.cpp repeats the same pair of names in its definition. A rename
// therefore has to reach the lists, this line, the definition and the registration together. Keep
// this line below both lists, next to the columns it declares.
CRV_DECLARE_TABLE(JCHEADER, JCH)

}  // namespace crv
