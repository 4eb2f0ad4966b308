// The report folder's procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "reports/formatform.h"
#include "reports/formatlist.h"
#include "reports/designer/designerprint.h"
#include "reports/statements/statements.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable reportProcedures{
    CRV_PROCEDURE(BrowseARAsOfLimits),      CRV_PROCEDURE(BrowseARJobStatLimits),
    CRV_PROCEDURE(BrowseARStatementLimits), CRV_PROCEDURE(BrowseARCustomerListLimits),
    CRV_PROCEDURE(BrowseARAgingLimits),     CRV_PROCEDURE(BrowseARProofLimits),
    CRV_PROCEDURE(UpdateARAsOfLimits),      CRV_PROCEDURE(UpdateARJobStatLimits),
    CRV_PROCEDURE(UpdateARStatementLimits), CRV_PROCEDURE(UpdateARCustomerListLimits),
    CRV_PROCEDURE(UpdateARAgingLimits),     CRV_PROCEDURE(UpdateARProofLimits),
    CRV_PROCEDURE(PrintARStatementServer),  CRV_PROCEDURE(GetStatementDate),
    CRV_PROCEDURE(PrintARStatement),        CRV_PROCEDURE(EmailStatements),
    CRV_PROCEDURE(UpdateEmailQ),            CRV_PROCEDURE(CreateARSCust),
    CRV_PROCEDURE(PrintARStatementFM),      CRV_PROCEDURE(PrintARAgingFM),
    CRV_PROCEDURE(PrintARCustFM),           CRV_PROCEDURE(PrintARJobStatFM),
    CRV_PROCEDURE(PrintARRcptFM),
};

}  // namespace
}  // namespace crv::ar
