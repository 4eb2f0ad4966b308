#pragma once
// Contact listings and contact labels printed from saved contact listing formats: the kind
// "Contact List" of saved format (an ARLIMITS row) with its list and form on the module's
// shared format list and form, the dispatcher that sends a format to the listing or to its
// label stock, the listing and the four label stocks.
#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"

namespace crv::cm {

const ar::FormatKind& contactListingKind();
// The form and the list, as the folder's procedure table registers them.
ar::FormatFormConfig contactListingForm();
ar::FormatListConfig contactListingList();

void BrowseContactListing();     // the saved formats
void UpdateContactListLimits();  // one format
// The format in the ARLIMITS buffer (its id in ReportFilter): the listing, or for labels the
// stock's labels; a stock without labels prints nothing.
void PrintContactListServer();
void PrintContactListing();
void CMAvery5160Alpha();
void CMAvery5161Alpha();
void CMAvery5366Alpha();
void CMAvery5385Alpha();

}  // namespace crv::cm
