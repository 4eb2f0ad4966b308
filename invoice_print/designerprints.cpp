/*
 * Prints invoices and progress billings through forms that users lay out in the designer, and can
 * open that designer on the same forms. One field catalogue feeds both sides: it is written out as
 * the tree the designer shows and bound as the names a form's expressions use, with one spelling
 * for the trade pass and another for the progress pass. A print picks the form's path, splits it
 * into shared globals, binds the names, then lets a report engine walk the user's work rows joined
 * to lines, job and customer. The engine reads and restores global record buffers, since the bound
 * names point at those. The run's outcome comes back through GLOBALRESPONSE, where 1 means that
 * pages went out, so a caller must read it straight after the run.
 */
#include "invoice_print/designerprints.h"

#include <array>
#include <functional>
#include <optional>
#include <thread>

#include "frame/pdf/reportpdf.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/formatregistry.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "platform/abc/opendocument.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/components/preview/printpreview.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/layout.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using designer::CRuntimeReport;
namespace FRB = designer::FRB;

// ---- the catalogue --------------------------------------------------------------------------

enum class Part { WorkFile, Lines, Job, Customer };
// Which pass offers a field. The value is not consulted for Part::Lines rows, which follow the
// pass alone.
enum class In { Both, Trade, Progress };

// One row serves three uses: the designer's tree, the binding and the count of names. A row added
// here reaches all three, but it is bound only if lookupName knows its trade name.
struct CatalogueField {
  Part part;
  // This is also the key for lookupName in both passes, so it must match the buffer field's own
  // name even for a field that only the progress pass shows.
  const char* label;     // the field, and its trade name
  // Forms refer to this text literally, so its spacing is part of the name: "ARIP:GLA ccount" has
  // to stay as it is, or a progress form that uses it no longer finds its field.
  const char* progress;  // its progress name
  // Shown in the tree only. It may repeat, as "Tax Rate" does for three fields, because
  // expressions go by the bound name and not by this text.
  const char* description;
  // Handed to the designer with the field's tree entry; binding does not use it.
  const char* picture;
  In in;
};

