/*
 * Defines the GLTGRPP table, which ties group IDs to fiscal periods.
 */
#include "platform/suite/crvdata/gl/gltgrpp.h"

namespace crv {

CRV_DEFINE_TABLE(GLTGRPP, GLTP, "GLTGrpP", "")

}  // namespace crv
