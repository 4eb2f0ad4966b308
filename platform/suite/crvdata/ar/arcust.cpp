#include "platform/suite/crvdata/ar/arcust.h"

namespace crv {

CRV_DEFINE_TABLE(ARCUST, ARC, "ARCust", "")

}  // namespace crv
