// The designer prints of a draw: the cover sheet of the application and the continuation
// sheet over the job's phases, each from a form the user designed with the report engine
// (platform/components/designer), or the form opened in the designer. The cover hands the
// designer the job's fields, its owner's and the draw's print figures (drawprint.h) that
// buildDrawFigures left just before the call; the continuation sheet each phase's fields, its
// job's and the phase's own figures (drawfigures.h), with the company name and the user.
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/components/preview/printpreview.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using designer::CRuntimeReport;
namespace FRB = designer::FRB;

// One row of a field list that feeds both the designer's catalogue and the bindings. The pointers
// own nothing: the fixed lists point at literals, while phaseFields points into strings that live
// as long as the program.
struct JobField {
  // The name without its file prefix. The catalogue and bindFields both put the same prefix before
  // it, so "JobID" under "JCH:" becomes "JCH:JobID" in both places and a form's field finds its
  // variable.
  const char* field;
  // Display text only; no lookup uses it. It is written between bars in the catalogue, so it must
  // not contain a bar itself.
  const char* caption;
  const char* picture;
};

// The job's fields as the designer offers them, in record order.
const JobField kJobFields[] = {
    {"RecordID", "Record ID", "@n13"},
    {"IncludeTaxInBilledToDate", "Include Tax In Billed To Date", "@n3"},
    {"JobID", "Job ID", "@s10"},
    {"JobName", "Job Name", "@s50"},
    {"OriginalContract", "Original Contract", "@n14.2"},
    {"OriginalContract2", "Original Contract 2", "@n14.2"},
    {"CurrentContract", "Current Contract", "@n14.2"},
    {"CurrentContract2", "Current Contract 2", "@n14.2"},
    {"PriorMonthContract", "Prior Month Contract", "@n-21.2"},
    {"Billed", "Billed", "@n14.2"},
    {"Billed2", "Billed 2", "@n14.2"},
    {"Received", "Received", "@n14.2"},
    {"Received2", "Received 2", "@n14.2"},
    {"Retained", "Retained", "@n14.2"},
    {"Retained2", "Retained 2", "@n14.2"},
    {"EightHourLaw", "Eight Hour Law", "@n3"},
    {"BankName", "Bank Name", "@s50"},
    {"BankAddress", "Bank Address", "@s50"},
    {"BankAddress2", "Bank Address 2", "@s50"},
    {"BankCity", "Bank City", "@s30"},
    {"BankState", "Bank State", "@s2"},
    {"BankZip", "Bank Zip", "@s10"},
    {"BankProvince", "Bank Province", "@s30"},
    {"BankCountry", "Bank Country", "@s30"},
    {"BankPhone", "Bank Phone", "@s20"},
    {"BankContact", "Bank Contact", "@s20"},
    {"LoanNo", "Loan No", "@s20"},
    {"LoanDate", "Loan Date", "@d17"},
    {"LoanDueDate", "Loan Due Date", "@d17"},
    {"LoanAmount", "Loan Amount", "@n-21.2"},
    {"InterestRate", "Interest Rate", "@n-7.2"},
    {"ArchitectName", "Architect Name", "@s50"},
    {"ArchitectAddress", "Architect Address", "@s50"},
    {"ArchitectAddress2", "Architect Address 2", "@s50"},
    {"ArchitectCity", "Architect City", "@s30"},
    {"ArchitectState", "Architect State", "@s2"},
    {"ArchitectZip", "Architect Zip", "@s10"},
    {"ArchitectProvince", "Architect Province", "@s30"},
    {"ArchitectCountry", "Architect Country", "@s30"},
    {"ArchitectPhone", "Architect Phone", "@s20"},
    {"ArchitectContact", "Architect Contact", "@s20"},
    {"ArchitectJobNo", "Architect Job No", "@s20"},
    {"ArchitectContractDate", "Architect Contract Date", "@d1"},
    {"LastAppDate", "Last App Date", "@d1"},
    {"PrevAppDate", "Prev App Date", "@d1"},
    {"AppNo", "App No", "@s6"},
    {"DistOwner", "Dist Owner", "@n3"},
    {"DistArchitect", "Dist Architect", "@n3"},
    {"DistContractor", "Dist Contractor", "@n3"},
    {"DistOther1", "Dist Other 1", "@n3"},
    {"DistOther2", "Dist Other 2", "@n3"},
    {"DistOther1Desc", "Dist Other 1 Desc", "@s20"},
    {"DistOther2Desc", "Dist Other 2 Desc", "@s20"},
    {"PrintBonding", "Print Bonding", "@n3"},
    {"Active", "Active", "@n3"},
    {"Closed", "Job is Closed", "@n3"},
    {"Type", "Type", "@s1"},
    {"CustomerID", "Customer ID", "@n13"},
    {"CustomerID2", "Customer ID 2", "@n13"},
    {"IncomeControl", "Income Control", "@s12"},
    {"Address", "Address", "@s50"},
    {"Address2", "Address 2", "@s50"},
    {"City", "City", "@s30"},
    {"State", "State", "@s2"},
    {"Zip", "Zip", "@s10"},
    {"Province", "Province", "@s30"},
    {"Country", "Country", "@s30"},
    {"Latitude", "Latitude", "@s10"},
    {"Longitude", "Longitude", "@s10"},
    {"ProjectManager", "Project Manager", "@s30"},
    {"Superintendent", "Superintendent", "@s30"},
    {"Foreman", "Foreman", "@s30"},
    {"Salesman", "Salesman", "@s30"},
    {"Estimator", "Estimator", "@s30"},
    {"Phone", "Phone", "@s20"},
    {"Fax", "Fax", "@s20"},
    {"BeginConstDate", "Begin Const Date", "@d17"},
    {"EstimatedCompletionDate", "Estimated Completion Date", "@d17"},
    {"SubstantialCompletionDate", "Substantial Completion Date", "@d1"},
    {"CompletionDate", "Completion Date", "@d1"},
    {"CustomerContact", "Customer Contact", "@s20"},
    {"Subdivision", "Subdivision", "@s20"},
    {"Lot", "Lot", "@s10"},
    {"PlanNo", "Plan No", "@s20"},
    {"BuildingDescription", "Building Description", "@s50"},
    {"ConstructionClass", "Construction Class", "@s10"},
    {"LotSize", "Lot Size", "@s20"},
    {"SquareFootage1", "Square Footage 1", "@n12.2"},
    {"SquareFootage2", "Square Footage 2", "@n12.2"},
    {"SquareFootage3", "Square Footage 3", "@n12.2"},
    {"EstimatedSalesPrice", "Estimated Sales Price", "@n14.2"},
    {"CertifiedJob", "Certified Job", "@n3"},
    {"ContractNo", "Contract No", "@s25"},
    {"WageDecisionNo", "Wage Decision No", "@s30"},
    {"GeneralSub", "General Sub", "@s1"},
    {"GeneralContractorName", "General Contractor Name", "@s40"},
    {"GeneralAddress", "General Address", "@s40"},
    {"GeneralCity", "General City", "@s30"},
    {"GeneralState", "General State", "@s2"},
    {"GeneralZip", "General Zip", "@s10"},
    {"GeneralProvince", "General Province", "@s30"},
    {"GeneralCountry", "General Country", "@s30"},
    {"GeneralPhone", "General Phone", "@s20"},
    {"PayrollNumber", "Payroll Number", "@n6"},
    {"SubmitterName", "Submitter Name", "@s40"},
    {"SubmitterTitle", "Submitter Title", "@s30"},
    {"FBPaidToPlan", "FBP aid To Plan", "@n3"},
    {"FBPaidInCash", "FBP aid In Cash", "@n3"},
    {"CertifiedRemarks", "Certified Remarks", "@s120"},
    {"TaxState", "Tax State", "@s2"},
    {"UnempState", "Unemp State", "@s2"},
    {"WCState", "WCS tate", "@s2"},
    {"LBState", "LBS tate", "@s2"},
    {"TaxLocality", "Tax Locality", "@s5"},
    {"TaxLocality2", "Tax Locality 2", "@s5"},
    {"GoverningRegion", "Governing Region", "@s20"},
    {"County", "County", "@s20"},
    {"TaxID", "Tax ID", "@s20"},
    {"PeakEmploymentCount", "Peak Employment Count", "@n3"},
    {"PeakEmploymentDate", "Peak Employment Date", "@d17"},
    {"BillingTypes", "Billing Types", "@s5"},
    {"LaborMarkup", "Labor Markup", "@n-11.4"},
    {"MaterialMarkup", "Material Markup", "@n-11.4"},
    {"SubcontractMarkup", "Subcontract Markup", "@n-11.4"},
    {"EquipmentMarkup", "Equipment Markup", "@n-11.4"},
    {"GeneralMarkup", "General Markup", "@n-11.4"},
    {"BurdenMarkup", "Burden Markup", "@n-11.4"},
    {"LaborFlag", "Labor Flag", "@s1"},
    {"MaterialFlag", "Material Flag", "@s1"},
    {"SubcontractFlag", "Subcontract Flag", "@s1"},
    {"EquipmentFlag", "Equipment Flag", "@s1"},
    {"GeneralFlag", "General Flag", "@s1"},
    {"BurdenFlag", "Burden Flag", "@s1"},
    {"NextPhase", "Next Phase", "@n6"},
    {"UnitForQuantityCalc", "Unit For Quantity Calc", "@s5"},
    {"AIA", "AIA", "@n3"},
    {"PriorBilled", "Prior Billed", "@n14.2"},
    {"PriorStoredMaterial", "Prior Stored Material", "@n14.2"},
    {"PriorRetainage", "Prior Retainage", "@n14.2"},
    {"CurrentBilled", "Current Billed", "@n14.2"},
    {"CurrentStoredMaterial", "Current Stored Material", "@n14.2"},
    {"CurrentRetainage", "Current Retainage", "@n14.2"},
    {"PendingBilled", "Pending Billed", "@n14.2"},
    {"PendingStoredMaterial", "Pending Stored Material", "@n14.2"},
    {"PendingRetainage", "Pending Retainage", "@n14.2"},
    {"DefaultAIARetainage", "Default AIA Retainage", "@n4~%~"},
    {"AIAState", "AIAS tate", "@s15"},
    {"AIACounty", "AIAC ounty", "@s15"},
    {"AIAPrintArchitect", "AIAP rint Architect", "@n3"},
    {"AIAStartDate", "AIAS tart Date", "@d1"},
    {"AIAEndDate", "AIAE nd Date", "@d1"},
    {"AIANotary", "AIAN otary", "@s40"},
    {"AIANotaryExpires", "AIAN otary Expires", "@d17"},
    {"AIAOwner", "AIAO wner", "@n3"},
    {"BillingDay", "Billing Day", "@n3"},
    {"PriorYearsCost", "Prior Years Cost", "@n-21.2"},
    {"PriorYearsProfit", "Prior Years Profit", "@n-21.2"},
    {"PriorYearsBillings", "Prior Years Billings", "@n-21.2"},
    {"EstimatedTotalCost", "Estimated Total Cost", "@n-21.2"},
    {"CompletionStatus", "Completion Status", "@s1"},
    {"TempCompStatus", "Temp Comp Status", "@s1"},
    {"DepartmentID", "Department ID", "@s5"},
    {"UD1", "User Defined Field 1", "@s40"},
    {"UD2", "User Defined Field 2", "@s40"},
    {"UD3", "User Defined Field 3", "@s40"},
    {"UD4", "User Defined Field 4", "@s40"},
    {"UD5", "User Defined Field 5", "@s40"},
    {"UD6", "User Defined Field 6", "@s40"},
    {"UD7", "User Defined Field 7", "@s40"},
    {"UD8", "User Defined Field 8", "@s40"},
    {"UD9", "User Defined Field 9", "@s40"},
    {"UD10", "User Defined Field 10", "@s40"},
    {"UD11", "UD 11", "@s40"},
    {"UD12", "UD 12", "@s40"},
    {"UD13", "UD 13", "@s40"},
    {"UD14", "UD 14", "@s40"},
    {"UD15", "UD 15", "@s40"},
    {"Classification", "Classification", "@s20"},
    {"RetentionReconciled", "Retention Reconciled", "@n-21.2"},
    {"TotalCostToDate", "Total Cost To Date", "@n-21.2"},
    {"UPB", "UPB", "@n3"},
    {"TagForClose", "Tag For Close", "@n3"},
    {"TargetFringes", "Target Fringes", "@n3"},
    {"AIAExtraColumns", "AIAE xtra Columns", "@n3"},
    {"ContractDate", "Contract Date", "@d17"},
    {"NoInsurance", "No Insurance", "@n3"},
    {"DefaultPONumber", "Default PON umber", "@s15"},
    {"AddFringe", "Add Fringe", "@n3"},
    {"BillingType", "Billing Type", "@s1"},
    {"TaxCode", "Tax Code", "@s10"},
    {"APTaxRate", "APT ax Rate", "@n-9.4"},
    {"BillingFrequency", "Billing Frequency", "@n3"},
    {"LastBillingDate", "Last Billing Date", "@d1b"},
    {"CreationDate", "Creation Date", "@d1b"},
    {"RoundCertFigures", "Round Cert Figures", "@n3"},
    {"Category", "Category", "@s1"},
    {"ShiftDifferential", "Shift Differential", "@s5"},
    {"AIAReadabilityBars", "AIAR eadability Bars", "@n3"},
    {"AIAReadabilityBarColor", "AIAR eadability Bar Color", "@n-14"},
    {"AIAArchitectTitle", "AIAA rchitect Title", "@s20"},
    {"ClaimNumber", "Claim Number", "@s20"},
    {"FPClosed", "FPC losed", "@n6"},
    {"DateClosed", "Date Closed", "@d17"},
    {"ARAccount", "ARA ccount", "@s12"},
    {"LotDescription", "Lot Description", "@s255"},
    {"SalesTaxAccrued", "Sales Tax Accrued", "@n-21.2"},
    {"SalesTaxpaid", "Sales Taxpaid", "@n-21.2"},
    {"ConstMgrCompanyName", "Const Mgr Company Name", "@s40"},
    {"CertCompany", "Cert Company", "@s40"},
    {"CertAddress1", "Cert Address 1", "@s40"},
    {"CertAddress2", "Cert Address 2", "@s40"},
    {"CertCity", "Cert City", "@s20"},
    {"CertState", "Cert State", "@s2"},
    {"CertZip", "Cert Zip", "@s10"},
    {"CertProvince", "Cert Province", "@s30"},
    {"CertCountry", "Cert Country", "@s30"},
    {"LastDateWorked", "Last Date Worked", "@d1b"},
    {"SCRNumber", "SCRN umber", "@s20"},
};

