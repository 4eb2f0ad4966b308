/*
 * Defines the Control table, reached through the prefix CTL.
 */
#include "platform/suite/crvdata/sys/control.h"

namespace crv {

CRV_DEFINE_TABLE(CONTROL, CTL, "Control", "")

}  // namespace crv
