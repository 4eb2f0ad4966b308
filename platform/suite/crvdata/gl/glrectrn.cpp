/*
 * Defines the GLRECTRN table under the name "GLRecTrn".
 */
#include "platform/suite/crvdata/gl/glrectrn.h"

namespace crv {

CRV_DEFINE_TABLE(GLRECTRN, GLRT, "GLRecTrn", "")

}  // namespace crv
