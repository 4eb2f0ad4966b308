/*
 * Defines the JCBillDet table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jcbilldet.h"

namespace crv {

CRV_DEFINE_TABLE(JCBILLDET, JCBD, "JCBillDet", "")

}  // namespace crv
