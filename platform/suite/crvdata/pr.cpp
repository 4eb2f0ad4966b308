/*
 * Registers the payroll family with the dictionary by calling def() on the record type of each
 * table that pr.h declares.
 */
#include "platform/suite/crvdata/pr.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

// This list is kept by hand, so a table declared in pr.h needs a matching def() call here.
void registerPrTables() {
  PREMP_Rec::def();
  PRDETAIL_Rec::def();
  PRSTATE_Rec::def();
  PRTIMX_Rec::def();
  PRTIMHD_Rec::def();
  PRDDEP_Rec::def();
  PREMPD_Rec::def();
  PREMPDEP_Rec::def();
  PREMPF_Rec::def();
  PREMPHST_Rec::def();
  PREMPL_Rec::def();
  PREMPS_Rec::def();
  PRHCKDET_Rec::def();
  PRLIAB_Rec::def();
  PRLOCAL_Rec::def();
  PRPRIOR_Rec::def();
  PRPRIORD_Rec::def();
  PRPRIORF_Rec::def();
  PRPRIORL_Rec::def();
  PRPRIORS_Rec::def();
  PRSTLIAB_Rec::def();
  PRSTWC_Rec::def();
  PRTAXITM_Rec::def();
  PRTAXTBL_Rec::def();
  PRTDED_Rec::def();
  PRTFRNG_Rec::def();
  PRTIMDET_Rec::def();
  PRTIMHDJ_Rec::def();
  PRTRANS_Rec::def();
  PRUNTRAN_Rec::def();
  PRWC_Rec::def();
  PLDDEP_Rec::def();
}

}  // namespace crv
