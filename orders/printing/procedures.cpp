// The procedure table of the order and quote forms: every procedure this folder exports.
#include "orders/printing/printprocs.h"
#include "orders/printing/workfiles.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable orderPrintProcedures{
    CRV_PROCEDURE(CreateORPrint),
    CRV_PROCEDURE(CreateQuotePrint),
    CRV_PROCEDURE(PrintOrder),
    CRV_PROCEDURE(PrintOrderVessmont),
    CRV_PROCEDURE(PrintQuote),
    CRV_PROCEDURE(PrintPickTicket),
    CRV_PROCEDURE(PrintPackSlip),
    CRV_PROCEDURE(LimitPrintOrder),
    CRV_PROCEDURE(LimitPrintPickTicket),
    CRV_PROCEDURE(PrintSalesOrderFM),
    CRV_PROCEDURE(PrintSOPickTicketFM),
    CRV_PROCEDURE(PrintSOPackSlipFM),
    CRV_PROCEDURE(PrintPriceQuoteFM),
};

}  // namespace
}  // namespace crv::ar
