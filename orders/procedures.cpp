// The order family's procedure table: every procedure this folder exports.
#include "orders/orderprocs.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

// Nothing refers to this object by name, so its effect comes from being constructed when the
// program starts. Each entry names a function that must already be declared, here through
// orderprocs.h. A procedure left out of the list is not in the table, as with CreateORPrint.
const abc::ProcedureTable orderProcedures{
    CRV_PROCEDURE(BrowseQuote),
    CRV_PROCEDURE(UpdateQuote),
    CRV_PROCEDURE(UpdateQuoteDetail),
    CRV_PROCEDURE(UpdateORQAsHd),
    CRV_PROCEDURE(UpdateORAsHd),
    CRV_PROCEDURE(UpdateORDetA),
    CRV_PROCEDURE(UpdateORQDetA),
    CRV_PROCEDURE(UpdateOrder),
    CRV_PROCEDURE(UpdateOrderDetail),
    CRV_PROCEDURE(DisplayHistoryQ),
    CRV_PROCEDURE(BrowseOrder),
    CRV_PROCEDURE(FulfillOrder),
    CRV_PROCEDURE(FulfillOrderDetail),
    CRV_PROCEDURE(FulfillOrderShipDetail),
    CRV_PROCEDURE(BrowseFulfillOrderDetail),
    CRV_PROCEDURE(ConvertToInvoice),
    CRV_PROCEDURE(CreateJob),
    CRV_PROCEDURE(PreviewPurchaseOrders),
    CRV_PROCEDURE(UpdateSONotes),
    CRV_PROCEDURE(EditShipTo),
    CRV_PROCEDURE(ShippingSwitchboard),
    CRV_PROCEDURE(PickCustomer),
};

}  // namespace
}  // namespace crv::ar
