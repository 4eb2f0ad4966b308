// The listings folder's procedure table, and its three kinds of format on the shared format
// form and list.
#include "frame/formats/formatregistry.h"
#include "orders/listings/listings.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

// Each listing has three procedures here: its format list, its format form and its printing. A new
// listing needs all three, plus an entry in both arrays below.
const abc::ProcedureTable listingProcedures{
    CRV_PROCEDURE(BrowseOrderListLimits), CRV_PROCEDURE(BrowseQuoteListLimits), CRV_PROCEDURE(BrowseBackorderListLimits),
    CRV_PROCEDURE(UpdateOrderListLimits), CRV_PROCEDURE(UpdateQuoteListLimits), CRV_PROCEDURE(UpdateBackorderListLimits),
    CRV_PROCEDURE(PrintOrderList),        CRV_PROCEDURE(PrintQuoteList),        CRV_PROCEDURE(PrintBackorderList),
};

// These objects are not used by name; constructing them at namespace scope is what registers the
// forms. They take the configurations by address, so those must stay alive.
const FormatRegistration<FormatFormConfig> listingForms[]{
    FormatRegistration<FormatFormConfig>{&orderListingForm},
    FormatRegistration<FormatFormConfig>{&quoteListingForm},
    FormatRegistration<FormatFormConfig>{&backorderListingForm},
};
const FormatRegistration<FormatListConfig> listingLists[]{
    FormatRegistration<FormatListConfig>{&orderListingList},
    FormatRegistration<FormatListConfig>{&quoteListingList},
    FormatRegistration<FormatListConfig>{&backorderListingList},
};

}  // namespace
}  // namespace crv::ar
