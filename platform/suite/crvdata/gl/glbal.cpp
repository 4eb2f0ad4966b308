/*
 * Defines the GLBAL table under the name "GLBal".
 */
#include "platform/suite/crvdata/gl/glbal.h"

namespace crv {

CRV_DEFINE_TABLE(GLBAL, GLBL, "GLBal", "")

}  // namespace crv
