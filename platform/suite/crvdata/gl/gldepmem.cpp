/*
 * Defines the GLDEPMEM table under the name "GLDepMem".
 */
#include "platform/suite/crvdata/gl/gldepmem.h"

namespace crv {

CRV_DEFINE_TABLE(GLDEPMEM, GLDM, "GLDepMem", "")

}  // namespace crv
