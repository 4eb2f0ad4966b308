/*
 * Defines the GLAMORT table under the name "GLAmort".
 */
#include "platform/suite/crvdata/gl/glamort.h"

namespace crv {

CRV_DEFINE_TABLE(GLAMORT, GLAM, "GLAmort", "")

}  // namespace crv
