/*
 * Defines the INItem table, which splits an item's quantities by location and bin.
 */
#include "platform/suite/crvdata/in/initem.h"

namespace crv {

CRV_DEFINE_TABLE(INITEM, INI, "INItem", "")

}  // namespace crv