// The owner's fields, offered and bound under "ARC:". A row added here reaches coverCatalogue and
// bindCover together, so a form cannot be offered a customer field that the binding step does not
// try.
const JobField kCustomerFields[] = {
    {"CustomerID", "Customer ID", "@n_5"}, {"CustomerName", "Customer Name", "@s50"}, {"Address", "Address", "@s50"},
    {"Address2", "Address 2", "@s50"},     {"City", "City", "@s30"},                   {"State", "State", "@s2"},
    {"Zip", "Zip", "@s10"},
};

// The draw's own values: caption, name, picture, and the variable the name is bound to.
struct DrawValue {
  const char* caption;
  // The name is bound bare, with no file prefix, and is written to the catalogue exactly as it
  // stands here.
  const char* name;
  const char* picture;
  // Called when the bindings are made, not when the list is built, because the list is static and
  // built once while a value such as AppNoText exists separately in each thread.
  std::function<BoundRef()> ref;
};

// The lambda keeps a reference to v and not a copy, so v must outlive the static list that holds
// the lambda. It suits variables that last for the whole program, not locals.
template <class T>
std::function<BoundRef()> refTo(T& v) {
  return [&v] { return BoundRef::of(v); };
}
// Takes a member pointer and not an address, so PRINT is named only when the lambda runs and the
// binding refers to the print figures in use at that moment.
std::function<BoundRef()> fig(Decimal PrintFigures::*m) {
  return [m] { return BoundRef::of(PRINT.*m); };
}
// The same as fig for the text members, which are std::string and so need their own member pointer
// type.
std::function<BoundRef()> txt(std::string PrintFigures::*m) {
  return [m] { return BoundRef::of(PRINT.*m); };
}

