/*
 * Defines the GLREC table under the name "GLRec".
 */
#include "platform/suite/crvdata/gl/glrec.h"

namespace crv {

CRV_DEFINE_TABLE(GLREC, GLR, "GLRec", "")

}  // namespace crv