// In binding order within each table.
const CatalogueField kFields[] = {
    {Part::WorkFile, "ARIP:UserID", "ARIP:User ID", "User ID", "@s3", In::Both},
    {Part::WorkFile, "ARIP:InvoiceID", "ARIP:Invoice ID", "Invoice ID", "@n_7", In::Both},
    {Part::WorkFile, "ARIP:BatchNo", "ARIP:Batch No", "Batch No", "@s10", In::Both},
    {Part::WorkFile, "ARIP:Posted", "ARIP:Posted", "Posted", "@n3", In::Both},
    {Part::WorkFile, "ARIP:PrePaid", "ARIP:Pre Paid", "Pre Paid", "@n3", In::Both},
    {Part::WorkFile, "ARIP:FPPosted", "ARIP:FPP osted", "FPP osted", "@s3", In::Both},
    {Part::WorkFile, "ARIP:FPPostedLabel", "ARIP:FPP osted Label", "FPP osted Label", "@s5", In::Both},
    {Part::WorkFile, "ARIP:CustomerID", "ARIP:Customer ID", "Customer ID", "@n_5", In::Both},
    {Part::WorkFile, "ARIP:ShipToName", "ARIP:Ship To Name", "Ship To Name", "@s30", In::Trade},
    {Part::WorkFile, "ARIP:ShipToAddress1", "ARIP:Ship To Address 1", "Ship To Address", "@s30", In::Trade},
    {Part::WorkFile, "ARIP:ShipToAddress2", "ARIP:Ship To Address 2", "Ship To Address", "@s30", In::Trade},
    {Part::WorkFile, "ARIP:ShipToCity", "ARIP:Ship To City", "Ship To City", "@s20", In::Trade},
    {Part::WorkFile, "ARIP:ShipToState", "ARIP:Ship To State", "Ship To State", "@s2", In::Trade},
    {Part::WorkFile, "ARIP:ShipToZip", "ARIP:Ship To Zip", "Ship To Zip", "@s10", In::Trade},
    {Part::WorkFile, "ARIP:WorkOrder", "ARIP:Work Order", "Our Work Order Number", "@s15", In::Trade},
    {Part::WorkFile, "ARIP:PurchaseOrderID", "ARIP:Purchase Order ID", "Purchase Order ID", "@s15", In::Both},
    {Part::WorkFile, "ARIP:Terms", "ARIP:Terms", "Terms Description", "@s20", In::Both},
    {Part::WorkFile, "ARIP:EnterDate", "ARIP:Enter Date", "Enter Date", "@d17", In::Both},
    {Part::WorkFile, "ARIP:Type", "ARIP:Type", "0-Trade Invoice\r\n1-T&M Billing\r\n2-Progress Billing", "@n1", In::Both},
    {Part::WorkFile, "ARIP:AIADraw", "ARIP:AIAD raw", "AIAD raw", "@n3", In::Trade},
    {Part::WorkFile, "ARIP:InvoiceNo", "ARIP:Invoice No", "Invoice No", "@s15", In::Both},
    {Part::WorkFile, "ARIP:InvoiceDate", "ARIP:Invoice Date", "Invoice Date", "@d17", In::Both},
    {Part::WorkFile, "ARIP:PayStatusFlag", "ARIP:Pay Status Flag", "Pay Status Flag", "@s1", In::Both},
    {Part::WorkFile, "ARIP:DuePaidHist", "ARIP:Type", "Type", "@s10", In::Both},
    {Part::WorkFile, "ARIP:DiscountFlag", "ARIP:Discount Flag", "Discount Flag", "@n3", In::Trade},
    {Part::WorkFile, "ARIP:PartialPayment", "ARIP:Partial Payment", "Partial Payment", "@n3", In::Both},
    {Part::WorkFile, "ARIP:DueDate", "ARIP:Due Date", "Due Date", "@d17", In::Both},
    {Part::WorkFile, "ARIP:DueDays", "ARIP:Due Days", "Days until invoice is due", "@n-7", In::Both},
    {Part::WorkFile, "ARIP:DiscountDays", "ARIP:Discount Days", "Days until discount expires", "@n-7", In::Trade},
    {Part::WorkFile, "ARIP:PendingPayments", "ARIP:Pending Payments", "Payments to be Posted", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:PendingDiscounts", "ARIP:Pending Discounts", "Discounts to be Posted", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:PendingRetention", "ARIP:Pending Retention", "Pending Retention", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:AmountReconciled", "ARIP:Amount Reconciled", "Amount Reconciled", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:DiscountReconciled", "ARIP:Discount Reconciled", "Discount Reconciled", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:RetentionReconciled", "ARIP:Retention Reconciled", "Retention Reconciled", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:PaidDate", "ARIP:Paid Date", "Paid Date", "@d17", In::Both},
    {Part::WorkFile, "ARIP:JobID", "ARIP:Job ID", "Job ID", "@s10", In::Both},
    {Part::WorkFile, "ARIP:CostCode", "ARIP:Cost Code", "Cost Code", "@s10", In::Both},
    {Part::WorkFile, "ARIP:GLAccount", "ARIP:GLA ccount", "GLA ccount", "@s12", In::Both},
    {Part::WorkFile, "ARIP:FPPaid", "ARIP:FPP aid", "FPP aid", "@s3", In::Both},
    {Part::WorkFile, "ARIP:FPPaidLabel", "ARIP:FPP aid Label", "FPP aid Label", "@s5", In::Both},
    {Part::WorkFile, "ARIP:CheckNo", "ARIP:Check No", "Check No", "@s10", In::Both},
    {Part::WorkFile, "ARIP:TaxRate1", "ARIP:Tax Rate 1", "Tax Rate", "@n7.3", In::Trade},
    {Part::WorkFile, "ARIP:Tax1", "ARIP:Tax 1", "Tax 1", "@n14.2", In::Trade},
    {Part::WorkFile, "ARIP:TaxRate2", "ARIP:Tax Rate 2", "Tax Rate", "@n7.3", In::Trade},
    {Part::WorkFile, "ARIP:Tax2", "ARIP:Tax 2", "Tax 2", "@n14.2", In::Trade},
    {Part::WorkFile, "ARIP:TaxRate3", "ARIP:Tax Rate 3", "Tax Rate", "@n7.3", In::Trade},
    {Part::WorkFile, "ARIP:Tax3", "ARIP:Tax 3", "Tax 3", "@n14.2", In::Trade},
    {Part::WorkFile, "ARIP:Tax4", "ARIP:Tax 4", "Tax 4", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:Tax5", "ARIP:Tax 5", "Tax 5", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:VATaxPercent", "ARIP:VAT ax Percent", "VAT ax Percent", "@n10.2", In::Trade},
    {Part::WorkFile, "ARIP:VATaxAmount", "ARIP:VAT ax Amount", "VAT ax Amount", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:DiscountRate", "ARIP:Discount Rate", "Discount Rate", "@n6.2", In::Trade},
    {Part::WorkFile, "ARIP:Discount", "ARIP:Discount", "Discount", "@n14.2", In::Trade},
    {Part::WorkFile, "ARIP:RetentionRate", "ARIP:Retention Rate", "Retention Rate", "@n6.2", In::Both},
    {Part::WorkFile, "ARIP:Retention", "ARIP:Retention", "Retention", "@n14.2", In::Both},
    {Part::WorkFile, "ARIP:DiscountExpires", "ARIP:Discount Expires", "Discount Expires", "@d1", In::Trade},
    {Part::WorkFile, "ARIP:Description", "ARIP:Description", "Description", "@s200", In::Both},
    {Part::WorkFile, "ARIP:Freight", "ARIP:Freight", "Freight", "@n$-11.2", In::Trade},
    {Part::WorkFile, "ARIP:MiscCharge", "ARIP:Misc Charge", "Misc Charge", "@n$-11.2", In::Trade},
    {Part::WorkFile, "ARIP:DiscTerms", "ARIP:Disc Terms", "Discount Terms Description", "@s20", In::Trade},
    {Part::WorkFile, "ARIP:Amount", "ARIP:Amount", "Amount", "@n$15.2", In::Both},
    {Part::WorkFile, "ARIP:PercentBilled", "ARIP:Percent Billed", "Percent of total contract billed this invoice", "@n6.2", In::Both},
    {Part::WorkFile, "ARIP:PreTaxAmount", "ARIP:Pre Tax Amount", "Pre Tax Amount", "@n-21.2", In::Trade},
    {Part::WorkFile, "ARIP:Memo", "ARIP:Memo", "Memo", "@s255", In::Both},
    {Part::WorkFile, "ARIP:AddressLine1", "ARIP:Address Line 1", "Address Line 1", "@s50", In::Both},
    {Part::WorkFile, "ARIP:AddressLine2", "ARIP:Address Line 2", "Address Line 2", "@s50", In::Both},
    {Part::WorkFile, "ARIP:AddressLine3", "ARIP:Address Line 3", "Address Line 3", "@s50", In::Both},
    {Part::WorkFile, "ARIP:AddressLine4", "ARIP:Address Line 4", "Address Line 4", "@s50", In::Both},
    {Part::WorkFile, "ARIP:ShipTo1", "ARIP:Ship To 1", "Ship To 1", "@s50", In::Trade},
    {Part::WorkFile, "ARIP:ShipTo2", "ARIP:Ship To 2", "Ship To 2", "@s50", In::Trade},
    {Part::WorkFile, "ARIP:ShipTo3", "ARIP:Ship To 3", "Ship To 3", "@s50", In::Trade},
    {Part::WorkFile, "ARIP:ShipTo4", "ARIP:Ship To 4", "Ship To 4", "@s50", In::Trade},
    {Part::WorkFile, "ARIP:JobIDAndName", "ARIP:Job IDA nd Name", "Job IDA nd Name", "@s60", In::Both},
    {Part::WorkFile, "ARIP:PriorBillings", "ARIP:Prior Billings", "Prior Billings", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:PriorRetention", "ARIP:Prior Retention", "Prior Retention", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:PriorBillingsPercent", "ARIP:Prior Billings Percent", "Prior Billings Percent", "@n-7.2", In::Both},
    {Part::WorkFile, "ARIP:PriorRetentionPercent", "ARIP:Prior Retention Percent", "Prior Retention Percent", "@n-7.2", In::Both},
    {Part::WorkFile, "ARIP:CurrentPercentComplete", "ARIP:Current Percent Complete", "Current Percent Complete", "@n-7.2", In::Both},
    {Part::WorkFile, "ARIP:CurrentTotalBilling", "ARIP:Current Total Billing", "Current Total Billing", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:GrossAmountThisInvoice", "ARIP:Gross Amount This Invoice", "Gross Amount This Invoice", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:NetBillingAmount", "ARIP:Net Billing Amount", "Net Billing Amount", "@n-21.2", In::Both},
    {Part::WorkFile, "ARIP:ShipVia", "ARIP:Ship Via", "Ship Via", "@s20", In::Trade},
    {Part::WorkFile, "ARIP:FOB", "ARIP:FOB", "FOB", "@s1", In::Trade},
    {Part::WorkFile, "ARIP:TaxCode", "ARIP:Tax Code", "Tax Code", "@s10", In::Trade},
    {Part::WorkFile, "ARIP:CopyLabel", "ARIP:Copy Label", "Copy Label", "@s20", In::Both},
    {Part::WorkFile, "ARIP:SalesRep", "ARIP:Sales Rep", "Sales Rep", "@s50", In::Both},
    {Part::Lines, "ARDP:Text", "ARDP:Text", "Text", "@s255", In::Both},
    {Part::Lines, "ARDP:DetailID", "ARDP:Detail ID", "Detail ID", "@n13", In::Both},
    {Part::Lines, "ARDP:InvoiceID", "ARDP:Invoice ID", "Invoice ID", "@n13", In::Both},
    {Part::Lines, "ARDP:ItemID", "ARDP:Item ID", "Item ID", "@s15", In::Both},
    {Part::Lines, "ARDP:Description", "ARDP:Description", "Description", "@s150", In::Both},
    {Part::Lines, "ARDP:Quantity", "ARDP:Quantity", "Quantity", "@n-10.2", In::Both},
    {Part::Lines, "ARDP:UnitName", "ARDP:Unit Name", "Unit Name", "@s8", In::Both},
    {Part::Lines, "ARDP:UnitPrice", "ARDP:Unit Price", "Unit Price", "@n-20.4", In::Both},
    {Part::Lines, "ARDP:Amount", "ARDP:Amount", "Amount", "@n-14.2", In::Both},
    {Part::Lines, "ARDP:Taxable", "ARDP:Taxable", "Taxable", "@n3", In::Both},
    {Part::Lines, "ARDP:EquipmentRental", "ARDP:Equipment Rental", "Equipment Rental", "@n3", In::Both},
    {Part::Lines, "ARDP:EquipmentID", "ARDP:Equipment ID", "Equipment ID", "@s10", In::Both},
    {Part::Lines, "ARDP:GLAccount", "ARDP:GLA ccount", "GLA ccount", "@s12", In::Both},
    {Part::Lines, "ARDP:TaxAmount", "ARDP:Tax Amount", "Tax Amount", "@n14.2", In::Both},
    {Part::Lines, "ARDP:TotalAmount", "ARDP:Total Amount", "Total Amount", "@n14.2", In::Both},
    {Part::Lines, "ARDP:TextFlag", "ARDP:Text Flag", "Text Flag", "@n3", In::Both},
    {Part::Lines, "ARDP:RelieveInventory", "ARDP:Relieve Inventory", "Relieve Inventory", "@n3", In::Both},
    {Part::Lines, "ARDP:LocationID", "ARDP:Location ID", "Location ID", "@s10", In::Both},
    {Part::Lines, "ARDP:BinID", "ARDP:Bin ID", "Bin ID", "@s10", In::Both},
    {Part::Lines, "ARDP:InventoryType", "ARDP:Inventory Type", "Inventory Type", "@s10", In::Both},
    {Part::Lines, "ARDP:SerialID", "ARDP:Serial ID", "Serial ID", "@n13", In::Both},
    {Part::Lines, "ARDP:CostCodeBilling", "ARDP:Cost Code Billing", "Cost Code Billing", "@n3", In::Both},
    {Part::Lines, "ARDP:CostOfGoodsSold", "ARDP:Cost Of Goods Sold", "Cost Of Goods Sold", "@n-21.2", In::Both},
    {Part::Lines, "ARDP:SequenceNo", "ARDP:Sequence No", "Sequence No", "@n13", In::Both},
    {Part::Lines, "ARDP:FinanceCharge", "ARDP:Finance Charge", "Finance Charge", "@n3", In::Both},
    {Part::Lines, "ARDP:CostCode", "ARDP:Cost Code", "Cost Code", "@s14", In::Both},
    {Part::Lines, "ARDP:ORDID", "ARDP:ORDID", "ORDID", "@n13", In::Both},
    {Part::Lines, "ARDP:UserID", "ARDP:User ID", "User ID", "@s3", In::Both},
    {Part::Job, "JCH:IncludeTaxInBilledToDate", "JCH:Include Tax In Billed To Date", "Include Tax In Billed To Date", "@n3", In::Progress},
    {Part::Job, "JCH:JobID", "JCH:Job ID", "Job ID", "@s10", In::Both},
    {Part::Job, "JCH:JobName", "JCH:Job Name", "Job Name", "@s50", In::Both},
    {Part::Job, "JCH:OriginalContract", "JCH:Original Contract", "Original Contract", "@n14.2", In::Both},
    {Part::Job, "JCH:OriginalContract2", "JCH:Original Contract 2", "Original Contract 2", "@n14.2", In::Progress},
    {Part::Job, "JCH:CurrentContract", "JCH:Current Contract", "Current Contract", "@n14.2", In::Both},
    {Part::Job, "JCH:CurrentContract2", "JCH:Current Contract 2", "Current Contract 2", "@n14.2", In::Progress},
    {Part::Job, "JCH:Billed", "JCH:Billed", "Billed", "@n14.2", In::Both},
    {Part::Job, "JCH:Billed2", "JCH:Billed 2", "Billed 2", "@n14.2", In::Progress},
    {Part::Job, "JCH:Received", "JCH:Received", "Received", "@n14.2", In::Both},
    {Part::Job, "JCH:Received2", "JCH:Received 2", "Received 2", "@n14.2", In::Progress},
    {Part::Job, "JCH:Retained", "JCH:Retained", "Retained", "@n14.2", In::Both},
    {Part::Job, "JCH:Retained2", "JCH:Retained 2", "Retained 2", "@n14.2", In::Progress},
    {Part::Job, "JCH:Active", "JCH:Active", "Active", "@n3", In::Both},
    {Part::Job, "JCH:Closed", "JCH:Closed", "Job is Closed", "@n3", In::Both},
    {Part::Job, "JCH:Type", "JCH:Type", "Type", "@s1", In::Both},
    {Part::Job, "JCH:CustomerID", "JCH:Customer ID", "Customer ID", "@n13", In::Both},
    {Part::Job, "JCH:CustomerID2", "JCH:Customer ID 2", "Customer ID 2", "@n13", In::Progress},
    {Part::Job, "JCH:IncomeControl", "JCH:Income Control", "Income Control", "@s12", In::Both},
    {Part::Job, "JCH:Address", "JCH:Address", "Address", "@s50", In::Both},
    {Part::Job, "JCH:Address2", "JCH:Address 2", "Address 2", "@s50", In::Both},
    {Part::Job, "JCH:City", "JCH:City", "City", "@s30", In::Both},
    {Part::Job, "JCH:State", "JCH:State", "State", "@s2", In::Both},
    {Part::Job, "JCH:Zip", "JCH:Zip", "Zip", "@s10", In::Both},
    {Part::Job, "JCH:ProjectManager", "JCH:Project Manager", "Project Manager", "@s30", In::Both},
    {Part::Job, "JCH:Superintendent", "JCH:Superintendent", "Superintendent", "@s30", In::Both},
    {Part::Job, "JCH:Foreman", "JCH:Foreman", "Foreman", "@s30", In::Both},
    {Part::Job, "JCH:Salesman", "JCH:Salesman", "Salesman", "@s30", In::Both},
    {Part::Job, "JCH:Phone", "JCH:Phone", "Phone", "@s20", In::Both},
    {Part::Job, "JCH:Fax", "JCH:Fax", "Fax", "@s20", In::Both},
    {Part::Job, "JCH:BeginConstDate", "JCH:Begin Const Date", "Begin Const Date", "@d17", In::Progress},
    {Part::Job, "JCH:EstimatedCompletionDate", "JCH:Estimated Completion Date", "Estimated Completion Date", "@d17", In::Progress},
    {Part::Job, "JCH:SubstantialCompletionDate", "JCH:Substantial Completion Date", "Substantial Completion Date", "@d1", In::Progress},
    {Part::Job, "JCH:CompletionDate", "JCH:Completion Date", "Completion Date", "@d1", In::Progress},
    {Part::Job, "JCH:CustomerContact", "JCH:Customer Contact", "Customer Contact", "@s30", In::Progress},
    {Part::Job, "JCH:BuildingDescription", "JCH:Building Description", "Building Description", "@s50", In::Progress},
    {Part::Job, "JCH:ConstructionClass", "JCH:Construction Class", "Construction Class", "@s20", In::Progress},
    {Part::Job, "JCH:ContractNo", "JCH:Contract No", "Contract No", "@s25", In::Progress},
    {Part::Job, "JCH:UD1", "JCH:UD 1", "User Defined Field 1", "@s40", In::Both},
    {Part::Job, "JCH:UD2", "JCH:UD 2", "User Defined Field 2", "@s40", In::Both},
    {Part::Job, "JCH:UD3", "JCH:UD 3", "User Defined Field 3", "@s40", In::Both},
    {Part::Job, "JCH:UD4", "JCH:UD 4", "User Defined Field 4", "@s40", In::Both},
    {Part::Job, "JCH:UD5", "JCH:UD 5", "User Defined Field 5", "@s40", In::Both},
    {Part::Job, "JCH:UD6", "JCH:UD 6", "User Defined Field 6", "@s40", In::Both},
    {Part::Job, "JCH:UD7", "JCH:UD 7", "User Defined Field 7", "@s40", In::Both},
    {Part::Job, "JCH:UD8", "JCH:UD 8", "User Defined Field 8", "@s40", In::Both},
    {Part::Job, "JCH:UD9", "JCH:UD 9", "User Defined Field 9", "@s40", In::Both},
    {Part::Job, "JCH:UD10", "JCH:UD 10", "User Defined Field 10", "@s40", In::Both},
    {Part::Customer, "ARC:CustomerID", "ARC:Customer ID", "Customer ID", "@n_5", In::Both},
    {Part::Customer, "ARC:ExternalID", "ARC:External ID", "External ID", "@s20", In::Both},
    {Part::Customer, "ARC:OneTimeCustomer", "ARC:One Time Customer", "One Time Customer", "@n3", In::Both},
    {Part::Customer, "ARC:CustomerName", "ARC:Customer Name", "Customer Name", "@s50", In::Both},
    {Part::Customer, "ARC:Address", "ARC:Address", "Address", "@s50", In::Both},
    {Part::Customer, "ARC:Address2", "ARC:Address 2", "Address 2", "@s50", In::Both},
    {Part::Customer, "ARC:City", "ARC:City", "City", "@s30", In::Both},
    {Part::Customer, "ARC:State", "ARC:State", "State", "@s2", In::Both},
    {Part::Customer, "ARC:Zip", "ARC:Zip", "Zip", "@s10", In::Both},
    {Part::Customer, "ARC:Phone", "ARC:Phone", "Phone Number", "@s20", In::Both},
    {Part::Customer, "ARC:Fax", "ARC:Fax", "Fax Number", "@s20", In::Both},
    {Part::Customer, "ARC:Email", "ARC:Email", "Email", "@s60", In::Both},
    {Part::Customer, "ARC:WebSite", "ARC:Web Site", "Web Site", "@s40", In::Both},
    {Part::Customer, "ARC:Contact", "ARC:Contact", "Contact", "@s40", In::Both},
    {Part::Customer, "ARC:Type", "ARC:Type", "Type", "@s1", In::Both},
    {Part::Customer, "ARC:Active", "ARC:Active", "Active", "@n3", In::Both},
    {Part::Customer, "ARC:TaxRate", "ARC:Tax Rate", "Tax Rate", "@n10.3", In::Both},
    {Part::Customer, "ARC:TaxRate2", "ARC:Tax Rate 2", "Tax Rate 2", "@n10.3", In::Both},
    {Part::Customer, "ARC:TaxRate3", "ARC:Tax Rate 3", "Tax Rate 3", "@n10.3", In::Both},
    {Part::Customer, "ARC:TaxDesc", "ARC:Tax Desc", "Tax Desc", "@s25", In::Both},
    {Part::Customer, "ARC:TaxDesc2", "ARC:Tax Desc 2", "Tax Desc 2", "@s25", In::Both},
    {Part::Customer, "ARC:TaxDesc3", "ARC:Tax Desc 3", "Tax Desc 3", "@s25", In::Both},
    {Part::Customer, "ARC:CurrentBalance", "ARC:Current Balance", "Current Balance", "@n14.2", In::Both},
    {Part::Customer, "ARC:AmountLastPayment", "ARC:Amount Last Payment", "Amount Last Payment", "@n14.2", In::Both},
    {Part::Customer, "ARC:DateLastPayment", "ARC:Date Last Payment", "Date Last Payment", "@d17", In::Both},
    {Part::Customer, "ARC:DueTerms", "ARC:Due Terms", "Due Terms", "@s20", In::Both},
    {Part::Customer, "ARC:DueType", "ARC:Due Type", "Due Type", "@s1", In::Both},
    {Part::Customer, "ARC:DueDays", "ARC:Due Days", "Due Days", "@n2", In::Both},
    {Part::Customer, "ARC:DiscountTerms", "ARC:Discount Terms", "Discount Terms", "@s20", In::Both},
    {Part::Customer, "ARC:DiscountType", "ARC:Discount Type", "Discount Type", "@s1", In::Both},
    {Part::Customer, "ARC:DiscountDays", "ARC:Discount Days", "Discount Days", "@n2", In::Both},
    {Part::Customer, "ARC:DiscountRate", "ARC:Discount Rate", "Discount Rate", "@n5.2", In::Both},
    {Part::Customer, "ARC:FinanceCharge", "ARC:Finance Charge", "Finance Charge", "@n-7.2", In::Both},
    {Part::Customer, "ARC:CreditLimit", "ARC:Credit Limit", "Credit Limit", "@n-21.2", In::Both},
    {Part::Customer, "ARC:QualifierField", "ARC:Qualifier Field", "Qualifier Field", "@s10", In::Both},
    {Part::Customer, "ARC:PriceLevel", "ARC:Price Level", "Price Level", "@n3", In::Both},
    {Part::Customer, "ARC:Comment1", "ARC:Comment 1", "Comment 1", "@s30", In::Both},
    {Part::Customer, "ARC:Comment2", "ARC:Comment 2", "Comment 2", "@s30", In::Both},
    {Part::Customer, "ARC:Aging0", "ARC:Aging 0", "Aging 0", "@n3", In::Both},
    {Part::Customer, "ARC:Aging1", "ARC:Aging 1", "Aging 1", "@n3", In::Both},
    {Part::Customer, "ARC:Aging2", "ARC:Aging 2", "Aging 2", "@n3", In::Both},
    {Part::Customer, "ARC:Aging3", "ARC:Aging 3", "Aging 3", "@n3", In::Both},
    {Part::Customer, "ARC:Aging4", "ARC:Aging 4", "Aging 4", "@n3", In::Both},
    {Part::Customer, "ARC:Aging5", "ARC:Aging 5", "Aging 5", "@n3", In::Both},
    {Part::Customer, "ARC:UD1", "ARC:UD 1", "User Defined Field 1", "@s40", In::Both},
    {Part::Customer, "ARC:UD2", "ARC:UD 2", "User Defined Field 2", "@s40", In::Both},
    {Part::Customer, "ARC:UD3", "ARC:UD 3", "User Defined Field 3", "@s40", In::Both},
    {Part::Customer, "ARC:UD4", "ARC:UD 4", "User Defined Field 4", "@s40", In::Both},
    {Part::Customer, "ARC:UD5", "ARC:UD 5", "User Defined Field 5", "@s40", In::Both},
    {Part::Customer, "ARC:UD6", "ARC:UD 6", "User Defined Field 6", "@s40", In::Both},
    {Part::Customer, "ARC:UD7", "ARC:UD 7", "User Defined Field 7", "@s40", In::Both},
    {Part::Customer, "ARC:UD8", "ARC:UD 8", "User Defined Field 8", "@s40", In::Both},
    {Part::Customer, "ARC:UD9", "ARC:UD 9", "User Defined Field 9", "@s40", In::Both},
    {Part::Customer, "ARC:UD10", "ARC:UD 10", "User Defined Field 10", "@s40", In::Both},
    {Part::Customer, "ARC:ShipToName", "ARC:Ship To Name", "Ship To Name", "@s40", In::Trade},
    {Part::Customer, "ARC:ShipToAddress1", "ARC:Ship To Address 1", "Ship To Address 1", "@s40", In::Trade},
    {Part::Customer, "ARC:ShipToAddress2", "ARC:Ship To Address 2", "Ship To Address 2", "@s40", In::Trade},
    {Part::Customer, "ARC:ShipToCity", "ARC:Ship To City", "Ship To City", "@s25", In::Trade},
    {Part::Customer, "ARC:ShipToState", "ARC:Ship To State", "Ship To State", "@s2", In::Trade},
    {Part::Customer, "ARC:ShipToZip", "ARC:Ship To Zip", "Ship To Zip", "@s10", In::Trade},
    {Part::Customer, "ARC:TaxCode", "ARC:Tax Code", "Tax Code", "@s10", In::Both},
};

// A name that has no table behind it and is spelled the same in both passes.
struct CatalogueValue {
  const char* name;
  const char* description;
  const char* picture;
};
// These entries only describe the values for the designer's tree. bindCatalogue binds the same six
// by hand and invoiceCatalogueNames counts them as 6, so a value added here needs a change in both
// of those too.
const CatalogueValue kValues[] = {
    {"CompanyName", "Company Name", "@s50"},     {"CompanyLine1", "Company Line 1", "@s50"},
    {"CompanyLine2", "Company Line 2", "@s50"},  {"CompanyLine3", "Company Line 3", "@s50"},
    {"CompanyLine4", "Company Line 4", "@s50"},  {"UserID", "User ID", "@s3"},
};

// Decides whether a pass offers a field. Detail lines belong to the trade pass whatever their In
// value says. For the rest, In::Both passes, and otherwise the two flags must agree: a Progress
// field with trade false gives false == false, so it is in, while a Trade field gives true ==
// false and is out.
bool inCatalogue(const CatalogueField& f, bool trade) {
  if (f.part == Part::Lines) return trade;
  return f.in == In::Both || (f.in == In::Trade) == trade;
}

// Gives the spelling that both the tree and the binding use, which keeps what the designer inserts
// in step with what a print can evaluate.
const char* boundName(const CatalogueField& f, bool trade) { return trade ? f.label : f.progress; }

// Appends the fields of one table in catalogue order. An entry is five values, each closed by a
// bar: the first work-file field of a trade tree at level 2 comes out as "User
// ID|5|2|ARIP:UserID|@s3|".
void treeEntries(std::string& out, Part part, bool trade, int level) {
  for (const auto& f : kFields) {
    if (f.part != part || !inCatalogue(f, trade)) continue;
    out += std::string(f.description) + "|5|" + std::to_string(level) + "|" + boundName(f, trade) + "|" + f.picture + "|";
  }
}

// Binds the catalogue in the current scope: the fields to this thread's buffers, the six
// values to the heading fields and the user.
void bindCatalogue(bool trade) {
  // Installed before the loop because lookupName below depends on field names being resolvable.
  db::installFieldResolver();
  // The outer loop sets the order of the tables and the inner one keeps the catalogue's order
  // within each. In the progress pass the Lines round binds nothing, since inCatalogue turns all
  // its fields away.
  for (const Part part : {Part::Lines, Part::WorkFile, Part::Job, Part::Customer}) {
    for (const auto& f : kFields) {
      if (f.part != part || !inCatalogue(f, trade)) continue;
      // The lookup goes by the trade name in either pass; only the name it is bound under changes.
      // A progress form's "ARIP:Invoice No" therefore reaches the same buffer field as a trade
      // form's "ARIP:InvoiceNo".
      std::optional<BoundRef> ref = lookupName(f.label);
      // A field that does not resolve is passed over without a message, so a mistyped label in the
      // catalogue shows up only when a form uses the name.
      if (!ref) continue;
      // The progress name "ARIP:Type" is shown twice in the designer (the type and the
      // due/paid history); in expressions it stays the invoice type, and the history has a
      // name of its own.
      if (!trade && std::string_view(f.label) == "ARIP:DuePaidHist") {
        // Without this branch the history would be bound as "ARIP:Type" after the invoice type had
        // been, giving one name two meanings.
        BIND("ARIP:Due Paid Hist", *ref);
        continue;
      }
      BIND(boundName(f, trade), *ref);
    }
  }
  // These are bound by reference to globals that a Snapshot also saves, so a restored record
  // brings its own heading and user back with it.
  BIND("CompanyName", CoName);
  BIND("CompanyLine1", CoLine1);
  BIND("CompanyLine2", CoLine2);
  BIND("CompanyLine3", CoLine3);
  BIND("CompanyLine4", CoLine4);
  BIND("UserID", USERID);
}

// ---- the engine -----------------------------------------------------------------------------

struct Snapshot {
  // A copy of all that a form's expressions can read for one row. The bound names refer to the
  // global buffers, so going back to an earlier row means writing its values into those globals
  // again. The records start out value-initialised, and put before the first take would therefore
  // blank the buffers.
  ARINVPRT_Rec header{};
  ARDETPRT_Rec line{};
  JCHEADER_Rec job{};
  ARCUST_Rec customer{};
  Str<50> name, l1, l2, l3, l4;
  Str<3> user;
  // Must cover the same fields as put. A global that is bound but left out here would show the
  // newest row's value when an older row is printed.
  void take() {
    header = ARIP;
    line = ARDP;
    job = JCH;
    customer = ARC;
    name = CoName;
    l1 = CoLine1;
    l2 = CoLine2;
    l3 = CoLine3;
    l4 = CoLine4;
    user = USERID;
  }
  // Overwrites the live buffers, USERID among them, so whatever was read since the matching take
  // is lost unless it was saved too.
  void put() const {
    ARIP = header;
    ARDP = line;
    JCH = job;
    ARC = customer;
    CoName = name;
    CoLine1 = l1;
    CoLine2 = l2;
    CoLine3 = l3;
    CoLine4 = l4;
    USERID = user;
  }
};

// "ARIP:Invoice ID" or "ARIP:InvoiceID" as the view's field label.
std::string orderOf(std::string_view order) {
  // Every space goes, wherever it stands, so a progress name turns into the trade spelling and a
  // trade name passes through unchanged.
  std::string out;
  for (char c : order) {
    if (c != ' ') out += c;
  }
  return out;
}

// Supplies the report engine with rows, record saving and output. One object may be run twice by a
// numbering pass: a held run that only shows the preview, then a run that repeats the user's
// choice without asking. The choice and the fact that something went out are kept in members, so
// they survive from one run to the other.
class InvoiceEngine : public CRuntimeReport {
 public:
  // The view starts from the invoice work file in both passes; OpenView adds what hangs on it.
  explicit InvoiceEngine(bool trade) : trade_(trade), view_(ARINVPRT) {}

  // Builds the view in a fixed sequence: joins, the user's range, the order, then the filter. The
  // filter is parsed here once and tested row by row in NextRecord, not handed to the view.
  bool OpenView() override {
    // Lines are linked by user and invoice together, since the work tables hold rows of more than
    // one user. With this join a trade row stands for a detail line; without it a progress row
    // stands for an invoice.
    if (trade_) view_.join(ARDETPRT, keyOf(ARDP.KEYUSERINV), {ARIP.UserID, ARIP.InvoiceID});
    // The job and customer joins are made in both passes, matching the job and customer fields
    // that both catalogues offer.
    view_.join(JCHEADER, keyOf(JCH.KEYJOBID), {ARIP.JobID});
    view_.join(ARCUST, keyOf(ARC.KEYCUSTOMERID), {ARIP.CustomerID});
    // Whatever the form's filter says, a print shows the printing user's work rows only.
    view_.addRange(ARIP.UserID, db::Bound(USERID.clip()));
    // The form's order is tried first, with its spaces removed. If it is empty or setOrder refuses
    // it, the key by user is used, so a form with an unknown order still prints.
    if (Order.empty() || !view_.setOrder(orderOf(Order))) view_.setOrder(keyOf(ARIP.KEYUSER));
    std::string filter = Filter;
    // A leading "=" means that the rest is an expression whose result is the filter text. If that
    // result is blank, the print runs without a filter, just as if the form had none.
    if (!filter.empty() && filter.front() == '=') {
      std::string result = EVALUATE(filter.substr(1));
      if (ERRORCODE() != 0) {
        ui::MESSAGE(ERROR() + ":|", "", ui::ICON::Hand);
        // A filter that cannot be evaluated is replaced by one that no row meets. The print then
        // ends with the no-records message instead of running unfiltered over all the user's rows.
        result = "0 = 1";
      }
      filter = result;
    }
    // An empty text gets a default Expression and skips the complaint below, which is meant for
    // text that fails to parse.
    filter_ = filter.empty() ? Expression() : parseExpression(filter);
    if (!filter.empty() && !filter_.ok()) {
      ui::MESSAGE("The form's filter is not an expression:|" + filter, "", ui::ICON::Hand);
      // The same closed door as above: a filter that does not parse selects nothing.
      filter_ = parseExpression("0 = 1");
    }
    return view_.open();
  }
  // Returns 0 with the next accepted row in the buffers, 33 when the rows ran out without an
  // error, or the error code itself. Rejected rows are skipped inside the loop, so the caller does
  // not see them.
  int NextRecord() override {
    while (view_.next()) {
      // OpenView has already replaced unparsable text, so a filter that is not ok here stands for
      // no filter at all and lets the row through.
      if (!filter_.ok() || evaluateFilter(filter_)) return 0;
    }
    // The code is settled before the message below is shown, so nothing that happens while the
    // message is up can change what is returned.
    const int code = ERRORCODE() == 0 ? 33 : ERRORCODE();
    // Tests the rows the engine has counted as read, so the message appears for an empty print and
    // not at the ordinary end of a list.
    if (RecordsRead() == 0) {
      ui::MESSAGE(ReportName + "\r\n\r\n" + designer::NLS("NoRecordsFound", "Message", "", "No records found!"),
                  designer::NLS("NoRecordsFound", "Caption", "", "Report"), ui::ICON::Hand);
    }
    return code;
  }
  void CloseView() override { view_.close(); }
  // Keeps the last two rows by shifting: after rows A, B and C are saved, current_ holds C and
  // previous_ holds B. The shift must come before take, or both would hold the newest row.
  void SaveRecord() override {
    previous_ = current_;
    current_.take();
  }
  // Brings back the row saved last, while RestorePrevious brings back the one before it. Neither
  // changes the snapshots, so they can be called again and in either order.
  void RestoreRecord() override { current_.put(); }
  void RestorePrevious() override { previous_.put(); }

  // Runs in three ways. Held, it shows the preview, notes the choice and sends nothing. Not held
  // with a noted choice, it carries that choice out without showing the preview. Not held with
  // none noted, it shows the preview and prints at once if asked.
  void Preview(std::vector<std::string>& pages) override {
    if (pages.empty()) {
      ui::MESSAGE("Nothing to Preview.", "NOTE...", ui::ICON::Exclamation);
      return;
    }
    // Set before the previewer opens, so that it starts from the form's number of copies; the
    // printing below reads the value back from the report.
    EngineReport().copies = Copies;
    bool print = false;
    // The replay is for the run after a held one. A held run shows the preview even if a choice is
    // already noted.
    if (!held_ && replayPrint_) {
      print = *replayPrint_;
    } else {
      preview::PreviewOptions options;
      options.zoomFlags = preview::previewZoomFlags(GLO.PREVIEWZOOM);
      options.iniFile = "CPCSRPTS.INI";
      Byte pdfPressed = 0;
      // The previewer is given the address of a local, which is fine because the variable outlives
      // the call to PRINTPREVIEW and is read right after it.
      options.pdfButton = preview::PreviewButton{"Generate PDF File", "pdf.ico", &pdfPressed};
      print = preview::PRINTPREVIEW(pages, EngineReport(), options) == 1;
      // Recorded even in a held run. ReportEnd does nothing while held, so the flag has to last
      // until the run made again, whose ReportEnd writes the file.
      if (pdfPressed == 1) PRINTMOD.MakePDF = 1;
      if (held_) {
        // Shown under the numbers the invoices keep: what goes out is made under the given ones.
        if (print || pdfPressed == 1) replayPrint_ = print;
        return;
      }
    }
    // An interim answer about printing alone; it stays 0 for a PDF. runDesignerPrint sets
    // GLOBALRESPONSE again at its end from wentOut, which covers both.
    GLOBALRESPONSE = print ? 1 : 0;
    if (print) {
      // Copies are made in a list of its own, so the engine's pages remain a single set and a PDF
      // made afterwards does not contain the extra copies.
      std::vector<std::string> list = pages;
      preview::HANDLECOPIES(list, EngineReport().copies, EngineReport().collate);
      preview::FlushPreview(list, EngineReport());
      wentOut_ = true;
    }
  }
  // Both passes write their PDF when the previewer's button asked for one, as every report
  // does: the save dialog proposes the print's name, then the question whether to view it.
  // The button's request stays set (the dispatcher clears it at its next run).
  void ReportEnd() override {
    // Skipped for a held run, whose pages carry numbers that are not the ones to go out. It is
    // also skipped when no PDF was asked for or there are no pages.
    if (held_ || PRINTMOD.MakePDF != 1 || Pages().empty()) return;
    // The mapped name is written back to the global, and the same global is then passed on to
    // MakeReportPDF.
    PDFFILENAME = mapPath(PDFFILENAME.clip());
    PDFReportClass pdf;
    ReportPDFRequest request;
    request.orientation = EngineReport().orientation();
    Byte wanted = 1;
    // Only success sets the flag. A false result does not clear it, so a run that was printed
    // still counts as gone out when no PDF was made.
    if (MakeReportPDF(pdf, Pages(), PDFFILENAME, wanted, 0, request)) wentOut_ = true;
  }

  // One run of a numbering pass (previewUnderKeptNumbers): held, the preview's choice is kept
  // for the run made again, which does it without the preview. True when something was chosen.
  bool runHeld(bool held, std::int64_t rows) {
    // Set around ProcessData alone, because Preview and ReportEnd are reached from inside it and
    // read the flag there.
    held_ = held;
    ProcessData(rows);
    held_ = false;
    // Tells whether a held run left a choice to replay. A run that was not held may have printed
    // and still return false here, which is why the outcome is taken from wentOut.
    return replayPrint_.has_value();
  }
  // The pages were printed or made into a PDF.
  bool wentOut() const { return wentOut_; }

 private:
  // Fixed for the life of the object; it decides whether detail lines are joined.
  bool trade_;
  db::View view_;
  // Set by each OpenView, so a second run parses the form's filter afresh.
  Expression filter_;
  Snapshot current_, previous_;
  bool held_ = false;                // the rows show the numbers the invoices keep
  std::optional<bool> replayPrint_;  // held: the output chosen (true: printed; false: a PDF only)
  // Set to true by printing or by a finished PDF and not reset, so it speaks for all the runs of
  // this object.
  bool wentOut_ = false;
};

// Makes a positive, non-zero mark for the calling thread: the mask keeps 31 bits and the last bit
// is forced on, so a hash of 0 gives 1 and a hash of 6 gives 7. Zero must not occur, because
// DESKTOPTHREAD uses it for "no designer open".
Long threadNumber() {
  return static_cast<Long>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0x7fffffff) | 1;
}

