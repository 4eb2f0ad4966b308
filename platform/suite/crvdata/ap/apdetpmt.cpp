/*
 * Defines the APDETPMT table with APDP as its short name.
 */
#include "platform/suite/crvdata/ap/apdetpmt.h"

namespace crv {

CRV_DEFINE_TABLE(APDETPMT, APDP, "APDetPmt", "")

}  // namespace crv
