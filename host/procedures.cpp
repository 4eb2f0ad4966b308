#include "host/procedures.h"

#include "frame/module.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/miscservices.h"
#include "platform/suite/lookups/lookups.h"

// Each folder of the module that is part of this build (host/CMakeLists.txt defines
// CRV_HOST_WITH_<FOLDER> for it) names its exports here.
#ifdef CRV_HOST_WITH_CUSTOMERS
#include "customers/register.h"
#endif

namespace crv::host {

void registerModuleProcedures() {
  ar::registerFrameProcedures();
  // The suite's windows the module opens by name: look-ups, notes, attachments, envelopes.
  registerLookupProcedures();
  registerMiscServices();
  // Attachment folders set aside by a session that died are settled before anyone works.
  SweepAttachmentStore();
#ifdef CRV_HOST_WITH_CUSTOMERS
  ar::registerCustomerProcedures();
#endif
}

}  // namespace crv::host