// The type found in the form comes before the type the pass needs. Both are plain strings, so
// swapping them would compile and reverse the message's meaning.
std::string typeWarning(const std::string& file, const std::string& held, const std::string& own) {
  return file + designer::NLS("ReportManager", "ReportTypeWarning1", "", " File contain report of type \"") + held +
         designer::NLS("ReportManager", "ReportTypeWarning2", "", "\". Required report type: \"") + own + "\"!";
}

// Does one run, either a print or a designer session, for the form named in the FRB globals.
// Callers set the search path, file name and edit action first and read GLOBALRESPONSE afterwards.
void runDesignerPrint(bool trade) {
  const std::string own = trade ? "PrintARInvFM" : "PrintARBillFM";
  InvoiceEngine engine(trade);
  engine.SetFieldTree(invoiceCatalogueTree(trade));
  // The request is read and cleared at once, so it holds for this run only and the next call
  // prints unless it is set again.
  const Long action = FRB::REPORTEDITACTION;
  FRB::REPORTEDITACTION = 0;
  // The answer when nothing goes out: a form that fails to load, a wrong type, a closed preview or
  // a designer that is already in use.
  int completion = 2;
  // Opens a scope of its own for the names bound below. Every path through the function must reach
  // POPBIND, so there is no early return.
  PUSHBIND(true);
  FRB::LIBLANGUAGE = "English";
  // Only the trade pass proposes a file name of its own; the progress pass uses PDFFILENAME as it
  // stands.
  if (trade) PDFFILENAME = userInvoiceFile("Invoice.pdf");
  engine.ReportSearchPath = FRB::REPORTSEARCHPATH.clip();
  engine.FullFileName = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), FRB::REPORTFILENAME.clip());
  if (action == 0) {
    // Declared before the binding and alive to the end of this branch, so the tables stay in use
    // while the engine reads them. The designer branch does without them.
    TableUse a(ARCUST), b(ARDETPRT), c(ARINVPRT), d(JCHEADER);
    bindCatalogue(trade);
    // Set before loading and compared after it, so the check below looks at the type as LoadReport
    // left it.
    engine.ReportType = own;
    if (!engine.LoadReport()) {
      ui::MESSAGE("The form " + engine.FullFileName + " could not be read:|" + engine.LastError(), "Report",
                  ui::ICON::Hand);
    } else if (clipView(engine.ReportType) != own) {
      // A form of the other pass is refused here, as its names are spelled differently: a trade
      // form's "ARIP:InvoiceNo" is bound as "ARIP:Invoice No" in a progress run.
      ui::BEEP(ui::SOUND::SystemExclamation);
      ui::MESSAGE(typeWarning(engine.FullFileName, std::string(clipView(engine.ReportType)), own),
                  designer::NLS("ReportManager", "ReportTypeCaption", "", "Different report type"), ui::ICON::Hand);
    } else {
      // The count comes from the table that makes the rows of the pass: detail lines for trade,
      // invoices for progress. It is taken from the table itself, before the user's range and the
      // form's filter.
      const std::int64_t rows = RECORDS(trade ? ARDETPRT : ARINVPRT);
      // The callback holds the engine by reference and may be called more than once. It works on
      // the same object each time, and that is how the choice made in the held run reaches the
      // next.
      previewUnderKeptNumbers(true, [&engine, rows](bool held) { return engine.runHeld(held, rows); });
      // Only pages that went out count: a preview closed without output numbers and marks nothing.
      completion = engine.wentOut() ? 1 : 2;
    }
  } else if (FRB::DESKTOPTHREAD == 0) {
    // Claims the designer for this thread. While the value is not 0, another edit request falls
    // through this test, opens nothing and answers 2.
    FRB::DESKTOPTHREAD = threadNumber();
    bindCatalogue(trade);
    // An empty name or a form that cannot be read leads to a new report without a message, unlike
    // the print branch, which reports the failure.
    if (!engine.FullFileName.empty() && engine.LoadReport()) {
      // The designer opens a form of either pass.
    } else {
      engine.ReportType = own;
      engine.ReportName = designer::NLS("Report Manager", "NewReportName", "", "New report");
      // Clears whatever a failed load may have put into the form, so the new report starts empty.
      engine.Form() = designer::FormFile{};
    }
    completion = engine.EditPage();
    // Released only after EditPage has returned. If this were left out, no later edit request
    // would be served.
    FRB::DESKTOPTHREAD = 0;
  }
  POPBIND();
  // Written last, over the interim value that Preview may have set, so the caller sees the outcome
  // of the whole run.
  GLOBALRESPONSE = completion;
}

