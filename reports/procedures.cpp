// The report folder's procedure table: every procedure this folder exports.
#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "frame/formats/formatregistry.h"
#include "platform/abc/exports.h"
#include "reports/analysis/fillpaystatusflag.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printariproof.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/analysis/printartax.h"
#include "reports/analysis/taxformats.h"
#include "reports/designer/designerprint.h"
#include "reports/formatkinds.h"
#include "reports/statements/statements.h"

namespace crv::ar {
namespace {

// Builds the tables through which the procedures of the report folder can be reached by name, and
// enters the forms and lists of the saved formats with the shared format code. The objects are
// constants local to this file and no other line here refers to them, so their work is done by
// their constructors while static objects are initialised. A procedure or format kind added to the
// folder needs an entry here to be found the same way.
const abc::ProcedureTable reportProcedures{
    CRV_PROCEDURE(BrowseARAsOfLimits),      CRV_PROCEDURE(BrowseARJobStatLimits),
    CRV_PROCEDURE(BrowseARStatementLimits), CRV_PROCEDURE(BrowseARCustomerListLimits),
    CRV_PROCEDURE(BrowseARAgingLimits),     CRV_PROCEDURE(BrowseARProofLimits),
    CRV_PROCEDURE(UpdateARAsOfLimits),      CRV_PROCEDURE(UpdateARJobStatLimits),
    CRV_PROCEDURE(UpdateARStatementLimits), CRV_PROCEDURE(UpdateARCustomerListLimits),
    CRV_PROCEDURE(UpdateARAgingLimits),     CRV_PROCEDURE(UpdateARProofLimits),
    CRV_PROCEDURE(PrintARStatementServer),  CRV_PROCEDURE(GetStatementDate),
    CRV_PROCEDURE(PrintARStatement),        CRV_PROCEDURE(EmailStatements),
    CRV_PROCEDURE(UpdateEmailQ),            CRV_PROCEDURE(CreateARSCust),
    CRV_PROCEDURE(PrintARStatementFM),      CRV_PROCEDURE(PrintARAgingFM),
    CRV_PROCEDURE(PrintARCustFM),           CRV_PROCEDURE(PrintARJobStatFM),
    CRV_PROCEDURE(PrintARRcptFM),
};

// FillPayStatusFlag is entered with its name written out as text, while the other entries leave
// the name to the macro.
const abc::ProcedureTable analysisProcedures{
    CRV_PROCEDURE_AS(FillPayStatusFlag, "FILLPAYSTATUSFLAG"),
    CRV_PROCEDURE(PrintARAging),
    CRV_PROCEDURE(PrintARHistory),
    CRV_PROCEDURE(PrintARIProof),
    CRV_PROCEDURE(PrintARJobStatus),
    CRV_PROCEDURE(PrintAROpenAsOf),
    CRV_PROCEDURE(BrowseARTaxLimits),
    // Called by name from the tax format list only.
    CRV_PROCEDURE(UpdateARTaxLimits),
    CRV_PROCEDURE(PrintARTax),
};

// The six receivables kinds on the shared format form and list.
const FormatRegistration<FormatFormConfig> formatForms[]{
    // Each entry carries the address of the function that returns a configuration, not a finished
    // configuration.
    FormatRegistration<FormatFormConfig>{&asOfConfig},         FormatRegistration<FormatFormConfig>{&jobStatusConfig},
    FormatRegistration<FormatFormConfig>{&statementConfig},    FormatRegistration<FormatFormConfig>{&customerListConfig},
    FormatRegistration<FormatFormConfig>{&agingConfig},        FormatRegistration<FormatFormConfig>{&proofConfig},
};
const FormatRegistration<FormatListConfig> formatLists[]{
    // The kinds stand in the same order as the forms above. Both arrays need an entry for a new
    // kind, since its form and its list are registered separately.
    FormatRegistration<FormatListConfig>{&asOfListConfig},      FormatRegistration<FormatListConfig>{&jobStatusListConfig},
    FormatRegistration<FormatListConfig>{&statementListConfig}, FormatRegistration<FormatListConfig>{&customerListListConfig},
    FormatRegistration<FormatListConfig>{&agingListConfig},     FormatRegistration<FormatListConfig>{&proofListConfig},
};

}  // namespace
}  // namespace crv::ar
