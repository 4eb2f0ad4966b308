/*
 * Defines the GLBATCH table, a list of numbered, described batches.
 */
#include "platform/suite/crvdata/gl/glbatch.h"

namespace crv {

CRV_DEFINE_TABLE(GLBATCH, GLB, "GLBatch", "")

}  // namespace crv
