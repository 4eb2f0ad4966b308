/*
 * Calls def() on each contact manager table; a table added to cm.h needs a call here.
 */
#include "platform/suite/crvdata/cm.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerCmTables() {
  CMMASTER_Rec::def();
  CMGROUP_Rec::def();
  CMGRPMEM_Rec::def();
  CMACT_Rec::def();
  CMLETTER_Rec::def();
  CONTACT_Rec::def();
  PHONE_Rec::def();
}

}  // namespace crv
