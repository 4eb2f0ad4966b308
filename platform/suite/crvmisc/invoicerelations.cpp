/*
 * Registers which child rows follow a batch or an invoice, or hold it back, when its key changes
 * or it is deleted.
 */
#include "platform/suite/crvmisc/invoicerelations.h"

#include "platform/abc/relation.h"

namespace crv {

using abc::RIRule;

void registerInvoiceRelations() {
  // Of the two rules, the first governs a change of the parent's key and the second its deletion.
  abc::AddRelation({"ARBATCH", "ARINVB", "KEYBATCHNO", {{"BatchNo", "BatchID", ""}}, RIRule::Cascade,
                    RIRule::Restrict, {}});

  const auto invoiceChildren = [](const char* parent, const char* lines, const char* owner) {
    abc::AddRelation({parent, lines, "KEYINVOICEID", {{"InvoiceID", "InvoiceID", ""}}, RIRule::Cascade,
                      RIRule::Cascade, {}});
    abc::AddRelation({parent, "ARINVC", "KEYINVOICEID", {{"InvoiceID", "InvoiceID", ""}}, RIRule::Cascade,
                      RIRule::Cascade, {}});
    // A link with no parent field ties the child's field to a fixed text: FileName must equal the
    // owner, EntityID the invoice's id.
    abc::AddRelation({parent, "NOTES", "KEYENTITYID", {{"FileName", "", owner}, {"EntityID", "InvoiceID", ""}},
                      RIRule::Cascade, RIRule::Cascade, {}});
    abc::AddRelation({parent, "IMAGES", "KEYTYPENUMERICID", {{"Type", "", owner}, {"NumericID", "InvoiceID", ""}},
                      RIRule::Cascade, RIRule::Cascade, {}});
  };
  invoiceChildren("ARINVB", "ARDETB", "ARInvB");
  abc::AddRelation({"ARINVB", "ARRETRECB", "KEYINVOICEID", {{"InvoiceID", "InvoiceID", ""}}, RIRule::Cascade,
                    RIRule::Cascade, {}});
  invoiceChildren("ARINV", "ARDETAIL", "ARInv");
  // Applied receipts refuse a change of the invoice's id as well as its deletion.
  abc::AddRelation({"ARINV", "ARINVREC", "KEYINVOICEID", {{"InvoiceID", "InvoiceID", ""}}, RIRule::Restrict,
                    RIRule::Restrict, {}});
}

}  // namespace crv
