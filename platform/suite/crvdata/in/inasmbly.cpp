/*
 * Defines the INAsmbly table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/inasmbly.h"

namespace crv {

CRV_DEFINE_TABLE(INASMBLY, INA, "INAsmbly", "")

}  // namespace crv
