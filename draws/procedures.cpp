// The draw folder's procedure table: every procedure this folder exports.
#include "draws/drawprocedures.h"
#include "platform/abc/exports.h"

namespace crv::draws {
namespace {

// The table sits in an unnamed namespace, so other source files cannot name it and its effect must
// come from its own construction. PickStoredMaterials, BillStoredMaterials and UpdateAmounts take
// no arguments and return nothing; their data passes through StoredMaterialsQueue, DRAW and
// GLOBALRESPONSE instead.
const abc::ProcedureTable drawProcedures{
    CRV_PROCEDURE(BrowseAIA),
    CRV_PROCEDURE(UpdateAIA),
    CRV_PROCEDURE(UpdateAIAPhase),
    CRV_PROCEDURE(PickStoredMaterials),
    CRV_PROCEDURE(PickStoredMaterialsPartial),
    CRV_PROCEDURE(BillStoredMaterials),
    CRV_PROCEDURE(UpdateAmounts),
    CRV_PROCEDURE(GenerateAIABilling),
    CRV_PROCEDURE(SelectAIABatch),
    CRV_PROCEDURE(BrowseJCBillHd),
    CRV_PROCEDURE(SelectAIADrawApplication),
    CRV_PROCEDURE(PrintAIADraw),
    CRV_PROCEDURE(PrintAIADrawFillIn),
    CRV_PROCEDURE(PrintAIADrawQty),
    CRV_PROCEDURE(PrintAIACoverFM),
    CRV_PROCEDURE(PrintAIAContinuationFM),
    CRV_PROCEDURE(PrintPhaseTotals),
    CRV_PROCEDURE(BrowsePhaseTotalLimits),
    CRV_PROCEDURE(UpdatePhaseTotalLimits),
};

}  // namespace
}  // namespace crv::draws
