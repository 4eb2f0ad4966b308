/*
 * Registers the inventory tables by calling def on each record type; a table added to in.h needs
 * its own line here too.
 */
#include "platform/suite/crvdata/in.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerInTables() {
  INMASTER_Rec::def();
  INITEM_Rec::def();
  INPURCH_Rec::def();
  INPRICE_Rec::def();
  INSERIAL_Rec::def();
  INLOC_Rec::def();
  INBIN_Rec::def();
  INASMBLY_Rec::def();
  INVENDOR_Rec::def();
}

}  // namespace crv
