/*
 * Defines the GLCGROUP table under the name "GLCGroup".
 */
#include "platform/suite/crvdata/gl/glcgroup.h"

namespace crv {

CRV_DEFINE_TABLE(GLCGROUP, GLCG, "GLCGroup", "")

}  // namespace crv