// The one list behind both coverCatalogue and bindCover, so what the designer offers and what a
// print binds carry the same names. List order is catalogue order.
const std::vector<DrawValue>& drawValues() {
  using P = PrintFigures;
  // Not all of these come from PRINT: Period To, Project Number, Contract Date and the
  // distribution values read JCH directly, so they follow the job row in the buffer.
  // NtChgChangeOrder is offered under two names with different pictures, and a saved form may use
  // either, so keep both.
  static const std::vector<DrawValue> values = {
      {"Company Name", "CompanyName", "@s50", refTo(COMPANYNAME)},
      {"Company Address 1", "CompanyAddress1", "@s50", txt(&P::FromOne)},
      {"Company Address 2", "CompanyAddress2", "@s50", txt(&P::FromTwo)},
      {"Company Address 3", "CompanyAddress3", "@s50", txt(&P::FromThree)},
      {"User ID", "UserID", "@s3", refTo(USERID)},
      {"Customer Address 1", "CustomerAddress1", "@s50", txt(&P::OwnerOne)},
      {"Customer Address 2", "CustomerAddress2", "@s50", txt(&P::OwnerTwo)},
      {"Customer Address 3", "CustomerAddress3", "@s50", txt(&P::OwnerThree)},
      {"Job Address 1", "JobAddress1 ", "@s50", txt(&P::ProjectOne)},
      {"Job Address 2", "JobAddress2", "@s50", txt(&P::ProjectTwo)},
      {"Job Address 3", "JobAddress3", "@s50", txt(&P::ProjectThree)},
      {"Architect Address 1", "ArchitectAddress1", "@s50", txt(&P::ViaOne)},
      {"Architect Address 2", "ArchitectAddress2", "@s50", txt(&P::ViaTwo)},
      {"Architect Address 3", "ArchitectAddress3", "@s50", txt(&P::ViaThree)},
      {"Application Date", "ApplicationDate", "@d1b", refTo(DRAW.ApplicationDate)},
      {"Original Contract Sum", "OriginalContractSum", "@n-21.2b", fig(&P::OriginalContractSum)},
      {"Net Change by Change Orders", "NetChangeByChangeOrders", "@n-21.2b", fig(&P::NtChgChangeOrder)},
      {"Contract Sum to Date (Line 1 + Line 2)", "ContractSumToDate", "@n-21.2b", fig(&P::ContractSumToDate)},
      {"Total Completed and Stored to Date", "TotalCompletedAndStoredToDate", "@n-21.2b", fig(&P::TotCompStoreToDate)},
      {"Retainage Percent of Completed Work", "RetainagePercentOfCompletedWork", "@n-10.2", fig(&P::PercentOfCompletedWork)},
      {"Retainage Amount Completed Work", "RetainageAmountCompletedWork", "@n-21.2", fig(&P::RetainageA)},
      {"Retainage Percent of Stored Material", "RetainagePercentOfStoredMaterial", "@n-10.2", fig(&P::PercentOfStoredMateial)},
      {"Retainage Amount Stored Material", "RetainageAmountStoredMaterial", "@n-21.2", fig(&P::RetainageB)},
      {"Total Retainage", "TotalRetainage", "@n-21.2", fig(&P::TotRetainage)},
      {"Total Earned Less Retainage", "TotalEarnedLessRetainage", "@n-21.2", fig(&P::TotEarnLessRetain)},
      {"Less Previous Certificates", "LessPreviousCertificates", "@n-21.2", fig(&P::PreviousCertificates)},
      {"Current Payment Due", "CurrentPaymentDue", "@n-21.2", fig(&P::CurrentPayment)},
      {"Balance to Finish Plus Retainage", "BalanceToFinishPlusRetainage", "@n-21.2", fig(&P::BalanceToFinishPlusRetainage)},
      {"Previous Additive Change Orders", "PreviousAdditiveChangeOrders", "@n-21.2", fig(&P::PrevAdd)},
      {"Current Additive Change Orders", "CurrentAdditiveChangeOrders", "@n-21.2", fig(&P::CurrentAdd)},
      {"Total Additive Change Orders", "TotalAdditiveChangeOrders", "@n-21.2", fig(&P::TotalAdd)},
      {"Previous Deductive Change Orders", "PreviousDeductiveChangeOrders", "@n-21.2", fig(&P::PrevDed)},
      {"Current Deductive Change Orders", "CurrentDeductiveChangeOrders", "@n-21.2", fig(&P::CurrentDed)},
      {"Total Deductive Change Orders", "TotalDeductiveChangeOrders", "@n-21.2", fig(&P::TotalDed)},
      {"Net Changes by Change Order", "NetChangesByChangeOrder", "@n-21.2", fig(&P::NtChgChangeOrder)},
      {"Period To", "PeriodTo", "@d1b", refTo(JCH.AIAEndDate)},
      {"Project Number", "ProjectNumber", "@s20", refTo(JCH.ArchitectJobNo)},
      {"Contract Date", "ContractDate", "@d1b", refTo(JCH.ArchitectContractDate)},
      {"Distribution to Owner", "DistributionToOwner", "@n1", refTo(JCH.DistOwner)},
      {"Distribution to Architect", "DistributionToArchitect", "@n1", refTo(JCH.DistArchitect)},
      {"Distribution to Contractor", "DistributionToContractor", "@n1", refTo(JCH.DistContractor)},
      {"Distribution to Other 1", "DistributionToOther1", "@n1", refTo(JCH.DistOther1)},
      {"Distribution to Other 1 Description", "DistributionToOther1Description", "@s15", refTo(JCH.DistOther1Desc)},
      {"Distribution to Other 2", "DistributionToOther2", "@n1", refTo(JCH.DistOther2)},
      {"Distribution to Other 2 Description", "DistributionToOther2Description", "@s15", refTo(JCH.DistOther2Desc)},
      {"Job Filter", "JobFilter", "@s10", refTo(JOBFIELD)},
      {"Application Number", "AppNo", "@s6", [] { return BoundRef::of(AppNoText()); }},
  };
  return values;
}

}  // namespace

