// The customer formats' procedure table, and the pairs the print server runs for the company
// format code "Custom" (the installation's choice is the "CustomInvoiceFormat" setting).
#include "invoice_print/custom/customformats.h"
#include "invoice_print/formatregistry.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable customFormatProcedures{
    CRV_PROCEDURE(ARTRavlin),  CRV_PROCEDURE(ARPRavlin),  CRV_PROCEDURE(ARTPellam), CRV_PROCEDURE(ARPPellam),
    CRV_PROCEDURE(ARTGrindell), CRV_PROCEDURE(ARPGrindell), CRV_PROCEDURE(ARTTelk),  CRV_PROCEDURE(ARPTelk),
    CRV_PROCEDURE(ARTMorbeck), CRV_PROCEDURE(ARPMorbeck),
};

template <void (*Trade)(), void (*Progress)()>
InvoiceFormat customPair(bool asksPrintType) {
  InvoiceFormat f;
  f.code = "Custom";
  f.trade = formatProcedure(Trade);
  f.progress = formatProcedure(Progress);
  // Only Ravlin's stationery comes pre-printed: the user says whether to draw it.
  f.asksPrintType = asksPrintType;
  return f;
}

const CustomInvoiceFormatRegistration ravlin{"Ravlin", customPair<ARTRavlin, ARPRavlin>(true)};
const CustomInvoiceFormatRegistration pellam{"Pellam", customPair<ARTPellam, ARPPellam>(false)};
const CustomInvoiceFormatRegistration grindell{"Grindell", customPair<ARTGrindell, ARPGrindell>(false)};
const CustomInvoiceFormatRegistration telk{"Telk", customPair<ARTTelk, ARPTelk>(false)};
const CustomInvoiceFormatRegistration morbeck{"Morbeck", customPair<ARTMorbeck, ARPMorbeck>(false)};

}  // namespace
}  // namespace crv::ar
