#include "platform/suite/crvmisc/miscservices.h"

#include "platform/suite/crvdata/misc2_tables.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/autoentrystore.h"
#include "platform/suite/libs/autoentry.h"

namespace crv {

void registerMiscServices() {
  registerMisc2Tables();
  setAutoEntryStore(companyAutoEntryStore());
  registerAttachmentHooks();
}

}  // namespace crv
