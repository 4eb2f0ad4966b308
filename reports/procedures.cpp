// The report folder's procedure table: every procedure it exports.
#include "platform/abc/exports.h"
#include "reports/analysis/fillpaystatusflag.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/analysis/printaropenasof.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable analysisProcedures{
    CRV_PROCEDURE_AS(FillPayStatusFlag, "FILLPAYSTATUSFLAG"),
    CRV_PROCEDURE(PrintARAging),
    CRV_PROCEDURE(PrintARHistory),
    CRV_PROCEDURE(PrintARJobStatus),
    CRV_PROCEDURE(PrintAROpenAsOf),
};

}  // namespace
}  // namespace crv::ar
