/*
 * Defines the JCPIECE table, declared in its header, as JCPiece.
 */
#include "platform/suite/crvdata/jc/jcpiece.h"

namespace crv {

CRV_DEFINE_TABLE(JCPIECE, JCPC, "JCPiece", "")

}  // namespace crv
