/*
 * Defines the table declared in porec.h under the prefix POR.
 */
#include "platform/suite/crvdata/ap/porec.h"

namespace crv {

CRV_DEFINE_TABLE(POREC, POR, "PORec", "")

}  // namespace crv
