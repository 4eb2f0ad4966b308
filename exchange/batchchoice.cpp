/*
 * Looks the buffered batch ID up by key, and falls back on the selection list when it is zero or
 * not found.
 */
#include "exchange/batchchoice.h"

#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::exchange {

bool batchForRun() {
  const UShort id = ARB.BatchID;
  if (id != 0 && db::find(ARB, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = id; })) return true;
  GLOBALREQUEST = SelectRecord;
  CLEAR(ARB);
  abc::openProcedure("SelectAIABatch");
  if (GLOBALRESPONSE != RequestCompleted || ARB.BatchID == 0) return false;
  // The picked row is read again, so a batch no longer on file also gives false.
  const UShort picked = ARB.BatchID;
  return static_cast<bool>(db::find(ARB, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = picked; }));
}

}  // namespace crv::exchange
