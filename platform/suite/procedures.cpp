// The suite's procedure table: the look-up lists and the note, attachment, contact, envelope
// and viewer windows the module opens by name.
#include "platform/abc/exports.h"
#include "platform/suite/crvmisc/codetypelookup.h"
#include "platform/suite/crvmisc/envelope.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/viewers.h"
#include "platform/suite/lookups/lookups.h"

namespace crv {
namespace {

const abc::ProcedureTable suiteProcedures{
    // look-up lists
    CRV_PROCEDURE(BROWSETAXCODES),
    CRV_PROCEDURE(BROWSEGLMASTER),
    CRV_PROCEDURE(BROWSEGLFISCAL),
    CRV_PROCEDURE(BROWSEAPVENDOR),
    CRV_PROCEDURE(BROWSEPREMP),
    CRV_PROCEDURE(BROWSEINMASTER),
    CRV_PROCEDURE(BROWSEINLOC),
    CRV_PROCEDURE(BROWSEINBIN),
    CRV_PROCEDURE(BROWSEINBINQ),
    CRV_PROCEDURE(BROWSEJCCOST),
    CRV_PROCEDURE(BROWSEJCHEADER),
    CRV_PROCEDURE(BROWSEEQHEADER),
    CRV_PROCEDURE(SELECTJOBBYNAME),
    // notes, attachments, contacts, envelopes, viewers
    CRV_PROCEDURE(BROWSEENVELOPE),
    CRV_PROCEDURE(BROWSENOTE),
    CRV_PROCEDURE(BROWSETEXT),
    CRV_PROCEDURE(LIMITPRINTNOTES),
    CRV_PROCEDURE(UPDATECONTACT),
    CRV_PROCEDURE(UPDATEPHONE),
    CRV_PROCEDURE(UPDATENOTES),
    CRV_PROCEDURE(UPDATEIMAGES),
    CRV_PROCEDURE(OVVIEWARINV),
    CRV_PROCEDURE(OVVIEWARRCPT),
    CRV_PROCEDURE(CODETYPELOOKUP),
    CRV_PROCEDURE(UPDATELIMLIST),
    CRV_PROCEDURE(BROWSELIMLISTUD),
};

}  // namespace
}  // namespace crv
