// The data sets of the designer prints: what each print offers a user's form.
#include <string>
#include <utility>
#include <vector>

#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arspcust.h"
#include "platform/suite/crvdata/ar/arspinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "reports/designer/designerprint.h"
#include "reports/statements/statements.h"

namespace crv::ar {

namespace {

// Describes five designer prints as DataSet values: tables with their fields and display pictures,
// globals, and the joins that tie the tables together. FieldPic rows pair a field label with its
// picture, and listOf turns such a table into the list a DataSetTable takes. The statement print
// works differently: it takes its fields from the records through fieldRange and then replaces
// pictures by label. Each Print function builds its set afresh and hands it to RunDesignerPrint,
// while the join lambdas read record fields and USERID only when they are called.
struct FieldPic {
  const char* label;
  const char* picture;
};

// These rows go into the aging, job status and receipt sets, so a change here reaches three
// prints. An invoice field gets into those sets only through a row here, and the rows keep this
// order. In a picture such as @n-21.2 the width of 21 counts sign and separators, and two decimals
// are shown, so -1234.5 appears as -1,234.50. An empty picture means that this table sets none.
const FieldPic kARINVFields[] = {
    {"ARI:InvoiceID", "@n_7"},
    {"ARI:BatchNo", ""},
    {"ARI:Posted", "@n3"},
    {"ARI:PrePaid", "@n3"},
    {"ARI:FPPosted", "@n6"},
    {"ARI:FPPostedLabel", ""},
    {"ARI:CustomerID", "@n_5"},
    {"ARI:ShipToType", ""},
    {"ARI:ShipToJob", ""},
    {"ARI:ShipToVendor", "@n13"},
    {"ARI:ShipToCustomer", "@n13"},
    {"ARI:ShipToName", ""},
    {"ARI:ShipToAddress1", ""},
    {"ARI:ShipToAddress2", ""},
    {"ARI:ShipToCity", ""},
    {"ARI:ShipToState", ""},
    {"ARI:ShipToZip", ""},
    {"ARI:WorkOrder", ""},
    {"ARI:PurchaseOrderID", ""},
    {"ARI:Terms", ""},
    {"ARI:PrintFlag", "@n3"},
    {"ARI:EnterDate", "@d17"},
    {"ARI:Type", "@n1"},
    {"ARI:AIADraw", "@n3"},
    {"ARI:InvoiceNo", ""},
    {"ARI:InvoiceDate", "@d17"},
    {"ARI:PayStatusFlag", ""},
    {"ARI:DuePaidHist", ""},
    {"ARI:DiscountFlag", "@n3"},
    {"ARI:PartialPayment", "@n3"},
    {"ARI:DueDate", "@d17"},
    {"ARI:DueDays", "@n-7"},
    {"ARI:DiscountDays", "@n-7"},
    {"ARI:PendingPayments", "@n-21.2"},
    {"ARI:PendingDiscounts", "@n-21.2"},
    {"ARI:PendingRetention", "@n-21.2"},
    {"ARI:AmountReconciled", "@n-21.2"},
    {"ARI:DiscountReconciled", "@n-21.2"},
    {"ARI:RetentionReconciled", "@n-21.2"},
    {"ARI:PaidDate", "@d17"},
    {"ARI:JobID", ""},
    {"ARI:CostCode", ""},
    {"ARI:GLAccount", ""},
    {"ARI:FPPaid", ""},
    {"ARI:FPPaidLabel", ""},
    {"ARI:CheckNo", ""},
    {"ARI:TaxRate1", "@n7.3"},
    {"ARI:Tax1", "@n14.2"},
    {"ARI:TaxRate2", "@n7.3"},
    {"ARI:Tax2", "@n14.2"},
    {"ARI:TaxRate3", "@n7.3"},
    {"ARI:Tax3", "@n14.2"},
    {"ARI:Tax4", "@n-21.2"},
    {"ARI:Tax5", "@n-21.2"},
    {"ARI:DiscountRate", "@n6.2"},
    {"ARI:Discount", "@n14.2"},
    {"ARI:RetentionRate", "@n6.2"},
    {"ARI:Retention", "@n14.2"},
    {"ARI:DiscountExpires", "@d1"},
    {"ARI:Description", ""},
    {"ARI:Freight", "@n$-11.2"},
    {"ARI:MiscCharge", "@n$-11.2"},
    {"ARI:DiscTerms", ""},
    {"ARI:Amount", "@n$15.2"},
    {"ARI:PercentBilled", "@n6.2"},
    {"ARI:RetentionBillingsApplied", "@n14.2"},
    {"ARI:RetentionToBePosted", "@n14.2"},
    {"ARI:PreTaxAmount", "@n-21.2"},
    {"ARI:CurrentReceipt", "@n13"},
    {"ARI:ReceivedThisReceipt", "@n-19.2"},
    {"ARI:DiscRetThisReceipt", "@n-21.2"},
    {"ARI:ReceivedThisReceiptOld", "@n-21.2"},
    {"ARI:DiscRetThisReceiptOld", "@n-21.2"},
    {"ARI:StatementPrinted", "@n3"},
    {"ARI:Memo", ""},
    {"ARI:TaxCode", ""},
    {"ARI:AutoBillPosition", "@n13"},
    {"ARI:TaxOnFreight", "@n-21.2"},
    {"ARI:UnitPriceBilling", "@n3"},
};
// Only the aging set uses these rows. Quantity shows four decimals and UnitPrice fifteen, while
// Amount shows two, so a quantity of 2.5 appears as 2.5000.
const FieldPic kARDETAILFields[] = {
    {"ARD:Text", ""},
    {"ARD:DetailID", "@n13"},
    {"ARD:InvoiceID", "@n13"},
    {"ARD:ItemID", ""},
    {"ARD:Description", ""},
    {"ARD:Quantity", "@n-23.4"},
    {"ARD:UnitName", ""},
    {"ARD:UnitPrice", "@n-38.15"},
    {"ARD:Amount", "@n-14.2"},
    {"ARD:Taxable", "@n3"},
    {"ARD:EquipmentRental", "@n3"},
    {"ARD:EquipmentID", ""},
    {"ARD:GLAccount", ""},
    {"ARD:TaxAmount", "@n14.2"},
    {"ARD:TotalAmount", "@n14.2"},
    {"ARD:TextFlag", "@n3"},
    {"ARD:RelieveInventory", "@n3"},
    {"ARD:LocationID", ""},
    {"ARD:BinID", ""},
    {"ARD:InventoryType", ""},
    {"ARD:SerialID", "@n13"},
    {"ARD:CostCodeBilling", "@n3"},
    {"ARD:CostOfGoodsSold", "@n-21.2"},
    {"ARD:SequenceNo", "@n13"},
};
// Four sets share these rows: aging, customer, job status and receipt. The user defined fields
// offered are UD1 to UD10; another field of the record joins these sets only when it gets a row.
// The underscore in @n_5 leaves out the thousands separator, so customer 12345 appears as 12345
// and not as 12,345.
const FieldPic kARCUSTFields[] = {
    {"ARC:CustomerID", "@n_5"},
    {"ARC:OneTimeCustomer", "@n3"},
    {"ARC:CustomerName", ""},
    {"ARC:Address", ""},
    {"ARC:Address2", ""},
    {"ARC:City", ""},
    {"ARC:State", ""},
    {"ARC:Zip", ""},
    {"ARC:Phone", ""},
    {"ARC:Fax", ""},
    {"ARC:Email", ""},
    {"ARC:WebSite", ""},
    {"ARC:Contact", ""},
    {"ARC:Type", ""},
    {"ARC:Active", "@n3"},
    {"ARC:TaxRate", "@n10.3"},
    {"ARC:TaxRate2", "@n10.3"},
    {"ARC:TaxRate3", "@n10.3"},
    {"ARC:TaxDesc", ""},
    {"ARC:TaxDesc2", ""},
    {"ARC:TaxDesc3", ""},
    {"ARC:CurrentBalance", "@n14.2"},
    {"ARC:AmountLastPayment", "@n14.2"},
    {"ARC:DateLastPayment", "@d17"},
    {"ARC:DueTerms", ""},
    {"ARC:DueType", ""},
    {"ARC:DueDays", "@n2"},
    {"ARC:DiscountTerms", ""},
    {"ARC:DiscountType", ""},
    {"ARC:DiscountDays", "@n2"},
    {"ARC:DiscountRate", "@n5.2"},
    {"ARC:FinanceCharge", "@n-7.2"},
    {"ARC:CreditLimit", "@n-21.2"},
    {"ARC:QualifierField", ""},
    {"ARC:PriceLevel", "@n3"},
    {"ARC:Comment1", ""},
    {"ARC:Comment2", ""},
    {"ARC:Aging0", "@n3"},
    {"ARC:Aging1", "@n3"},
    {"ARC:Aging2", "@n3"},
    {"ARC:Aging3", "@n3"},
    {"ARC:Aging4", "@n3"},
    {"ARC:Aging5", "@n3"},
    {"ARC:UD1", ""},
    {"ARC:UD2", ""},
    {"ARC:UD3", ""},
    {"ARC:UD4", ""},
    {"ARC:UD5", ""},
    {"ARC:UD6", ""},
    {"ARC:UD7", ""},
    {"ARC:UD8", ""},
    {"ARC:UD9", ""},
    {"ARC:UD10", ""},
    {"ARC:ShipToName", ""},
    {"ARC:ShipToAddress1", ""},
    {"ARC:ShipToAddress2", ""},
    {"ARC:ShipToCity", ""},
    {"ARC:ShipToState", ""},
    {"ARC:ShipToZip", ""},
    {"ARC:TaxCode", ""},
};
// Only the customer set uses these rows. A note can carry the number of a vendor, customer,
// employee or job, but the join of that set matches on CustomerID alone.
const FieldPic kNOTESFields[] = {
    {"NOTE:Note", ""},
    {"NOTE:RecordID", "@n13"},
    {"NOTE:VendorID", "@n_5"},
    {"NOTE:CustomerID", "@n_5"},
    {"NOTE:EmployeeID", "@n13"},
    {"NOTE:JobID", ""},
    {"NOTE:Date", "@d1"},
    {"NOTE:Heading", ""},
};
// Only the job status set uses these rows. Most text fields have an empty picture; those with an
// @s picture get the width written here. In @n4~%~ the characters between the tildes are shown as
// they stand, which puts a percent sign after the number.
const FieldPic kJCHEADERFields[] = {
    // The job file's widths as every designer catalogue offers them (this data library holds
    // these five at 50 and 10): a form laid out on one catalogue reads the same on another.
    {"JCH:LotDescription", "@s255"},
    {"JCH:JobID", ""},
    {"JCH:JobName", ""},
    {"JCH:OriginalContract", "@n14.2"},
    {"JCH:CurrentContract", "@n14.2"},
    {"JCH:PriorMonthContract", "@n-21.2"},
    {"JCH:Billed", "@n14.2"},
    {"JCH:Received", "@n14.2"},
    {"JCH:Retained", "@n14.2"},
    {"JCH:EightHourLaw", "@n3"},
    {"JCH:BankName", ""},
    {"JCH:BankAddress", ""},
    {"JCH:BankAddress2", ""},
    {"JCH:BankCity", ""},
    {"JCH:BankState", ""},
    {"JCH:BankZip", ""},
    {"JCH:BankPhone", ""},
    {"JCH:BankContact", ""},
    {"JCH:LoanNo", ""},
    {"JCH:LoanDate", "@d17"},
    {"JCH:LoanDueDate", "@d17"},
    {"JCH:LoanAmount", "@n-21.2"},
    {"JCH:InterestRate", "@n-7.2"},
    {"JCH:ArchitectName", ""},
    {"JCH:ArchitectAddress", ""},
    {"JCH:ArchitectAddress2", ""},
    {"JCH:ArchitectCity", ""},
    {"JCH:ArchitectState", ""},
    {"JCH:ArchitectZip", ""},
    {"JCH:ArchitectPhone", ""},
    {"JCH:ArchitectContact", ""},
    {"JCH:ArchitectJobNo", ""},
    {"JCH:ArchitectContractDate", "@d1"},
    {"JCH:LastAppDate", "@d1"},
    {"JCH:PrevAppDate", "@d1"},
    {"JCH:AppNo", ""},
    {"JCH:DistOwner", "@n3"},
    {"JCH:DistArchitect", "@n3"},
    {"JCH:DistContractor", "@n3"},
    {"JCH:DistOther1", "@n3"},
    {"JCH:DistOther2", "@n3"},
    {"JCH:DistOther1Desc", ""},
    {"JCH:DistOther2Desc", ""},
    {"JCH:PrintBonding", "@n3"},
    {"JCH:Active", "@n3"},
    {"JCH:Closed", "@n3"},
    {"JCH:Type", ""},
    {"JCH:CustomerID", "@n13"},
    {"JCH:IncomeControl", ""},
    {"JCH:Address", ""},
    {"JCH:Address2", ""},
    {"JCH:City", ""},
    {"JCH:State", ""},
    {"JCH:Zip", ""},
    {"JCH:ProjectManager", ""},
    {"JCH:Superintendent", ""},
    {"JCH:Foreman", ""},
    {"JCH:Salesman", ""},
    {"JCH:Phone", ""},
    {"JCH:Fax", ""},
    {"JCH:BeginConstDate", "@d17"},
    {"JCH:EstimatedCompletionDate", "@d17"},
    {"JCH:SubstantialCompletionDate", "@d1"},
    {"JCH:CompletionDate", "@d1"},
    {"JCH:CustomerContact", ""},
    {"JCH:Subdivision", ""},
    {"JCH:Lot", ""},
    {"JCH:PlanNo", ""},
    {"JCH:BuildingDescription", ""},
    {"JCH:ConstructionClass", ""},
    {"JCH:LotSize", ""},
    {"JCH:SquareFootage1", "@n12.2"},
    {"JCH:SquareFootage2", "@n12.2"},
    {"JCH:SquareFootage3", "@n12.2"},
    {"JCH:EstimatedSalesPrice", "@n14.2"},
    {"JCH:CertifiedJob", "@n3"},
    {"JCH:ContractNo", ""},
    {"JCH:WageDecisionNo", ""},
    {"JCH:GeneralSub", ""},
    {"JCH:GeneralContractorName", ""},
    {"JCH:GeneralAddress", ""},
    {"JCH:GeneralCity", ""},
    {"JCH:GeneralState", ""},
    {"JCH:GeneralZip", ""},
    {"JCH:GeneralPhone", ""},
    {"JCH:PayrollNumber", "@n6"},
    {"JCH:SubmitterName", ""},
    {"JCH:SubmitterTitle", ""},
    {"JCH:FBPaidToPlan", "@n3"},
    {"JCH:FBPaidInCash", "@n3"},
    {"JCH:CertifiedRemarks", "@s120"},
    {"JCH:TaxState", ""},
    {"JCH:UnempState", ""},
    {"JCH:WCState", ""},
    {"JCH:LBState", ""},
    {"JCH:TaxLocality", "@s5"},
    {"JCH:TaxLocality2", "@s5"},
    {"JCH:GoverningRegion", ""},
    {"JCH:County", ""},
    {"JCH:TaxID", ""},
    {"JCH:PeakEmploymentCount", "@n3"},
    {"JCH:PeakEmploymentDate", "@d17"},
    {"JCH:BillingTypes", "@s5"},
    {"JCH:LaborMarkup", "@n-11.4"},
    {"JCH:MaterialMarkup", "@n-11.4"},
    {"JCH:SubcontractMarkup", "@n-11.4"},
    {"JCH:EquipmentMarkup", "@n-11.4"},
    {"JCH:GeneralMarkup", "@n-11.4"},
    {"JCH:BurdenMarkup", "@n-11.4"},
    {"JCH:LaborFlag", ""},
    {"JCH:MaterialFlag", ""},
    {"JCH:SubcontractFlag", ""},
    {"JCH:EquipmentFlag", ""},
    {"JCH:GeneralFlag", ""},
    {"JCH:BurdenFlag", ""},
    {"JCH:NextPhase", "@n6"},
    {"JCH:UnitForQuantityCalc", ""},
    {"JCH:AIA", "@n3"},
    {"JCH:PriorBilled", "@n14.2"},
    {"JCH:PriorStoredMaterial", "@n14.2"},
    {"JCH:PriorRetainage", "@n14.2"},
    {"JCH:CurrentBilled", "@n14.2"},
    {"JCH:CurrentStoredMaterial", "@n14.2"},
    {"JCH:CurrentRetainage", "@n14.2"},
    {"JCH:PendingBilled", "@n14.2"},
    {"JCH:PendingStoredMaterial", "@n14.2"},
    {"JCH:PendingRetainage", "@n14.2"},
    {"JCH:DefaultAIARetainage", "@n4~%~"},
    {"JCH:AIAState", ""},
    {"JCH:AIACounty", ""},
    {"JCH:AIAPrintArchitect", "@n3"},
    {"JCH:AIAStartDate", "@d1"},
    {"JCH:AIAEndDate", "@d1"},
    {"JCH:AIANotary", ""},
    {"JCH:AIANotaryExpires", "@d17"},
    {"JCH:BillingDay", "@n3"},
    {"JCH:PriorYearsCost", "@n-21.2"},
    {"JCH:PriorYearsProfit", "@n-21.2"},
    {"JCH:PriorYearsBillings", "@n-21.2"},
    {"JCH:EstimatedTotalCost", "@n-21.2"},
    {"JCH:CompletionStatus", ""},
    {"JCH:TempCompStatus", ""},
    {"JCH:DepartmentID", "@s5"},
    {"JCH:UD1", ""},
    {"JCH:UD2", ""},
    {"JCH:UD3", ""},
    {"JCH:UD4", ""},
    {"JCH:UD5", ""},
    {"JCH:UD6", ""},
    {"JCH:UD7", ""},
    {"JCH:UD8", ""},
    {"JCH:UD9", ""},
    {"JCH:UD10", ""},
    {"JCH:Classification", ""},
    {"JCH:RetentionReconciled", "@n-21.2"},
    {"JCH:TotalCostToDate", "@n-21.2"},
    {"JCH:UPB", "@n3"},
};
// The receipt itself, the primary table of the receipt set. Its ReceiptNumber leads to the invoice
// rows below and its CustomerID to the customer.
const FieldPic kARRCPTFields[] = {
    {"ARR:ReceiptNumber", "@n13"},
    {"ARR:CustomerID", "@n_5"},
    {"ARR:MiscSource", ""},
    {"ARR:MiscReceipt", "@n3"},
    {"ARR:JobID", ""},
    {"ARR:ReceiptDate", "@d1"},
    {"ARR:Amount", "@n-21.2"},
    {"ARR:DiscountTaken", "@n-21.2"},
    {"ARR:RetentionPaid", "@n-21.2"},
    {"ARR:CreditAccount", ""},
    {"ARR:CheckNumber", ""},
    {"ARR:DepositRef", ""},
    {"ARR:ProgressBillingReceipt", "@n3"},
    {"ARR:Posted", "@n3"},
    {"ARR:FPPosted", "@n6"},
    {"ARR:FPPostedLabel", ""},
    {"ARR:StatementPrinted", "@n3"},
    {"ARR:GLAccount", ""},
};
// One row ties a receipt to an invoice and holds the amounts received on it. A picture belongs to
// a label and not to a kind of value: InvoiceID is @n13 here but @n_7 under ARI, so the same
// number can look different on one form.
const FieldPic kARINVRECFields[] = {
    {"ARIR:ReceiptNumber", "@n13"},
    {"ARIR:InvoiceID", "@n13"},
    {"ARIR:CustomerID", "@n13"},
    {"ARIR:AmountReceived", "@n-21.2"},
    {"ARIR:DiscountTaken", "@n-21.2"},
    {"ARIR:RetentionReceived", "@n-21.2"},
    {"ARIR:OrigAmountReceived", "@n-21.2"},
    {"ARIR:OrigDiscountTaken", "@n-21.2"},
    {"ARIR:OrigRetentionReceived", "@n-21.2"},
    {"ARIR:InvPurged", "@n3"},
    {"ARIR:RecPurged", "@n3"},
    {"ARIR:FiscalPeriod", "@n_6"},
    {"ARIR:JobID", ""},
};
// Replacement pictures for the statement set, not its field list. A label that is missing here
// keeps the picture fieldRange gave it, and a row whose label matches no field changes nothing.
// Labels must agree letter for letter, case included. The prefix matters too: ARSC:Aging0 is shown
// as an amount with two decimals, while ARC:Aging0 in the customer rows is @n3.
const FieldPic kStatementPictures[] = {
    {"ARSC:RecordID", "@n13"},
    {"ARSC:CustomerID", "@n_5"},
    {"ARSC:OneTimeCustomer", "@n3"},
    {"ARSC:Active", "@n3"},
    {"ARSC:CurrentBalance", "@n14.2"},
    {"ARSC:AmountLastPayment", "@n14.2"},
    {"ARSC:DateLastPayment", "@d17"},
    {"ARSC:DueDays", "@n2"},
    {"ARSC:DiscountDays", "@n2"},
    {"ARSC:DiscountRate", "@n5.2"},
    {"ARSC:FinanceCharge", "@n-7.2"},
    {"ARSC:PriceLevel", "@n-2.0"},
    {"ARSC:CreditLimit", "@n-21.2"},
    {"ARSC:Aging0", "@n-21.2"},
    {"ARSC:Aging1", "@n-21.2"},
    {"ARSC:Aging2", "@n-21.2"},
    {"ARSC:Aging3", "@n-21.2"},
    {"ARSC:Aging4", "@n-21.2"},
    {"ARSC:Aging5", "@n-21.2"},
    {"ARSC:InvoiceTotal", "@n-21.2"},
    {"ARSC:ReceiptTotal", "@n-21.2"},
    {"ARSC:GrandTotal", "@n-21.2"},
    {"ARSC:Retention", "@n-21.2"},
    {"ARSI:InvoiceID", "@n_7"},
    {"ARSI:CustomerID", "@n_5"},
    {"ARSI:EnterDate", "@d17"},
    {"ARSI:InvoiceDate", "@d17"},
    {"ARSI:DueDate", "@d17"},
    {"ARSI:Type", "@n1"},
    {"ARSI:AIADraw", "@n3"},
    {"ARSI:DiscountFlag", "@n3"},
    {"ARSI:PartialPayment", "@n3"},
    {"ARSI:UnitPriceBilling", "@n3"},
    {"ARSI:DueDays", "@n-7"},
    {"ARSI:DiscountDays", "@n-7"},
    {"ARSI:Discount", "@n14.2"},
    {"ARSI:Retention", "@n14.2"},
    {"ARSI:DiscountExpires", "@d1"},
    {"ARSI:ReceiptDate", "@d1"},
    {"ARSI:Freight", "@n$-11.2"},
    {"ARSI:MiscCharge", "@n$-11.2"},
    {"ARSI:Amount", "@n$15.2"},
    {"ARSI:PercentBilled", "@n6.2"},
    {"ARSI:AutoBillPosition", "@n13"},
    {"ARSI:ReceiptNumber", "@n13"},
    {"ARSI:DaysPastDue", "@n6"},
    {"ARSI:PreTaxAmount", "@n-21.2"},
    {"ARSI:TaxOnFreight", "@n-21.2"},
    {"ARSI:AmountBilled", "@n-21.2"},
    {"ARSI:Retained", "@n-21.2"},
    {"ARSI:Paid", "@n-21.2"},
    {"ARSI:Balance", "@n-21.2"},
    {"ARSI:ReceiptAmount", "@n-21.2"},
    {"ARSI:DiscountTaken", "@n-21.2"},
    {"ARSI:RetentionPaid", "@n-21.2"},
    {"ARSI:DiscountAllowed", "@n-21.2"},
    {"ARSI:Allocated", "@n-21.2"},
};

// The array length is deduced from the argument, so rows can be added to a table without keeping a
// count. Row order is kept and repeated labels are not merged.
template <std::size_t N>
std::vector<std::pair<std::string, std::string>> listOf(const FieldPic (&fields)[N]) {
  std::vector<std::pair<std::string, std::string>> out;
  // Both members become std::string here, which must not be built from a null pointer. A field
  // without a picture therefore needs an empty string in its row, not nullptr.
  for (const FieldPic& f : fields) out.emplace_back(f.label, f.picture);
  return out;
}

// A text global of the form and its two copies.
template <std::size_t W>
DataSetGlobal textGlobal(std::string name, std::string description, std::string picture, Str<W>& var) {
  // The lambdas below hold a reference to var, not its value, so the variable must outlive the
  // returned global. The parameter is a non-const reference, which also keeps a temporary from
  // being passed.
  DataSetGlobal g;
  g.name = std::move(name);
  g.description = std::move(description);
  g.picture = std::move(picture);
  g.ref = BoundRef::of(var);
  // Reads the variable at the time of the call, not when the data set was built. The copy lives in
  // the caller's string, so nothing is kept in the global itself.
  g.save = [&var](std::string& copy) { copy = std::string(var.view()); };
  // Writes the saved text back into the same variable, so save has to come first; an untouched
  // empty string would be written back as empty text.
  g.restore = [&var](const std::string& copy) { var = copy; };
  return g;
}

// Shared by four sets. The statement set offers the same name, CompanyName, to its form but binds
// the variable CompanyName instead of COMPANYNAME.
DataSetGlobal companyNameGlobal() { return textGlobal("CompanyName", "Company Name", "@s50", COMPANYNAME); }

}  // namespace

// The primary record is the statement customer, with the statement lines joined below it. This set
// differs from the other four in three ways: its fields come from the record layouts, it offers
// globals besides the company name, and it limits the rows to one user.
DataSet statementDataSet() {
  DataSet s;
  // The type is plain text that matches the name of the Print function at the end, as it does in
  // the other four sets. Renaming the function does not change it.
  s.reportType = "PrintARStatementFM";
  s.progressId = "P641$PROGRESSWINDOW";
  s.opened = {&ARSPCUST, &ARSPINV};
  s.countTable = &ARSPINV;
  // The last number agrees with the depth of the join: 1 for the primary table, 2 for a table
  // joined to it, and 3 in the receipt set for the invoice, which is reached through another
  // joined table.
  DataSetTable cust{&ARSPCUST, "ARSPCust", 2, 1, fieldRange(ARSPCUST, "RecordID", "Retention")};
  DataSetTable lines{&ARSPINV, "ARSPInv", 4, 2, fieldRange(ARSPINV, "UserID", "Allocated")};
  // The loop goes over pointers so that the pictures change in cust and lines themselves and not
  // in copies. The inner loop does not stop at a match, so if a label stood twice in
  // kStatementPictures the later row would win.
  for (auto* t : {&cust, &lines})
    for (auto& [label, picture] : t->fields)
      for (const FieldPic& p : kStatementPictures)
        if (label == p.label) picture = p.picture;
  // The braces copy both tables, so this has to follow the picture loop. A change made to cust or
  // lines after this line would not reach the data set.
  s.tables = {cust, lines};
  // StatementProcess and the company lines are offered here and in no other set. UserID is bound
  // to USERID, the same variable that limits the rows in the join below.
  s.globals = {textGlobal("UserID", "User ID", "@s3", USERID),
               textGlobal("StatementProcess", "Statement Process", "@s1", StatementProcess),
               textGlobal("CompanyName", "Company Name", "@s50", CompanyName),
               textGlobal("CompanyLine1", "Company Line 1", "@s50", CompanyLine1),
               textGlobal("CompanyLine2", "Company Line 2", "@s50", CompanyLine2),
               textGlobal("CompanyLine3", "Company Line 3", "@s50", CompanyLine3),
               textGlobal("CompanyLine4", "Company Line 4", "@s50", CompanyLine4)};
  // Built by hand because textGlobal accepts only a Str, while this global keeps its date as a
  // number.
  DataSetGlobal date;
  date.name = "StatementPrintDate";
  date.description = "Statement Print Date";
  // The b at the end shows a zero date as blank.
  date.picture = "@d1b";
  date.ref = BoundRef::of(StatementPrintDate);
  // The date travels as the digits of its number, not in its display form: a value of 80000 is
  // saved as the text 80000, so no date format has to be parsed on the way back.
  date.save = [](std::string& copy) { copy = std::to_string(StatementPrintDate.value); };
  // An empty copy sets the date to 0. Other text must begin with a number, as save writes it,
  // because std::stoi throws when it finds no digits.
  date.restore = [](const std::string& copy) { StatementPrintDate = copy.empty() ? 0 : std::stoi(copy); };
  s.globals.push_back(date);
  // The signed-on user's statements only, each customer with its lines.
  s.joins = [](db::View& v) {
    // USERID is read when the joins are set up, not when the data set is built, so the user signed
    // on at that moment counts. The clip takes off trailing blanks before the value is used as the
    // limit.
    v.addRange(ARSC.UserID, USERID.clip());
    // Lines are matched on user and customer together. With the customer number alone, lines
    // prepared by another user for the same customer would be joined as well.
    v.join(ARSPINV, ARSI.KEYCUSTOMERID, {ARSC.UserID, ARSC.CustomerID});
  };
  return s;
}

// The invoice is the primary table. Its detail lines and its customer are each joined straight to
// it, so both stand at depth 2.
DataSet agingDataSet() {
  DataSet s;
  s.reportType = "PrintARAgingFM";
  s.progressId = "P733$PROGRESSWINDOW";
  s.opened = {&ARCUST, &ARDETAIL, &ARINV};
  // The count is tied to the detail lines, of which an invoice can have several, and not to the
  // invoices.
  s.countTable = &ARDETAIL;
  s.tables = {{&ARINV, "ARInv", 2, 1, listOf(kARINVFields)},
              {&ARDETAIL, "ARDetail", 4, 2, listOf(kARDETAILFields)},
              {&ARCUST, "ARCust", 3, 2, listOf(kARCUSTFields)}};
  s.globals = {companyNameGlobal()};
  s.joins = [](db::View& v) {
    // Both joins start from the ARI record: InvoiceID finds the lines and CustomerID the customer.
    // Neither needs a value from the other.
    v.join(ARDETAIL, ARD.KEYINVOICEID, {ARI.InvoiceID});
    v.join(ARCUST, ARC.KEYCUSTOMERID, {ARI.CustomerID});
  };
  return s;
}

// The customer is the primary table here, while in the aging, job status and receipt sets it is
// looked up from another record. It still uses the same customer rows, so a form finds the same
// labels in all four.
DataSet customerDataSet() {
  DataSet s;
  s.reportType = "PrintARCustFM";
  s.progressId = "P710$PROGRESSWINDOW";
  s.opened = {&ARCUST, &NOTES};
  s.countTable = &NOTES;
  s.tables = {{&ARCUST, "ARCust", 2, 1, listOf(kARCUSTFields)}, {&NOTES, "Notes", 4, 2, listOf(kNOTESFields)}};
  s.globals = {companyNameGlobal()};
  // Notes are found by customer number only, so a customer with several notes gives several joined
  // rows, and the count above is tied to the notes for that reason.
  s.joins = [](db::View& v) { v.join(NOTES, NOTE.KEYCUSTOMERID, {ARC.CustomerID}); };
  return s;
}

// The invoice is the primary table, and the customer and the job are both looked up from it.
DataSet jobStatusDataSet() {
  DataSet s;
  s.reportType = "PrintARJobStatFM";
  s.progressId = "P687$PROGRESSWINDOW";
  s.opened = {&ARCUST, &ARINV, &JCHEADER};
  // The count table is the primary table in this set alone; here no detail table stands below the
  // invoice.
  s.countTable = &ARINV;
  s.tables = {{&ARINV, "ARInv", 2, 1, listOf(kARINVFields)},
              {&ARCUST, "ARCust", 3, 2, listOf(kARCUSTFields)},
              {&JCHEADER, "JCHeader", 3, 2, listOf(kJCHEADERFields)}};
  s.globals = {companyNameGlobal()};
  s.joins = [](db::View& v) {
    v.join(ARCUST, ARC.KEYCUSTOMERID, {ARI.CustomerID});
    // The job is found through the JobID on the invoice, not through the customer. The job record
    // has a CustomerID of its own, which plays no part in this join.
    v.join(JCHEADER, JCH.KEYJOBID, {ARI.JobID});
  };
  return s;
}

// The widest of the sets, with four tables: a receipt, the rows that spread it over invoices,
// those invoices, and the customer.
DataSet receiptDataSet() {
  DataSet s;
  s.reportType = "PrintARRcptFM";
  s.progressId = "P664$PROGRESSWINDOW";
  s.opened = {&ARCUST, &ARINV, &ARINVREC, &ARRCPT};
  s.countTable = &ARINVREC;
  // The invoice has depth 3 because it hangs below ARINVREC and not below the receipt. If its join
  // is changed to start elsewhere, this number has to change with it.
  s.tables = {{&ARRCPT, "ARRcpt", 2, 1, listOf(kARRCPTFields)},
              {&ARINVREC, "ARInvRec", 4, 2, listOf(kARINVRECFields)},
              {&ARINV, "ARInv", 3, 3, listOf(kARINVFields)},
              {&ARCUST, "ARCust", 3, 2, listOf(kARCUSTFields)}};
  s.globals = {companyNameGlobal()};
  s.joins = [](db::View& v) {
    v.join(ARINVREC, ARIR.KEYRECEIPTNUMBER, {ARR.ReceiptNumber});
    // Depends on the join above: the invoice number comes from the ARIR record, since the receipt
    // rows carry no invoice number of their own. The order of these two lines follows that chain.
    v.join(ARINV, ARI.KEYINVOICEID, {ARIR.InvoiceID});
    // The customer comes from the receipt, although ARIR and ARI have a CustomerID as well. The
    // lookup therefore does not depend on the receipt having any invoice rows, and its depth is 2.
    v.join(ARCUST, ARC.KEYCUSTOMERID, {ARR.CustomerID});
  };
  return s;
}

// These five functions take no arguments and keep nothing between calls. The data set is a
// temporary that lives until RunDesignerPrint returns, so a second print starts from a newly built
// set.
void PrintARStatementFM() { RunDesignerPrint(statementDataSet()); }
void PrintARAgingFM() { RunDesignerPrint(agingDataSet()); }
void PrintARCustFM() { RunDesignerPrint(customerDataSet()); }
void PrintARJobStatFM() { RunDesignerPrint(jobStatusDataSet()); }
void PrintARRcptFM() { RunDesignerPrint(receiptDataSet()); }

}  // namespace crv::ar