// ---- the shipped forms ------------------------------------------------------------------------

using FormObj = designer::FormObject;

// Builds the shipped form in memory for one pass. The bands share a grid 7500 wide, and the
// captions in the header must keep the same x and width as the detail columns beneath them.
designer::FormFile defaultForm(bool trade) {
  using designer::BandKind;
  using designer::FormBand;
  using report::HAlign;
  designer::FormFile f;
  // Picks the spelling that bindCatalogue binds for this pass. A fixed trade name used in the
  // shared heading would not be found in a progress print.
  auto n = [trade](const char* tradeName, const char* progressName) { return std::string(trade ? tradeName : progressName); };
  f.reportType = trade ? "PrintARInvFM" : "PrintARBillFM";
  f.reportName = trade ? "Invoice" : "Progress Billing";
  // Grouped on the invoice's ID, so a heading is printed for each invoice. The height of 2600
  // leaves room for the trade captions at 2300 and the rule at 2540.
  FormBand head{BandKind::GroupHeader, "InvoiceHeader", 2600, n("ARIP:InvoiceID", "ARIP:Invoice ID"), true, {}};
  head.objects = {
      FormObj::field("CompanyName", {0, 0, 4000, 260}, "", true),
      FormObj::field("CompanyLine1", {0, 270, 4000, 200}),
      FormObj::field("CompanyLine2", {0, 470, 4000, 200}),
      FormObj::field("CompanyLine3", {0, 670, 4000, 200}),
      FormObj::label(trade ? "INVOICE" : "PROGRESS BILLING", {4500, 0, 3000, 300}, true, HAlign::Right),
      FormObj::label("Invoice No:", {4500, 350, 1300, 200}),
      FormObj::field(n("ARIP:InvoiceNo", "ARIP:Invoice No"), {5900, 350, 1600, 200}),
      FormObj::label("Date:", {4500, 550, 1300, 200}),
      FormObj::field(n("ARIP:InvoiceDate", "ARIP:Invoice Date"), {5900, 550, 1600, 200}, "@d2"),
      FormObj::field(n("ARIP:CopyLabel", "ARIP:Copy Label"), {4500, 750, 3000, 200}, "", false, HAlign::Right),
      FormObj::label("Bill To:", {0, 1000, 1000, 200}, true),
      // Up to the job's column: room for a customer's longest name in capitals.
      FormObj::field(n("ARIP:AddressLine1", "ARIP:Address Line 1"), {0, 1200, 4400, 200}),
      FormObj::field(n("ARIP:AddressLine2", "ARIP:Address Line 2"), {0, 1400, 4400, 200}),
      FormObj::field(n("ARIP:AddressLine3", "ARIP:Address Line 3"), {0, 1600, 4400, 200}),
      FormObj::field(n("ARIP:AddressLine4", "ARIP:Address Line 4"), {0, 1800, 4400, 200}),
  };
  // A text that wraps within its box, its band growing to hold its lines.
  const auto wrapped = [](std::string expression, report::Rect at) {
    // Starts as an ordinary field and only changes its kind, so the box, picture and alignment
    // keep the defaults of FormObj::field.
    FormObj o = FormObj::field(std::move(expression), at);
    o.kind = designer::ObjectKind::Text;
    return o;
  };
  // The job's line wraps within its column: a long job's name prints whole on a second line,
  // clear of everything under it.
  const auto jobLine = [&wrapped](std::string expression) {
    // A height of 400 holds two lines of 200. The box starts at 4500, 100 clear of the address
    // lines, which end at 4400.
    return wrapped(std::move(expression), {4500, 1000, 3000, 400});
  };
  // A trade band is a single line of 200 with a little space. The progress band holds a whole
  // statement, whose last row starts at 1400 and ends at 1600.
  FormBand detail{BandKind::Detail, "Detail", trade ? 220 : 1800, "", false, {}};
  // Takes the header's grouping expression, so that heading and footer close on the same invoice;
  // changing one alone would part them.
  FormBand foot{BandKind::GroupFooter, "InvoiceFooter", trade ? 1150 : 900, head.groupBy, false, {}};
  if (trade) {
    head.objects.push_back(jobLine("ARIP:JobIDAndName"));
    head.objects.push_back(FormObj::label("Item", {0, 2300, 1200, 200}, true));
    head.objects.push_back(FormObj::label("Description", {1250, 2300, 3000, 200}, true));
    head.objects.push_back(FormObj::label("Quantity", {4300, 2300, 900, 200}, true, HAlign::Right));
    head.objects.push_back(FormObj::label("Unit Price", {5250, 2300, 1100, 200}, true, HAlign::Right));
    head.objects.push_back(FormObj::label("Amount", {6400, 2300, 1100, 200}, true, HAlign::Right));
    head.objects.push_back(FormObj::rule({0, 2540, 7500, 0}));
    // A row whose TextFlag is 1 is a line of text: it prints ARDP:Text in the description column
    // and leaves quantity, price and amount empty, so no stray zeros appear beside it.
    detail.objects = {
        FormObj::field("ARDP:ItemID", {0, 0, 1200, 200}),
        // A long description, and a phase's subtotal under its rule (two lines of text), print
        // whole on as many lines as they take.
        wrapped("CHOOSE(ARDP:TextFlag = 1, CLIP(ARDP:Text), CLIP(ARDP:Description))", {1250, 0, 3000, 200}),
        FormObj::field("CHOOSE(ARDP:TextFlag = 1, '', FORMAT(ARDP:Quantity, '@n-10.2'))", {4300, 0, 900, 200}, "", false,
              HAlign::Right),
        FormObj::field("CHOOSE(ARDP:TextFlag = 1, '', FORMAT(ARDP:UnitPrice, '@n-14.2'))", {5250, 0, 1100, 200}, "", false,
              HAlign::Right),
        FormObj::field("CHOOSE(ARDP:TextFlag = 1, '', FORMAT(ARDP:Amount, '@n-14.2'))", {6400, 0, 1100, 200}, "", false,
              HAlign::Right),
    };
    // Every part of the total has its own row, so the page adds up to the amount due.
    const auto row = [](const char* caption, const char* value, int32_t y) {
      // The value is pasted into a FORMAT call as text, so it may be a whole expression such as
      // the sum of the taxes. The amount's box is the same 6400 to 7500 as the detail's Amount
      // column, which keeps the figures in line.
      return std::array{FormObj::label(caption, {5250, y, 1100, 200}, false, HAlign::Right),
                        FormObj::field(std::string("FORMAT(") + value + ", '@n-14.2')", {6400, y, 1100, 200}, "", false,
                              HAlign::Right)};
    };
    // The memo is 4200 wide, so it ends well before the totals' captions begin at 5250 and the two
    // can stand side by side.
    foot.objects = {FormObj::rule({0, 50, 7500, 0}), FormObj::field("ARIP:Memo", {0, 120, 4200, 600})};
    // The rows stand 200 apart, from 120 to 720. Another row means moving the rule and the total
    // down and raising the footer's height.
    for (const auto& r : {row("Subtotal:", "ARIP:PreTaxAmount", 120),
                          row("Sales Tax:", "ARIP:Tax1 + ARIP:Tax2 + ARIP:Tax3 + ARIP:Tax4 + ARIP:Tax5 + ARIP:VATaxAmount", 320),
                          row("Freight:", "ARIP:Freight", 520), row("Other:", "ARIP:MiscCharge", 720)})
      foot.objects.insert(foot.objects.end(), r.begin(), r.end());
    foot.objects.push_back(FormObj::rule({5250, 910, 2250, 0}));
    foot.objects.push_back(FormObj::label("Total:", {5250, 930, 1100, 220}, true, HAlign::Right));
    // The invoice's stored amount is printed, not a sum worked out on the form. Its box ends at
    // 930 + 220 = 1150, exactly the footer's height.
    foot.objects.push_back(FormObj::field("ARIP:Amount", {6400, 930, 1100, 220}, "@n$15.2", true, HAlign::Right));
  } else {
    // The progress catalogue is bound with spaces in its names, so they are written that way
    // inside the expression too. A job "J100" named "Depot" prints as "Job: J100 Depot".
    head.objects.push_back(jobLine("'Job: ' & CLIP(JCH:Job ID) & ' ' & CLIP(JCH:Job Name)"));
    // The figures come straight from the work file, with no arithmetic on the form, so they agree
    // with each other only as far as the work rows were filled to agree.
    detail.objects = {
        FormObj::field("ARIP:Description", {0, 0, 7500, 200}),
        FormObj::label("Work completed to date", {0, 300, 4000, 200}),
        FormObj::field("ARIP:Current Total Billing", {5000, 300, 1500, 200}, "@n-15.2", false, HAlign::Right),
        FormObj::label("Less prior billings", {0, 500, 4000, 200}),
        FormObj::field("ARIP:Prior Billings", {5000, 500, 1500, 200}, "@n-15.2", false, HAlign::Right),
        FormObj::label("Amount this billing", {0, 700, 4000, 200}),
        FormObj::field("ARIP:Gross Amount This Invoice", {5000, 700, 1500, 200}, "@n-15.2", false, HAlign::Right),
        FormObj::label("Less retention", {0, 900, 4000, 200}),
        FormObj::field("ARIP:Retention", {5000, 900, 1500, 200}, "@n-15.2", false, HAlign::Right),
        FormObj::label("Net amount due", {0, 1100, 4000, 200}, true),
        FormObj::field("ARIP:Net Billing Amount", {5000, 1100, 1500, 200}, "@n$-15.2", true, HAlign::Right),
        FormObj::label("Percent complete", {0, 1400, 4000, 200}),
        FormObj::field("ARIP:Current Percent Complete", {5000, 1400, 1500, 200}, "@n-7.2~%~", false, HAlign::Right),
    };
    foot.objects = {FormObj::field("ARIP:Memo", {0, 100, 7500, 600})};
  }
  // Copied in after the objects have been added; anything pushed to head, detail or foot below
  // this line would be lost.
  f.bands = {head, detail, foot};
  return f;
}

}  // namespace

