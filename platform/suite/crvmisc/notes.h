#pragma once
// The suite's note lists and the notes print. Owners are named the way the module hands
// them over: JOBFIELD is the owner table's name ("CMMaster", "CMGroup", "ARInvB",
// "ARRcptB", …; "Customer" for a customer's own notes, kept by NOTE:CustomerID) and
// ReportFilter begins with the owner's id.
namespace crv {

// `BROWSENOTE`: the notes of the owner named by JOBFIELD, whose id is the first 15
// characters of ReportFilter; the rest of ReportFilter is the window's caption ("Notes for
// Contact: Acme Ltd"). Notes are added, changed and deleted through UPDATENOTES (a new one
// belongs to the owner) and printed through LIMITPRINTNOTES. JOBFIELD and ReportFilter are
// as the caller left them when the list closes.
void BROWSENOTE();

// `BROWSETEXT`: the stored standard texts of the group named by ReportFilter ("ARInv",
// "ARDetB", "ORDetail", "ORQDet"), kept as NOTES rows of the owner "StdText". Called with
// GLOBALREQUEST SelectRecord it offers "&Select": GLOBALRESPONSE RequestCompleted and the
// chosen text in the NOTES buffer (NOTE:Note); otherwise RequestCancelled. Texts are added,
// changed and deleted through UPDATENOTES.
void BROWSETEXT();
inline constexpr const char* kStandardTextOwner = "StdText";

// `LIMITPRINTNOTES`: prints the notes of the owner named by JOBFIELD and ReportFilter. The
// window "Print Notes" limits them to a date range and, when notes are tagged (TAGQUE2), to
// the tagged ones; the print goes to the previewer when GLO:PRINTPREVIEW is 1.
void LIMITPRINTNOTES();

}  // namespace crv
