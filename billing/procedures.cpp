// The billing folder's procedure table: every procedure this folder exports.
#include "billing/billingprocedures.h"
#include "platform/abc/exports.h"

namespace crv::billing {
namespace {

// Lists the procedures through a macro, one entry each, in a constant with internal linkage, so no
// other source file can refer to it by name and any effect outside comes from constructing it.
const abc::ProcedureTable billingProcedures{
    CRV_PROCEDURE(BrowseAutoJob),
    CRV_PROCEDURE(GenerateAutoBilling),
    CRV_PROCEDURE(SelectCustomer),
    CRV_PROCEDURE(JobBillingDetail),
    CRV_PROCEDURE(EditBillingTransactions),
    CRV_PROCEDURE(GenerateTimeBilling),
    CRV_PROCEDURE(BrowseUPB),
    CRV_PROCEDURE(UpdateUPB),
    CRV_PROCEDURE(UpdateUPBPhase),
    CRV_PROCEDURE(GenerateUPB),
    CRV_PROCEDURE(SelectUPBBatch),
    CRV_PROCEDURE(SelectUPBAPBatch),
    CRV_PROCEDURE(PrintUPBilling),
    CRV_PROCEDURE(PrintUPSubVoucher),
};

}  // namespace
}  // namespace crv::billing
