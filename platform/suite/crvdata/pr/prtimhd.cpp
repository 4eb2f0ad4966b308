/*
 * Defines the PRTimHd table, whose TimesheetID is an autoinc primary key.
 */
#include "platform/suite/crvdata/pr/prtimhd.h"

namespace crv {

CRV_DEFINE_TABLE(PRTIMHD, PRTH, "PRTimHd", "")

}  // namespace crv
