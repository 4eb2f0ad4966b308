/*
 * Defines the GLGRPMEM table under the name "GLGrpMem".
 */
#include "platform/suite/crvdata/gl/glgrpmem.h"

namespace crv {

CRV_DEFINE_TABLE(GLGRPMEM, GLGM, "GLGrpMem", "")

}  // namespace crv
