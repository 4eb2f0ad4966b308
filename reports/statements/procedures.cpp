// The statement procedures of the reports folder, entered in the export table.
#include "platform/abc/exports.h"
#include "reports/designer/designerprint.h"
#include "reports/statements/statements.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable statementProcedures{
    CRV_PROCEDURE(PrintARStatementServer),
    CRV_PROCEDURE(GetStatementDate),
    CRV_PROCEDURE(PrintARStatement),
    CRV_PROCEDURE(EmailStatements),
    CRV_PROCEDURE(UpdateEmailQ),
    CRV_PROCEDURE(CreateARSCust),
    CRV_PROCEDURE(PrintARStatementFM),
    CRV_PROCEDURE(PrintARAgingFM),
    CRV_PROCEDURE(PrintARCustFM),
    CRV_PROCEDURE(PrintARJobStatFM),
    CRV_PROCEDURE(PrintARRcptFM),
};

}  // namespace
}  // namespace crv::ar
