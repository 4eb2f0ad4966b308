/*
 * Text templates for the rows an invoice format exports beside its printed pages. A format
 * definition points its spans at these arrays, and the run in formatkinds.cpp passes them to
 * Export row by row: the heading first, then the line or summary rows, then the footer or closing
 * rows. Braces name a value to fill in, with an optional mark after the last colon. Position is
 * carried by tabs alone, so adding or dropping one moves the later cells of that row out of line
 * with the rows around it.
 */
#pragma once
// Export lines the formats share: one RXQUEUE row each, cells separated by tabs; see
// InvoiceFormatRun::Export for the value marks.
#include <string_view>

namespace crv::ar::invprint {

// Trade invoices of the grid layouts (13006PF, 9050, Blank Page).
inline constexpr std::string_view kTradeHeader[] = {
    "\t\t\tINVOICE",
    "",
    "{CoName}\t\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine1}\t\t\t\t\tInvoice #:\t{ARIP:InvoiceNo}",
    "{CoLine2}\t\t\t\t\t{JobTitle}",
    "{CoLine3}\t\t\t\t\t{ARIP:Description}",
    "{CoLine4}\t\t\t\t\t{MOD:InvoicePhone}",
    "{CoLine5}\t\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine6}",
    "{CoLine7}",
    "",
    "Sold To:\t{ARIP:AddressLine1}\t\t\tShip To:\t{ARIP:ShipTo1}",
    "\t{ARIP:AddressLine2}\t\t\t\t{ARIP:ShipTo2}",
    "\t{ARIP:AddressLine3}\t\t\t\t{ARIP:ShipTo3}",
    "\t{ARIP:AddressLine4}\t\t\t\t{ARIP:ShipTo4}",
    "",
    "",
    "Customer ID\t\tPurchase Order\tPayment Terms\tWork Order",
    "{ARIP:CustomerID:n}\t\t{ARIP:PurchaseOrderID}\t{ARIP:Terms}\t{ARIP:WorkOrder}",
    "",
    "Quantity\tUnit\tItem Number\tDescription\tUnit Price\tExtension",
    "",
};
// Six cells in the order of the column titles that end kTradeHeader, from Quantity to Extension; a
// change to one needs the same change in the other.
inline constexpr std::string_view kTradeItem =
    "{ARDP:Quantity:a}\t{ARDP:UnitName}\t{ARDP:ItemID}\t{ARDP:Description}\t{ARDP:UnitPrice:a}\t{ARDP:Amount:a}";
// Three empty cells come first, which puts the text in the fourth column, under Description.
inline constexpr std::string_view kTradeText = "\t\t\t{ARDP:Text}";
// Captions sit in the fifth cell and amounts in the sixth, under Unit Price and Extension. The
// last row keeps to this although it starts with a message and a date: one tab leads to the date
// and three more to "Total:".
inline constexpr std::string_view kTradeFooter[] = {
    "",
    "{ARIP:Memo}",
    "\t\t\t\tSubtotal:\t{ARIP:PreTaxAmount:a}",
    "\t\t\t\tShipping:\t{ARIP:Freight:a}",
    "\t\t\t\tTax:\t{SalesTax:a}",
    "\t\t\t\tOther:\t{ARIP:MiscCharge:a}",
    "\t\t\t\t{SubRetention:p}\t{ARIP:Retention:b}",
    "{Message1}\t{ARIP:Discount:b}",
    "{Message2}\t{ARIP:DiscountExpires:d}\t\t\tTotal:\t{TotalAmt:a}",
};

// Progress billings: the summary, the final retention and the run's last lines.
inline constexpr std::string_view kProgressLines[] = {
    "",
    "\t{JobTitle}",
    "",
    "Original Contract:\t{JCH:OriginalContract:a}\t\tPrior Billings:\t{PriorBillingsPercent:p}\t{ARIP:PriorBillings:a}",
    "Change Orders:\t{ChangeOrder:a}\t\tPrior Retention:\t{PriorRetentionPer:p}\t{ARIP:PriorRetention:a}",
    "Current Contract:\t{JCH:CurrentContract:a}",
    "\t\t\tCurrent Contract:\t\t{JCH:CurrentContract:a}",
    "\t\t\tCurrent % Complete:\t\t{CurrentPercentComplete:p}",
    "\t\t\tCurrent Total Billing:\t\t{ARIP:CurrentTotalBilling:a}",
    "\t\t\tLess: Prior Billings:\t\t{ARIP:PriorBillings:a}",
    "\t\t\tGross Amount This Invoice:\t\t{ARIP:GrossAmountThisInvoice:a}",
    "\t\t\t{SubRetention:p}\t\t{ARIP:Retention:a}",
    "\t\t\tNet Billing:\t\t{TotalAmt:a}",
};
// Unlike kProgressLines, the prior figures carry no percentages here; their captions move from the
// fourth cell to the fifth, so the amounts stay in the sixth. For these billings TotalAmt is the
// invoice's own Amount, not gross less retention.
inline constexpr std::string_view kRetentionLines[] = {
    "",
    "\t{JobTitle}",
    "",
    "Original Contract:\t{JCH:OriginalContract:a}\t\t\tPrior Billings:\t{ARIP:PriorBillings:a}",
    "Change Orders:\t{ChangeOrder:a}\t\t\tPrior Retention:\t{ARIP:PriorRetention:a}",
    "Current Contract:\t{JCH:CurrentContract:a}",
    "\t\tPlease Remit the Following Retained Amount:\t\t\t{TotalAmt:a}",
    "",
    "",
    "\t\tFinal Retention Billing",
};
// Suited to ProgressDef::closing, which is exported once a run from AfterLast and not for each
// billing. The empty row sets it off from the last billing, and the total falls in the sixth cell
// like the summary amounts.
inline constexpr std::string_view kClosingLines[] = {"", "{ARIP:Memo}", "\t\t\t\tTotal:\t{TotalAmt:a}"};

// The billing heading of 9050, 9040 and Blank Page (`title` "INVOICE" or "BILLING").
#define CRV_BILLING_HEADER(TITLE)                                                                      \
  {                                                                                                    \
    "\t\t" TITLE, "", "{CoName}\t\t\t\tBilling #:\t{ARIP:InvoiceNo}",                                  \
        "{CoLine1}\t\t\t\tBilling Date:\t{ARIP:InvoiceDate:d}", "{CoLine2}\t\t\t\tDue Date:\t{ARIP:DueDate:d}", \
        "{CoLine3}\t\t\t\tJob Name:\t{JCH:JobName}", "{CoLine4}\t\t\t\tOur Job #:\t{JCH:JobID}",         \
        "{CoLine5}\t\t\t\tContract #:\t{JCH:ContractNo}", "{CoLine6}\t\t\t\tDescription:\t{ARIP:Description}", \
        "{CoLine7}", "", "Sold To:\t{ARIP:AddressLine1}", "\t{ARIP:AddressLine2}", "\t{ARIP:AddressLine3}", \
        "\t{ARIP:AddressLine4}", "", "", "Terms:\t{ARIP:Terms}\t\t\tCustomer Phone:\t{MOD:InvoicePhone}",  \
        "PO Number:\t{ARIP:PurchaseOrderID}\t\t\tCustomer Fax:\t{MOD:InvoiceFax}", ""                    \
  }
// The macro joins its argument to the leading tabs as adjacent literals, so it must be a string
// literal; a constant or variable would not compile.
inline constexpr std::string_view kBillingHeaderInvoice[] = CRV_BILLING_HEADER("INVOICE");
// Differs from kBillingHeaderInvoice in the first row only, since both expand the same macro: an
// edit there changes both headings.
inline constexpr std::string_view kBillingHeaderBilling[] = CRV_BILLING_HEADER("BILLING");

// The billing heading of 13006PF and of the pre-printed 13006 stock.
inline constexpr std::string_view kBillingHeaderPF[] = {
    "\t\tBILLING",
    "",
    "{CoName}\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine1}\t\t\t\tInvoice #:\t{ARIP:InvoiceNo}",
    "{CoLine2}\t\t\t\t{ARIP:Description}",
    "{CoLine3}\t\t\t\t{MOD:InvoicePhone}",
    "{CoLine4}\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine5}",
    "{CoLine6}",
    "{CoLine7}",
    "",
    "SOLD\t{ARIP:AddressLine1}",
    "TO:\t{ARIP:AddressLine2}",
    "\t{ARIP:AddressLine3}",
    "\t{ARIP:AddressLine4}",
    "",
    "",
    "Customer ID\tPurchase Order\tPayment Terms",
    "{ARIP:CustomerID:n}\t{ARIP:PurchaseOrderID}\t{ARIP:Terms}",
    "",
};

}  // namespace crv::ar::invprint
