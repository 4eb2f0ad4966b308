/*
 * Defines the JCBillCode table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jcbillcode.h"

namespace crv {

CRV_DEFINE_TABLE(JCBILLCODE, JCB, "JCBillCode", "")

}  // namespace crv
