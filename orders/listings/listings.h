#pragma once
// The listings of sales orders, price quotes and backordered lines: each a kind of saved
// report format (an ARLIMITS row) with its form and its list on the module's shared format
// form and list, and its report run on the format handed over in ReportFilter.
#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"

namespace crv::ar {

// The three kinds ("Order Listing", "Quote Listing", "Backorder Listing").
const FormatKind& orderListingKind();
const FormatKind& quoteListingKind();
const FormatKind& backorderListingKind();

// Their forms and lists, as the folder's procedure table registers them.
FormatFormConfig orderListingForm();
FormatFormConfig quoteListingForm();
FormatFormConfig backorderListingForm();
FormatListConfig orderListingList();
FormatListConfig quoteListingList();
FormatListConfig backorderListingList();

void UpdateOrderListLimits();
void UpdateQuoteListLimits();
void UpdateBackorderListLimits();
void BrowseOrderListLimits();
void BrowseQuoteListLimits();
void BrowseBackorderListLimits();

void PrintOrderList();
void PrintQuoteList();
void PrintBackorderList();

}  // namespace crv::ar
