/*
 * Defines ARCUST together with its search option over name and address columns.
 */
#include "platform/suite/crvdata/ar/arcust.h"

namespace crv {

CRV_DEFINE_TABLE(ARCUST, ARC, "ARCust", "search=CustomerName_Address;Address2?;City?;State?_Zip")

}  // namespace crv
