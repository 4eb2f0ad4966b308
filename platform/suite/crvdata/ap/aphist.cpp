/*
 * Defines the APHIST table, of which only RecordID is declared.
 */
#include "platform/suite/crvdata/ap/aphist.h"

namespace crv {

CRV_DEFINE_TABLE(APHIST, APHS, "APHist", "")

}  // namespace crv
