/*
 * Declares the export entries of the four customer procedures and passes their addresses to
 * exportProcedures() in a single call, once registerCustomerProcedures() is called.
 */
#include "customers/register.h"

#include "frame/exports.h"

namespace crv::ar {

CRV_DECLARE_EXPORT(BrowseARCust);
CRV_DECLARE_EXPORT(UpdateARCust);
CRV_DECLARE_EXPORT(UpdateARShipTo);
CRV_DECLARE_EXPORT(ToggleEasyAutoEntryAR);

void registerCustomerProcedures() {
  exportProcedures({
      &CRV_EXPORT_OF(BrowseARCust),
      &CRV_EXPORT_OF(UpdateARCust),
      &CRV_EXPORT_OF(UpdateARShipTo),
      &CRV_EXPORT_OF(ToggleEasyAutoEntryAR),
  });
}

}  // namespace crv::ar
