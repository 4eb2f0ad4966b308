// The invoice import and export procedure table: every procedure this folder exports.
#include "exchange/procedures.h"
#include "platform/abc/exports.h"

namespace crv::exchange {
namespace {

const abc::ProcedureTable exchangeProcedures{
    CRV_PROCEDURE(ImportARInv),
    CRV_PROCEDURE(BrowseErrQue),
    CRV_PROCEDURE(AskNewJob),
    CRV_PROCEDURE(UpdateARInvImport),
    CRV_PROCEDURE(UpdateARInvImportItem),
    CRV_PROCEDURE(UpdateARDetailImportItem),
    CRV_PROCEDURE(BrowseCustTable),
    CRV_PROCEDURE(UpdateCustTable),
    CRV_PROCEDURE(ExportARInv),
};

}  // namespace
}  // namespace crv::exchange
