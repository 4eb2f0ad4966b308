// The invoice batch pick lists of unit-price billing: the receivables batches (the same list
// as a draw's, with its batch form) and the payables batches (for selection only).
#include "billing/billingprocedures.h"
#include "frame/batchpicklist.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apinvb.h"

namespace crv::billing {

// The receivables batches are the draw billing's pick list, batch form and all.
void SelectUPBBatch() { abc::openProcedure("SelectAIABatch"); }

void SelectUPBAPBatch() {
  ar::BatchPickList<APBATCH_Rec, APINVB_Rec> pick(APB, APBATCH, APINVB, {"P70$QUICKWINDOW", "SelectUPBAPBatch", nullptr});
  pick();
}

}  // namespace crv::billing
