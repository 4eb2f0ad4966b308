/*
 * Defines the GLTRANSGROUP table, the heads of the GLTRANSB lines.
 */
#include "platform/suite/crvdata/gl/gltransgroup.h"

namespace crv {

CRV_DEFINE_TABLE(GLTRANSGROUP, GLTG, "GLTransGroup", "")

}  // namespace crv
