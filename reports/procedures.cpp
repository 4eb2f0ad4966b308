// The report folder's procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "reports/formatform.h"
#include "reports/formatlist.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable reportProcedures{
    CRV_PROCEDURE(BrowseARAsOfLimits),      CRV_PROCEDURE(BrowseARJobStatLimits),
    CRV_PROCEDURE(BrowseARStatementLimits), CRV_PROCEDURE(BrowseARCustomerListLimits),
    CRV_PROCEDURE(BrowseARAgingLimits),     CRV_PROCEDURE(BrowseARProofLimits),
    CRV_PROCEDURE(UpdateARAsOfLimits),      CRV_PROCEDURE(UpdateARJobStatLimits),
    CRV_PROCEDURE(UpdateARStatementLimits), CRV_PROCEDURE(UpdateARCustomerListLimits),
    CRV_PROCEDURE(UpdateARAgingLimits),     CRV_PROCEDURE(UpdateARProofLimits),
};

}  // namespace
}  // namespace crv::ar