// Lists the names for the designer in one string of five-part entries. A table's fields must
// follow its heading directly, as the order and the level tie them to it: work-file fields are at
// level 2, those of the joined tables at 3.
std::string invoiceCatalogueTree(bool trade) {
  std::string t = std::string("@ProcessedFiles|1|0|") + (trade ? "PrintARInvFM" : "PrintARBillFM") + "||";
  t += "'ARInvPrt'|2|-1|ARInvPrt||";
  treeEntries(t, Part::WorkFile, trade, 2);
  // The progress tree leaves the lines out, just as its view does not join them.
  if (trade) {
    t += "'ARDetPrt'|4|-2|ARDetPrt||";
    treeEntries(t, Part::Lines, trade, 3);
  }
  t += "'JCHeader'|3|-2|JCHeader||";
  treeEntries(t, Part::Job, trade, 3);
  t += "'ARCust'|3|-2|ARCust||";
  treeEntries(t, Part::Customer, trade, 3);
  t += "@Others|1|0| ||@Data|2|-1| ||";
  // The values go last, under their own heading, and read for example "Company
  // Name|5|2|CompanyName|@s50|".
  for (const auto& v : kValues) t += std::string(v.description) + "|5|2|" + v.name + "|" + v.picture + "|";
  return t;
}

