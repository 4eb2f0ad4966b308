// The report folder's procedure table: every procedure it exports.
#include "platform/abc/exports.h"
#include "reports/analysis/printaraging.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable analysisProcedures{
    CRV_PROCEDURE(PrintARAging),
};

}  // namespace
}  // namespace crv::ar
