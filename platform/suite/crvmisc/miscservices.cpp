#include "platform/suite/crvmisc/miscservices.h"

#include "frame/exports.h"
#include "platform/suite/crvdata/misc2_tables.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/autoentrystore.h"
#include "platform/suite/crvmisc/codetypelookup.h"
#include "platform/suite/crvmisc/envelope.h"
#include "platform/suite/crvmisc/invoicerelations.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/viewers.h"
#include "platform/suite/libs/autoentry.h"

namespace crv {

CRV_EXPORT_PROCEDURE(BROWSEENVELOPE);
CRV_EXPORT_PROCEDURE(BROWSENOTE);
CRV_EXPORT_PROCEDURE(BROWSETEXT);
CRV_EXPORT_PROCEDURE(LIMITPRINTNOTES);
CRV_EXPORT_PROCEDURE(UPDATECONTACT);
CRV_EXPORT_PROCEDURE(UPDATEPHONE);
CRV_EXPORT_PROCEDURE(UPDATENOTES);
CRV_EXPORT_PROCEDURE(UPDATEIMAGES);
CRV_EXPORT_PROCEDURE(OVVIEWARINV);
CRV_EXPORT_PROCEDURE(OVVIEWARRCPT);
CRV_EXPORT_PROCEDURE(CODETYPELOOKUP);
CRV_EXPORT_PROCEDURE(UPDATELIMLIST);
CRV_EXPORT_PROCEDURE(BROWSELIMLISTUD);

void registerMiscServices() {
  registerMisc2Tables();
  setAutoEntryStore(companyAutoEntryStore());
  // The invoice files' relations first: the attachment hooks go onto every relation that
  // deletes attachments.
  registerInvoiceRelations();
  registerAttachmentHooks();
  registerInvoiceBatchPosting();
  ar::exportProcedures({
      &CRV_EXPORT_OF(BROWSEENVELOPE),
      &CRV_EXPORT_OF(BROWSENOTE),
      &CRV_EXPORT_OF(BROWSETEXT),
      &CRV_EXPORT_OF(LIMITPRINTNOTES),
      &CRV_EXPORT_OF(UPDATECONTACT),
      &CRV_EXPORT_OF(UPDATEPHONE),
      &CRV_EXPORT_OF(UPDATENOTES),
      &CRV_EXPORT_OF(UPDATEIMAGES),
      &CRV_EXPORT_OF(OVVIEWARINV),
      &CRV_EXPORT_OF(OVVIEWARRCPT),
      &CRV_EXPORT_OF(CODETYPELOOKUP),
      &CRV_EXPORT_OF(UPDATELIMLIST),
      &CRV_EXPORT_OF(BROWSELIMLISTUD),
  });
}

}  // namespace crv