int invoiceCatalogueNames(bool trade) {
  // Starts from the six values of kValues. The total is what the catalogue offers: a field that
  // lookupName fails to resolve is still counted.
  int n = 6;
  for (const auto& f : kFields) n += inCatalogue(f, trade) ? 1 : 0;
  return n;
}

// Gives the shipped form as text without creating a folder or file, unlike defaultInvoiceForm.
std::string defaultInvoiceFormText(bool trade) { return defaultForm(trade).toText(); }

// Returns the path of the company's copy of the shipped form, writing it at first use. The path
// comes back unmapped and with backslashes, which printPass relies on when it splits it.
std::string defaultInvoiceForm(bool trade) {
  const std::string folder = DATAPATH.clip() + "\\Forms";
  makeFolders(mapPath(folder));
  const std::string path = folder + (trade ? "\\PrintARInvFM.frm" : "\\PrintARBillFM.frm");
  // An existing file is left alone, so a form the company has edited is kept. It also means that a
  // change to defaultForm does not reach a company that already has the file.
  if (!EXISTS(mapPath(path))) defaultForm(trade).save(path);
  return path;
}

// Takes no arguments: the form and the edit action come from the FRB globals, and the result is
// left in GLOBALRESPONSE.
void PrintARInvFM() { runDesignerPrint(true); }
void PrintARBillFM() { runDesignerPrint(false); }

