/*
 * Defines the GLCGMEM table under the name "GLCGMem".
 */
#include "platform/suite/crvdata/gl/glcgmem.h"

namespace crv {

CRV_DEFINE_TABLE(GLCGMEM, GLCM, "GLCGMem", "")

}  // namespace crv
