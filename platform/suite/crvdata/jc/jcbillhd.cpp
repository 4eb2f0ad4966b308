/*
 * Defines the JCBillHd table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jcbillhd.h"

namespace crv {

CRV_DEFINE_TABLE(JCBILLHD, JCBH, "JCBillHd", "")

}  // namespace crv