// ---- the print server's designer format ------------------------------------------------------

namespace {

// The pass's form: the company's setting, or the shipped form when the setting is blank.
std::string formOfPass(bool trade) {
  const std::string set = trade ? SYS.ZazaDivovInvoice.clip() : SYS.ZazaDivovBilling.clip();
  // With a blank setting this may create the folder and the form file, so even the readiness check
  // can write to disk the first time.
  return set.empty() ? defaultInvoiceForm(trade) : set;
}

// Checks a pass's form before anything is printed and tells the user why it is refused. A print
// tests the type again after loading, since it can also be started without this check.
bool formReady(bool trade) {
  const std::string path = formOfPass(trade);
  const std::string own = trade ? "PrintARInvFM" : "PrintARBillFM";
  // A name outside the company folder, missing, or no form answers alike: what a setting names
  // never tells what lies on the server.
  const std::optional<designer::CompanyForm> form = designer::companyForm(path);
  if (!form) {
    ui::MESSAGE(designer::formRefusal(path), "", ui::ICON::Asterisk);
    return false;
  }
  if (form->form.reportType != own) {
    ui::BEEP(ui::SOUND::SystemExclamation);
    ui::MESSAGE(typeWarning(path, form->form.reportType, own),
                designer::NLS("ReportManager", "ReportTypeCaption", "", "Different report type"), ui::ICON::Hand);
    // The type in the file decides, not its name: a progress form saved under a trade form's name
    // is refused here.
    return false;
  }
  return true;
}

// Hands the form's path to the print through globals, runs the pass and turns its response into an
// outcome.
InvoicePrintOutcome printPass(bool trade) {
  const std::string path = formOfPass(trade);
  const auto cut = path.find_last_of('\\');
  // Splits at the last backslash and keeps it with the folder: "Forms\A.frm" has it at 5, giving
  // "Forms\" and "A.frm". A bare file name gets an empty search path, so no folder from an earlier
  // run is left over.
  if (cut == std::string::npos) {
    FRB::REPORTSEARCHPATH = "";
    FRB::REPORTFILENAME = path;
  } else {
    FRB::REPORTSEARCHPATH = path.substr(0, cut + 1);
    FRB::REPORTFILENAME = path.substr(cut + 1);
  }
  // Makes sure that this run prints; an edit request left in the global would open the designer
  // instead.
  FRB::REPORTEDITACTION = 0;
  PRINTMOD.PrintPass = trade ? 'T' : 'P';
  if (trade) {
    PrintARInvFM();
  } else {
    PrintARBillFM();
  }
  // Any answer but 1 counts as not printed, including the 2 given for a preview closed without
  // output. A PDF alone counts as printed.
  return GLOBALRESPONSE == 1 ? InvoicePrintOutcome::Printed : InvoicePrintOutcome::NotPrinted;
}

}  // namespace

// Makes the format available under its code, and has to be called before that code can be found in
// the registry. The print callbacks ignore the request, as the rows come from the work tables and
// the user from USERID; the readiness check reads only the pass, where anything but 'T' means
// progress.
void registerDesignerInvoiceFormat() {
  registerInvoiceFormat({.code = "ZazaDivov",
                         .trade = [](const InvoicePrintRequest&) { return printPass(true); },
                         .progress = [](const InvoicePrintRequest&) { return printPass(false); },
                         .asksPrintType = false,
                         .ready = [](const InvoicePrintRequest& r) { return formReady(r.pass == 'T'); }});
}

}  // namespace crv::ar
