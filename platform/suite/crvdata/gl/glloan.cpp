/*
 * Defines the GLLOAN table under the name "GLLoan".
 */
#include "platform/suite/crvdata/gl/glloan.h"

namespace crv {

CRV_DEFINE_TABLE(GLLOAN, GLL, "GLLoan", "")

}  // namespace crv
