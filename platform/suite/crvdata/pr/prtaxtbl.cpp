/*
 * Defines the PRTaxTbl table, whose declared fields are RecordID alone.
 */
#include "platform/suite/crvdata/pr/prtaxtbl.h"

namespace crv {

CRV_DEFINE_TABLE(PRTAXTBL, PRTT, "PRTaxTbl", "")

}  // namespace crv
