/*
 * Defines the JCHeader table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jcheader.h"

namespace crv {

CRV_DEFINE_TABLE(JCHEADER, JCH, "JCHeader", "")

}  // namespace crv
