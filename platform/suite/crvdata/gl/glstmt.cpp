/*
 * Defines the GLSTMT table under the name "GLStmt".
 */
#include "platform/suite/crvdata/gl/glstmt.h"

namespace crv {

CRV_DEFINE_TABLE(GLSTMT, GLST, "GLStmt", "")

}  // namespace crv
