/*
 * Defines the DropList table, reached through the prefix DPL.
 */
#include "platform/suite/crvdata/sys/droplist.h"

namespace crv {

CRV_DEFINE_TABLE(DROPLIST, DPL, "DropList", "")

}  // namespace crv
