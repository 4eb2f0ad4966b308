/*
 * Defines the GLTRANS table, whose lines are keyed by subsidiary and job.
 */
#include "platform/suite/crvdata/gl/gltrans.h"

namespace crv {

CRV_DEFINE_TABLE(GLTRANS, GLT, "GLTrans", "")

}  // namespace crv
