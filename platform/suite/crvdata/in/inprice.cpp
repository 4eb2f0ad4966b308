/*
 * Defines the INPrice table, whose rows are found by item and price level.
 */
#include "platform/suite/crvdata/in/inprice.h"

namespace crv {

CRV_DEFINE_TABLE(INPRICE, INP, "INPrice", "")

}  // namespace crv
