// The invoice batches a billing run picks the batch of its invoices from, kept through the
// batch form.
#include "draws/drawprocedures.h"
#include "frame/batchpicklist.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv::draws {

void SelectAIABatch() {
  ar::BatchPickList<ARBATCH_Rec, ARINVB_Rec> pick(ARB, ARBATCH, ARINVB, {"P68$QUICKWINDOW", "SelectAIABatch", "UpdateARBatch"});
  pick();
}

}  // namespace crv::draws
