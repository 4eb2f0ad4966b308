/*
 * Defines the ARTItem table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/artitem.h"

namespace crv {

CRV_DEFINE_TABLE(ARTITEM, ARTI, "ARTItem", "")

}  // namespace crv
