// The customer file's procedure table: every procedure this folder exports.
#include "customers/browsearcust.h"
#include "customers/toggleeasyautoentryar.h"
#include "customers/updatearcust.h"
#include "customers/updatearshipto.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable customerProcedures{
    CRV_PROCEDURE(BrowseARCust),
    CRV_PROCEDURE(UpdateARCust),
    CRV_PROCEDURE(UpdateARShipTo),
    CRV_PROCEDURE(ToggleEasyAutoEntryAR),
};

}  // namespace
}  // namespace crv::ar
