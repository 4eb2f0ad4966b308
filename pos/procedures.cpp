// The point of sale procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "pos/browsecsbatch.h"
#include "pos/cashdrawer.h"
#include "pos/getserialnumbers.h"
#include "pos/historyformats.h"
#include "pos/pointofsale.h"
#include "pos/printcashregisterreceipt.h"
#include "pos/saleslisting.h"
#include "pos/totalsale.h"
#include "pos/updatecsdetail.h"
#include "pos/updatecsbatch.h"
#include "pos/updatecsheader.h"
#include "pos/voidsale.h"

namespace crv::pos {
namespace {

// A procedure gets its place in the table by a line here, and the header declaring it has to be
// included above. The table sits in an unnamed namespace and nothing in this source refers to it
// again, so what it does happens in its constructor, while the program's static objects are being
// set up and before code that relies on them should run.
const abc::ProcedureTable posProcedures{
    CRV_PROCEDURE(PointOfSale),
    CRV_PROCEDURE(UpdateCSHeader),
    CRV_PROCEDURE(UpdateCSDetail),
    CRV_PROCEDURE(TotalSale),
    CRV_PROCEDURE(PrintCashRegisterReceipt),
    CRV_PROCEDURE(DisplayReceipt),
    CRV_PROCEDURE(GetSerialNumbers),
    CRV_PROCEDURE(VoidSale),
    CRV_PROCEDURE(RecallSale),
    CRV_PROCEDURE(UpdateCSHeadBAlias),
    CRV_PROCEDURE(BrowseCSBatch),
    CRV_PROCEDURE(UpdateCSBatch),
    CRV_PROCEDURE(SelectRegister),
    CRV_PROCEDURE(AdjustDrawerFloat),
    CRV_PROCEDURE(ViewCashDrawer),
    CRV_PROCEDURE(SelectUser),
    CRV_PROCEDURE(PrintCSProofList),
    CRV_PROCEDURE(PrintCSHistoryListing),
    CRV_PROCEDURE(BrowseCSHistoryLimits),
    CRV_PROCEDURE(UpdateCSHistoryLimits),
};

}  // namespace
}  // namespace crv::pos
