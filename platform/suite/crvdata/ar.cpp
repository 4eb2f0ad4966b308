/*
 * Registers the receivables tables in one call, by running def() on 26 record types.
 */
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

// Adding a header to ar.h does not register its table: the new record type needs its own def()
// line here too.
void registerArTables() {
  ARCUST_Rec::def();
  ARINV_Rec::def();
  ARDETAIL_Rec::def();
  ARINVB_Rec::def();
  ARDETB_Rec::def();
  ARBATCH_Rec::def();
  ARINVC_Rec::def();
  ARBATCHR_Rec::def();
  ARRCPTB_Rec::def();
  ARRCPT_Rec::def();
  ARINVREB_Rec::def();
  ARINVREC_Rec::def();
  ARRETREC_Rec::def();
  ARRETRECB_Rec::def();
  ARSHIPTO_Rec::def();
  ARTCODE_Rec::def();
  ARTITEM_Rec::def();
  ARZIPTAX_Rec::def();
  ARLIMITS_Rec::def();
  MEMLIMIT_Rec::def();
  LIMLIST_Rec::def();
  ARINVPRT_Rec::def();
  ARDETPRT_Rec::def();
  ARSPCUST_Rec::def();
  ARSPINV_Rec::def();
  ARINVCP_Rec::def();
}

}  // namespace crv
