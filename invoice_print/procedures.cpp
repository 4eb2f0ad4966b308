// Invoice printing's procedure table: every procedure this folder exports.
#include "invoice_print/formats.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable invoiceFormatProcedures{
    CRV_PROCEDURE(ART13006C),
    CRV_PROCEDURE(ARP13006C),
};

}  // namespace
}  // namespace crv::ar
