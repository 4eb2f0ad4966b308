/*
 * Defines CSHEADB and, beside it, the alias CSHA for the same table.
 */
#include "platform/suite/crvdata/cs/csheadb.h"

namespace crv {

CRV_DEFINE_TABLE(CSHEADB, CSHB, "CSHeadB", "")
CRV_DEFINE_ALIAS(CSHEADB, CSHA, "CSHEADBALIAS")

}  // namespace crv