// The application number as the designer reads it (text 6).
Str<6>& AppNoText() {
  // One text per thread, returned by reference so that a binding can point at it. A binding made
  // on one thread refers to that thread's text and must not be used after the thread ends.
  thread_local Str<6> text;
  return text;
}

namespace {


// What the continuation sheet shows of a phase beyond its fields, worked out by the rules of
// the draw list (phaseFigures) as each row is read: a form never works a figure out itself.
struct PhaseValues {
  Str<30> description;
  Decimal storedToDate, billedToDate, percentComplete, balance, retainage, retainagePercent;
  // Works from whatever row is in JCP, so it must run after a phase is read and before anything
  // uses the values, the filter included.
  void take() {
    const PhaseFigures f = phaseFigures(JCP);
    description = phaseDescription(JCP);
    storedToDate = f.storedToDate;
    billedToDate = f.billedToDate;
    // The percentage arrives as a double and is brought to two decimals, matching the two the
    // picture @n-8.2 shows; 33.3333 becomes 33.33.
    percentComplete = Decimal::fromDouble(f.completedPercent, 2);
    balance = f.balance;
    retainage = f.retainage;
    retainagePercent = f.retainagePercent;
  }
};
// One set per thread, always the same object for that thread. The bindings are made once before
// the rows are read, and each later take() overwrites the object in place so the bound names show
// the new row.
PhaseValues& phaseValues() {
  thread_local PhaseValues v;
  return v;
}

// phaseValues() is called inside the lambda, so the reference is to the object of the thread that
// makes the bindings, not of the thread that first built the list.
template <class M>
std::function<BoundRef()> phaseValue(M PhaseValues::*m) {
  return [m] { return BoundRef::of(phaseValues().*m); };
}

// Shared by continuationCatalogue and bindContinuation, like drawValues for the cover. The phase
// figures here are filled by PhaseValues::take, so a new figure needs a member there, an
// assignment in take() and a row here.
const std::vector<DrawValue>& continuationValues() {
  using V = PhaseValues;
  static const std::vector<DrawValue> values = {
      {"Company Name", "CompanyName", "@s50", refTo(COMPANYNAME)},
      {"User ID", "UserID", "@s3", refTo(USERID)},
      {"Phase Description", "PhaseDescription", "@s30", phaseValue(&V::description)},
      {"Stored to Date", "StoredToDate", "@n-21.2", phaseValue(&V::storedToDate)},
      {"Completed and Stored to Date", "BilledToDate", "@n-21.2", phaseValue(&V::billedToDate)},
      {"Percent Complete", "PercentComplete", "@n-8.2", phaseValue(&V::percentComplete)},
      {"Balance to Finish", "BalanceToFinish", "@n-21.2", phaseValue(&V::balance)},
      {"Retainage to Date", "RetainageToDate", "@n-21.2", phaseValue(&V::retainage)},
      {"Retainage Percent", "RetainagePercent", "@n-8.2", phaseValue(&V::retainagePercent)},
  };
  return values;
}

// A field's name split into words as the designer shows it: a blank before a capital after a
// small letter, before a digit after a letter, and before a small letter after two capitals.
std::string fieldCaption(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast matters because the character tests are undefined for negative values, which a
    // plain char can hold.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    // The first character never gets a blank before it, and the test also keeps at(i - 1) inside
    // the name.
    if (i > 0) {
      const bool capital = std::isupper(at(i)), small = std::islower(at(i)), digit = std::isdigit(at(i));
      // The look two places back is guarded by i > 1; without it the second character would index
      // before the start of the name.
      if ((capital && std::islower(at(i - 1))) || (digit && std::isalpha(at(i - 1))) ||
          (small && i > 1 && std::isupper(at(i - 1)) && std::isupper(at(i - 2))))
        out += ' ';
    }
    out += name[i];
  }
  return out;
}

