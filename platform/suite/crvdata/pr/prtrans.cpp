/*
 * Defines the PRTrans table, whose declared fields are RecordID alone.
 */
#include "platform/suite/crvdata/pr/prtrans.h"

namespace crv {

CRV_DEFINE_TABLE(PRTRANS, PRT, "PRTrans", "")

}  // namespace crv
