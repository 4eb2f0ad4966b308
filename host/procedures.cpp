#include "host/procedures.h"

#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/miscservices.h"

namespace crv::host {

void startModuleServices() {
  registerMiscServices();
  // Attachment folders set aside by a session that died are settled before anyone works.
  SweepAttachmentStore();
}

}  // namespace crv::host