// The phase's fields as the designer offers them, in record order (none that holds no value
// an expression can read).
std::vector<JobField> phaseFields() {
  // JobField holds bare pointers, so the caption texts must outlive this call. They are built once
  // into a static vector and never changed afterwards, which keeps the pointers handed out valid.
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> c;
    for (const db::FieldDef& f : JCPHASE_Rec::def().fields) c.push_back(fieldCaption(f.name));
    return c;
  }();
  // Kept static for the same reason as the captions, and built over the same field list in the
  // same order, so one index serves all three.
  static const std::vector<std::string> pictures = [] {
    std::vector<std::string> c;
    for (const db::FieldDef& f : JCPHASE_Rec::def().fields) c.push_back(f.defaultPicture());
    return c;
  }();
  std::vector<JobField> out;
  const auto& fields = JCPHASE_Rec::def().fields;
  // Fields without a bind are skipped only here. They still hold their places in captions and
  // pictures; leaving them out there would pair later fields with the wrong text.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].bind != nullptr) out.push_back({fields[i].name.c_str(), captions[i].c_str(), pictures[i].c_str()});
  return out;
}

// Binds each listed field to the variable that lookupName finds for its prefixed name. Both
// callers install the field resolver first.
void bindFields(const char* prefix, const std::vector<JobField>& fields) {
  for (const JobField& f : fields) {
    const std::string name = std::string(prefix) + f.field;
    // A name that is not found is passed over without a message, so one unknown field does not
    // stop the others from being bound.
    if (std::optional<BoundRef> ref = lookupName(name)) BIND(name, *ref);
  }
}

// Called inside the PUSHBIND scope that runDesigner opens, after the files are opened and before
// the form is loaded.
void bindCover() {
  db::installFieldResolver();
  bindFields("JCH:", std::vector<JobField>(std::begin(kJobFields), std::end(kJobFields)));
  bindFields("ARC:", std::vector<JobField>(std::begin(kCustomerFields), std::end(kCustomerFields)));
  // The list binds AppNoText() and not PRINT.AppNo, so the number has to be copied across before
  // the print. A later change to PRINT.AppNo does not reach the form. The caller's earlier text
  // was already saved by runDesigner's snapshot.
  AppNoText() = PRINT.AppNo;
  for (const DrawValue& v : drawValues()) BIND(v.name, v.ref());
}

// The phase's and the job's fields share names such as JobID, and the prefixes JCP: and JCH: keep
// the two apart. The figures are bound here but filled row by row later, in
// PhaseSnapshot::rowRead.
void bindContinuation() {
  db::installFieldResolver();
  bindFields("JCP:", phaseFields());
  bindFields("JCH:", std::vector<JobField>(std::begin(kJobFields), std::end(kJobFields)));
  for (const DrawValue& v : continuationValues()) BIND(v.name, v.ref());
}

