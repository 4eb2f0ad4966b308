// The invoice folder's procedure table: every procedure this folder exports.
#include "invoices/billingwindows.h"
#include "invoices/browsearbatch.h"
#include "invoices/browsearshipto.h"
#include "invoices/browsetmbilling.h"
#include "invoices/editbyref.h"
#include "invoices/updatearbatch.h"
#include "invoices/updatearbill.h"
#include "invoices/updateardetail.h"
#include "invoices/updatearinv.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable invoiceProcedures{
    CRV_PROCEDURE(BrowseARBatch),
    CRV_PROCEDURE(UpdateARBatch),
    CRV_PROCEDURE(BrowseARShipTo),
    CRV_PROCEDURE(UpdateARInv),
};

// Billings, lines and the windows around them.
const abc::ProcedureTable billingProcedures{
    CRV_PROCEDURE(UpdateARBill),
    CRV_PROCEDURE(UpdateARDetail),
    CRV_PROCEDURE(GetPartsMessageAR),
    CRV_PROCEDURE(SelectInvBill),
    CRV_PROCEDURE(UpdateARInvC),
    CRV_PROCEDURE(TaxBreakout),
    CRV_PROCEDURE(DateChangeLimits),
    CRV_PROCEDURE(FinanceChargeBill),
    CRV_PROCEDURE(EditByRef),
    CRV_PROCEDURE(BrowseTMBilling),
};

}  // namespace
}  // namespace crv::ar
