/*
 * Defines the GLFISCAL table, which gives fiscal periods their dates.
 */
#include "platform/suite/crvdata/gl/glfiscal.h"

namespace crv {

CRV_DEFINE_TABLE(GLFISCAL, GLF, "GLFiscal", "")

}  // namespace crv