// The computed values the engine keeps per row (the current and the previous).
struct CoverSnapshot {
  // The same type serves two ends: the engine's current and previous rows, and the caller's state
  // that runDesigner saves and puts back. take() and put() must therefore cover the same members;
  // one missing from either would be lost or overwritten.
  JCHEADER_Rec job{};
  ARCUST_Rec customer{};
  Str<40> company;
  Str<3> user;
  PrintFigures figures;
  Date applicationDate = 0;
  Str<10> jobField;
  Str<6> appNo;
  // The cover works out nothing per row, but DrawEngine::NextRecord calls rowRead on whichever
  // snapshot type it was given, so the function must exist.
  static void rowRead() {}
  void take() {
    job = JCH;
    customer = ARC;
    company = COMPANYNAME;
    user = USERID;
    figures = PRINT;
    // Only this field of DRAW is kept because it is the only one drawValues binds. Binding another
    // DRAW field means adding it here and in put().
    applicationDate = DRAW.ApplicationDate;
    jobField = JOBFIELD;
    appNo = AppNoText();
  }
  // Writes into the shared variables themselves, because the bound names read those and not the
  // snapshot.
  void put() const {
    JCH = job;
    ARC = customer;
    COMPANYNAME = company;
    USERID = user;
    PRINT = figures;
    DRAW.ApplicationDate = applicationDate;
    JOBFIELD = jobField;
    AppNoText() = appNo;
  }
};

struct PhaseSnapshot {
  JCPHASE_Rec phase{};
  JCHEADER_Rec job{};
  Str<40> company;
  Str<3> user;
  // A copy of the worked-out figures, so that going back to a row brings back its figures with its
  // fields without working them out again.
  PhaseValues values;
  // The row's own figures, for the form's filter as for its bands.
  static void rowRead() { phaseValues().take(); }
  void take() {
    phase = JCP;
    job = JCH;
    company = COMPANYNAME;
    user = USERID;
    values = phaseValues();
  }
  // Phase and figures go back together. Restoring JCP alone would leave the bound figures showing
  // a different phase from the bound fields.
  void put() const {
    JCP = phase;
    JCH = job;
    COMPANYNAME = company;
    USERID = user;
    phaseValues() = values;
  }
};

// The row source handed to the report engine: it opens the view, delivers rows that pass the
// form's filter, and saves or restores rows. Snapshot supplies rowRead, take and put, and must
// agree with the cover flag, which picks the join.
template <class Snapshot>
class DrawEngine : public CRuntimeReport {
 public:
  DrawEngine(const db::File& primary, bool cover) : view_(primary), cover_(cover) {}

  // Sets up the join, order and filter and only then opens the view. The filter is not given to
  // the view; it is compiled here and tested row by row in NextRecord.
  bool OpenView() override {
    // Each job with its owner; each phase with its job.
    if (cover_) view_.join(ARCUST, ARC.KEYCUSTOMERID, {JCH.CustomerID});
    else view_.join(JCHEADER, JCH.KEYJOBID, {JCP.JobID});
    // A form without an order leaves the view's own order as it is.
    if (!Order.empty()) view_.setOrder(Order);
    std::string filter = Filter;
    // A leading "=" means that the rest is an expression whose result is the text of the filter.
    // It is evaluated once, here, before a row is read; the resulting text is then parsed and
    // tested on each row.
    if (!filter.empty() && filter.front() == '=') {
      std::string result = EVALUATE(filter.substr(1));
      if (ERRORCODE() != 0) {
        ui::MESSAGE(ERROR() + ":|" + filter, "", ui::ICON::Hand);
        // A condition no row meets. After the message the print finds no records instead of
        // printing rows the user meant to leave out.
        result = "0 = 1";
      }
      filter = result;
    }
    // An empty filter, including an empty result from a "=" filter, gives a default Expression and
    // draws no error message.
    filter_ = filter.empty() ? Expression() : parseExpression(filter);
    if (!filter.empty() && !filter_.ok()) {
      ui::MESSAGE(std::string("The form's filter is not an expression:|") + filter, "", ui::ICON::Hand);
      // NextRecord lets a row through whenever filter_ is not ok, so leaving the failed parse in
      // place would print the whole table. It is replaced by a valid condition that is never true.
      filter_ = parseExpression("0 = 1");
    }
    return view_.open();
  }
  // Returns 0 with a passing row in the buffers, or a nonzero code when the view has no more rows.
  // Rows that fail the filter are skipped inside the loop and not reported to the engine.
  int NextRecord() override {
    while (view_.next()) {
      // Must come before the filter test: the filter may name a figure such as BalanceToFinish,
      // which would otherwise still belong to the row before.
      Snapshot::rowRead();
      if (!filter_.ok() || evaluateFilter(filter_)) return 0;
    }
    // The end of the rows without an error still has to return something nonzero, since 0 means
    // that a row was read. A real error keeps its own code.
    const int code = ERRORCODE() == 0 ? 33 : ERRORCODE();
    // The message is for a run that delivered nothing. Reaching the end after some rows is the
    // normal finish and stays silent.
    if (RecordsRead() == 0)
      ui::MESSAGE(ReportName + "\r\n\r\n" + designer::NLS("NoRecordsFound", "Message", "", "No records found!"),
                  designer::NLS("NoRecordsFound", "Caption", "", "Report"), ui::ICON::Hand);
    return code;
  }
  void CloseView() override { view_.close(); }
  void SaveRecord() override {
    // The order matters: the old current row moves to previous_ before the buffers are taken. The
    // other way round, both would hold the new row.
    previous_ = current_;
    current_.take();
  }
  void RestoreRecord() override { current_.put(); }
  void RestorePrevious() override { previous_.put(); }

