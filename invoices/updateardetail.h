#pragma once
// The line form of an unposted trade invoice (one ARDETB row): a text line, an item line, an
// inventory line that relieves stock and holds serial-numbered units, a cost-code billing line
// or an equipment rental line. Opened by the invoice form's line list with GLOBALREQUEST
// Insert, Change, Delete or View, the line (a new one primed with its invoice id), the invoice
// (ARINVB), its customer (ARCUST) and its batch (ARBATCH) in their buffers, and the line
// hand-off fields of INVMOD set. GLOBALRESPONSE RequestCompleted when the line was written.
// A bundle item hands its components to the invoice form instead (INVMOD.BundleAnswer).
namespace crv::ar {

void UpdateARDetail();
// The window that lists a bundle's components (INVMOD.BundleComponents) and asks how many
// bundles to invoice; INVMOD.BundleAnswer 1 on "&Yes".
void GetPartsMessageAR();

}  // namespace crv::ar
