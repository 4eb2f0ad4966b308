/*
 * Defines the GLTRANSB table, the lines that belong to transaction groups.
 */
#include "platform/suite/crvdata/gl/gltransb.h"

namespace crv {

CRV_DEFINE_TABLE(GLTRANSB, GLTB, "GLTransB", "")

}  // namespace crv