  void Preview(std::vector<std::string>& pages) override {
    if (pages.empty()) {
      ui::MESSAGE("Nothing to Preview.", "NOTE...", ui::ICON::Exclamation);
      return;
    }
    // The form's number of copies goes into the report settings before the preview opens. The same
    // settings object is passed to the preview and read again below for copies and collation.
    EngineReport().copies = Copies;
    preview::PreviewOptions options;
    options.zoom = 100;
    options.zoomFlags = preview::previewZoomFlags(GLO.PREVIEWZOOM);
    options.iniFile = "CPCSRPTS.INI";
    GLOBALRESPONSE = preview::PRINTPREVIEW(pages, EngineReport(), options);
    // Only a response of 1 prints; with any other answer the pages are shown and then dropped.
    if (GLOBALRESPONSE == 1) {
      // Copies are arranged in a separate list, so the engine's own pages stay as they were.
      std::vector<std::string> list = pages;
      preview::HANDLECOPIES(list, EngineReport().copies, EngineReport().collate);
      preview::FlushPreview(list, EngineReport());
    }
  }

 private:
  db::View view_;
  bool cover_;
  Expression filter_;
  // Both start as empty records. After the first SaveRecord previous_ still holds the empty one,
  // and restoring it then would blank the bound row values.
  Snapshot current_, previous_;
};

// Opens a table for the length of a block only if it was not open already, and closes it only in
// that case, so a table the caller has open stays open.
struct Opened {
  const db::File& f;
  // Set from the result of OPEN, and left false when the table was open before.
  bool mine = false;
  explicit Opened(const db::File& file) : f(file) {
    if (!db::isOpen(f)) mine = OPEN(f);
  }
  ~Opened() {
    if (mine) CLOSE(f);
  }
};

// The caller's row of a table the engine walks on the shared buffer (the engine binds its
// names to JCH, ARC and JCP and reads every row of the view into them): its contents and the
// row it was read from are put back when the print or the designer is done, so the caller's
// next save writes its own row and not the last one walked.
template <class Rec>
class KeptRow {
 public:
  // Runs before the engine touches the buffer. The position is asked for only when the table is
  // open; otherwise 0 is kept, meaning that there is no row to go back to.
  explicit KeptRow(Rec& buffer)
      : buffer_(buffer), saved_(buffer), position_(db::isOpen(db::File(buffer)) ? POSITION(db::File(buffer)) : 0) {}
  ~KeptRow() {
    // The table may have been closed since the constructor ran, so being open is tested again. In
    // that case only the buffer's contents are put back.
    if (position_ != 0 && db::isOpen(db::File(buffer_))) {
      // REGET can change the error state, so the code and its texts are kept first and set again
      // after it. The caller then sees the outcome of the run, not that of this clean-up.
      const int code = ERRORCODE();
      const std::string text = code ? ERROR() : std::string(), file = code ? ERRORFILE() : std::string(),
                        key = code ? ERRORKEY() : std::string();
      (void)REGET(db::File(buffer_), position_);
      if (code) setError(code, text, file, key);
      else clearError();
    }
    // Must follow REGET, which reads the stored row into the buffer. Copying last brings back
    // edits the caller had made but not yet saved.
    buffer_ = saved_;
  }
  // A copy would put the row back a second time, possibly over newer contents, so copying is ruled
  // out.
  KeptRow(const KeptRow&) = delete;
  KeptRow& operator=(const KeptRow&) = delete;

 private:
  Rec& buffer_;
  Rec saved_;
  std::int64_t position_;
};

DrawDesignerObserver& observer() {
  // Empty until setDrawDesignerObserver fills it; runDesigner tests for that before calling it.
  static DrawDesignerObserver o;
  return o;
}

Long threadNumber() {
  // The mask keeps the number within 31 bits and so not negative, and the final bit keeps it from
  // being 0, which in DESKTOPTHREAD means that no designer is open. A hash of 6 gives 7, and so
  // does 7, so the number marks "in use" and does not identify a thread.
  return static_cast<Long>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0x7fffffff) | 1;
}

