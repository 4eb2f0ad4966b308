// The customer listings' procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "reports/customerlists/customerlists.h"

namespace crv::ar {
namespace {

// Lists the dispatcher, its four kinds of listing and its nine label stocks, 14 in all. A report
// added to the tables of PrintARCustServer() needs an entry here too if it is to be exported.
const abc::ProcedureTable customerListProcedures{
    CRV_PROCEDURE(PrintARCustServer), CRV_PROCEDURE(PrintARCustName),    CRV_PROCEDURE(PrintARCustPhone),
    CRV_PROCEDURE(PrintARCustAddress), CRV_PROCEDURE(PrintARCustDetail), CRV_PROCEDURE(ARAvery5160),
    CRV_PROCEDURE(ARAvery5161),        CRV_PROCEDURE(ARAvery5366),       CRV_PROCEDURE(ARAvery5385),
    CRV_PROCEDURE(ARAvery4143),        CRV_PROCEDURE(ARAvery4144),       CRV_PROCEDURE(ARAvery4145),
    CRV_PROCEDURE(ARAvery5196),        CRV_PROCEDURE(ARAveryL7163),
};

}  // namespace
}  // namespace crv::ar
