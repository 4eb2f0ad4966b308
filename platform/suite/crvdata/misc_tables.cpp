/*
 * Defines CASEOPTION and registers it through the def() of its record.
 */
#include "platform/suite/crvdata/misc_tables.h"

namespace crv {

CRV_DEFINE_TABLE(CASEOPTION, CASO, "CaseOption", "")

void registerMiscTables() { CASEOPTION_Rec::def(); }

}  // namespace crv
