/*
 * Defines the INBin table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/inbin.h"

namespace crv {

CRV_DEFINE_TABLE(INBIN, INBN, "INBin", "")

}  // namespace crv
