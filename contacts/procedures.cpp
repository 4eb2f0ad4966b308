// The contact manager's procedure table: every procedure this folder exports.
#include "contacts/contactprocedures.h"
#include "contacts/listing/listing.h"
#include "frame/formats/formatregistry.h"
#include "platform/abc/exports.h"

namespace crv::cm {
namespace {

// Makes the contact procedures and the listing's two formats known to the rest of the program. The
// objects have internal linkage and nothing here calls them, so constructing them is all they do.
// A procedure added to this folder needs an entry in the table and a declaration in an included
// header.
const abc::ProcedureTable contactProcedures{
    CRV_PROCEDURE(BrowseCMMasterAct), CRV_PROCEDURE(BrowseCMMaster), CRV_PROCEDURE(UpdateCMMaster),
    CRV_PROCEDURE(UpdateCMAct),       CRV_PROCEDURE(SearchContact),  CRV_PROCEDURE(ImportContacts),
    CRV_PROCEDURE(UpdateCMGroup),     CRV_PROCEDURE(BrowseCMGroup),  CRV_PROCEDURE(SelectEntity),
    CRV_PROCEDURE(ExportContacts),    CRV_PROCEDURE(SetupEmail),     CRV_PROCEDURE(SendMessage),
    CRV_PROCEDURE(BrowseCMLetter),    CRV_PROCEDURE(SelectMessageType), CRV_PROCEDURE(UpdateCMLetter),
    CRV_PROCEDURE(UpdateCMEMail),     CRV_PROCEDURE(SetMargins),       CRV_PROCEDURE(PrintFormLetter),
    CRV_PROCEDURE(BrowseContactListing), CRV_PROCEDURE(UpdateContactListLimits), CRV_PROCEDURE(PrintContactListServer),
    CRV_PROCEDURE(PrintContactListing),  CRV_PROCEDURE(CMAvery5160Alpha),        CRV_PROCEDURE(CMAvery5161Alpha),
    CRV_PROCEDURE(CMAvery5366Alpha),     CRV_PROCEDURE(CMAvery5385Alpha),
};

// The template argument tells a form format from a list format, so each kind needs a registration
// object of its own.
const ar::FormatRegistration<ar::FormatFormConfig> listingForm{&crv::cm::contactListingForm};
const ar::FormatRegistration<ar::FormatListConfig> listingList{&crv::cm::contactListingList};

}  // namespace
}  // namespace crv::cm