// Runs one print or one designer session for a kind of form. It saves the caller's rows and
// values, binds the names, loads the form, then processes or edits it, and leaves the outcome in
// GLOBALRESPONSE. The destructors of the locals put the caller's state back in reverse order: the
// snapshot first, then the kept rows.
template <class Snapshot>
void runDesigner(const std::string& own, const db::File& primary, const db::File& joined, bool cover) {
  // Everything the engine's rows overwrite: the buffers first, then the values bound beside them.
  KeptRow<JCHEADER_Rec> job(JCH);
  KeptRow<ARCUST_Rec> customer(ARC);
  KeptRow<JCPHASE_Rec> phase(JCP);
  // Holds what the KeptRow objects do not: the company, the user and, by kind, the print figures
  // or the phase figures.
  Snapshot caller;
  caller.take();
  // Restoring from a destructor covers an exception as well as a normal return.
  struct PutBack {
    Snapshot& s;
    ~PutBack() { s.put(); }
  } putBack{caller};
  DrawEngine<Snapshot> engine(primary, cover);
  engine.SetFieldTree(cover ? coverCatalogue() : continuationCatalogue());
  const Long action = FRB::REPORTEDITACTION;
  // The request is read once and cleared at once, so a later call prints unless the designer is
  // asked for again. 0 prints; any other value opens the designer.
  FRB::REPORTEDITACTION = 0;
  // The answer for the paths that do not finish: a form that fails to load for printing, one of
  // the wrong type, or a designer that is already open.
  int completion = RequestCancelled;
  // Opens a binding scope for the names bound below; the POPBIND near the end closes it. A new
  // early return between the two would leave the scope open.
  PUSHBIND(true);
  FRB::LIBLANGUAGE = "English";
  engine.ReportSearchPath = FRB::REPORTSEARCHPATH.clip();
  engine.FullFileName = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), FRB::REPORTFILENAME.clip());
  // A print asked for without a form (from the host's menu, say) prints a saved form of its
  // kind that the user picks from the forms folder.
  const auto formToPrint = [&] {
    if (engine.FullFileName.empty())
      if (const std::optional<std::string> chosen = designer::pickSavedForm(own)) engine.FullFileName = *chosen;
    // Still empty means that the user picked nothing, which the caller of this lambda treats as a
    // cancelled print.
    return !engine.FullFileName.empty();
  };
  // The action is tested first, so the forms list is offered only for a print. The designer goes
  // on without a file and starts a new form.
  if (action == 0 && !formToPrint()) {
    completion = RequestCancelled;  // none named, none picked: nothing printed
  } else if (action == 0) {
    engine.ReportType = own;
    // Opened after the KeptRow objects looked at the tables. A table opened only here therefore
    // has no kept position, and it is closed at the end of this block, before those objects run
    // their destructors.
    Opened a(primary), b(joined);
    // The names are bound before the form is loaded, so they are in place for the form's
    // expressions and its filter.
    if (cover) bindCover();
    else bindContinuation();
    if (!engine.LoadReport()) {
      ui::MESSAGE(engine.LastError(), "", ui::ICON::Asterisk);
    } else if (CLIP(engine.ReportType) != own) {
      ui::BEEP(ui::SOUND::SystemExclamation);
      ui::MESSAGE(engine.FullFileName + " File contain report of type \"" + CLIP(engine.ReportType) +
                      "\". Required report type: \"" + own + "\"!",
                  "Different report type", ui::ICON::Hand);
    } else {
      // The count is of the whole primary table, before the form's filter, so it can exceed the
      // number of rows printed.
      completion = engine.ProcessData(RECORDS(primary));
      // Called after a print that got as far as processing, whatever its completion, while the
      // engine is still alive. Designer sessions do not reach it.
      if (observer()) observer()(engine);
    }
  } else if (FRB::DESKTOPTHREAD == 0) {
    // Marks the designer as open. While this is not 0, another request to design falls through
    // both branches and returns as cancelled without a message.
    FRB::DESKTOPTHREAD = threadNumber();
    // The designer's preview reads the print's rows.
    Opened a(primary), b(joined);
    if (cover) bindCover();
    else bindContinuation();
    // No file named, or one that will not load, both lead to a blank form of this kind. Type, name
    // and contents are all reset, so nothing half loaded stays behind.
    if (engine.FullFileName.empty() || !engine.LoadReport()) {
      engine.ReportType = own;
      engine.ReportName = "New report";
      engine.Form() = designer::FormFile{};
    }
    completion = engine.EditPage();
    FRB::DESKTOPTHREAD = 0;
  }
  POPBIND();
  // Set last, so it replaces the response that Preview stored in the same variable. The caller
  // sees how the whole run ended, not what was pressed in the preview.
  GLOBALRESPONSE = completion;
}

}  // namespace

// Replaces the observer set before, so only one is held at a time. An empty one switches the call
// off.
void setDrawDesignerObserver(DrawDesignerObserver o) { observer() = std::move(o); }

// Builds the field tree as one bar-separated text: the job's fields, its owner's, then the draw's
// own values. Each part must end in a bar, since the next is appended directly.
std::string coverCatalogue() {
  std::string t = "@ProcessedFiles|1|0|PrintAIACoverFM||'JCHeader'|2|-1|JCHeader||";
  // For the job's JobID this adds "Job ID|5|2|JCH:JobID|@s10|".
  for (const JobField& f : kJobFields) t += std::string(f.caption) + "|5|2|JCH:" + f.field + "|" + f.picture + "|";
  t += "'ARCust'|4|-2|ARCust||";
  for (const JobField& f : kCustomerFields) t += std::string(f.caption) + "|5|3|ARC:" + f.field + "|" + f.picture + "|";
  t += "@Others|1|0| ||@Data|2|-1| ||";
  // These values carry no file prefix, just as bindCover binds them: "Period
  // To|5|2|PeriodTo|@d1b|".
  for (const DrawValue& v : drawValues()) t += std::string(v.caption) + "|5|2|" + v.name + "|" + v.picture + "|";
  return t;
}

// The same layout as coverCatalogue with the phase as the leading table and the job beneath it.
// The job's fields therefore carry a 3 where the cover gives them a 2, but keep the same JCH:
// names.
std::string continuationCatalogue() {
  std::string t = "@ProcessedFiles|1|0|PrintAIAContinuationFM||'JCPhase'|2|-1|JCPhase||";
  for (const JobField& f : phaseFields()) t += std::string(f.caption) + "|5|2|JCP:" + f.field + "|" + f.picture + "|";
  t += "'JCHeader'|4|-2|JCHeader||";
  for (const JobField& f : kJobFields) t += std::string(f.caption) + "|5|3|JCH:" + f.field + "|" + f.picture + "|";
  t += "@Others|1|0| ||@Data|2|-1| ||";
  for (const DrawValue& v : continuationValues()) t += std::string(v.caption) + "|5|2|" + v.name + "|" + v.picture + "|";
  return t;
}

// The snapshot type, the two tables and the flag belong together: true makes OpenView join ARCUST
// to the job, so the primary table must be JCHEADER. The text is also the report type a form must
// carry to be printed.
void PrintAIACoverFM() { runDesigner<CoverSnapshot>("PrintAIACoverFM", JCHEADER, ARCUST, true); }
// Here false makes OpenView join JCHEADER to each phase, so JCPHASE must lead, and PhaseSnapshot
// is needed to work out the figures of each row.
void PrintAIAContinuationFM() { runDesigner<PhaseSnapshot>("PrintAIAContinuationFM", JCPHASE, JCHEADER, false); }

}  // namespace crv::draws
