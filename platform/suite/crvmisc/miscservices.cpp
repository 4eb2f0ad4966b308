#include "platform/suite/crvmisc/miscservices.h"

#include "platform/abc/relationupkeep.h"
#include "platform/suite/crvdata/misc2_tables.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/autoentrystore.h"
#include "platform/suite/crvmisc/invoicerelations.h"
#include "platform/suite/crvmisc/orderrelations.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/suite/crvmisc/postvoids.h"
#include "platform/suite/crvmisc/salerelations.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/suite/libs/autoentry.h"

namespace crv {

void registerMiscServices() {
  registerMisc2Tables();
  setAutoEntryStore(companyAutoEntryStore());
  // The invoice files' relations first: the attachment hooks go onto every relation that
  // deletes attachments.
  registerInvoiceRelations();
  registerOrderRelations();
  registerSaleRelations();
  registerAttachmentHooks();
  // Numbers of new records that rows gather under are held in this session's name.
  abc::SetNumberHolders(sessionMark, [](std::string_view mark) { return sessionGone(mark); });
  registerInvoiceBatchPosting();
  registerReceiptBatchPosting();
  registerVoidPosting();
  registerRegisterPosting();
}

}  // namespace crv
