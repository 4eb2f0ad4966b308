#pragma once
// Opens the trade invoice form the way the batch list does: batch 4 in its buffer, the
// invoice primed for insert or read for a change or view. `beforeOpen` runs just before the
// form, inside the script's run. Answers the form's response.
#include <functional>

#include "invoices/updatearinv.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace entrytest {

inline crv::Long runTradeForm(crv::ui::Script& s, crv::Long request, crv::Long invoice = 0,
                              const std::function<void()>& beforeOpen = {}) {
  using namespace crv;
  ui::runWithScript(s, [&] {
    OPEN(ARBATCH);
    OPEN(ARINVB);
    CLEAR(ARB);
    ARB.BatchID = 4;
    GET(ARBATCH, ARB.KEYBATCHID);
    CLEAR(ARIB);
    if (request == InsertRecord) {
      ARIB.BatchNo = "4";
    } else {
      ARIB.InvoiceID = invoice;
      GET(ARINVB, ARIB.KEYINVOICEID);
    }
    if (beforeOpen) beforeOpen();
    GLOBALREQUEST = request;
    ar::UpdateARInv();
  });
  return GLOBALRESPONSE;
}

}  // namespace entrytest
