#pragma once
// The trade invoice form: one unposted invoice of a batch (ARINVB, the ARBATCH buffer naming
// its batch) with its lines, taxes and totals, added (InsertRecord), changed (ChangeRecord)
// or viewed (ViewRecord). Its lines are entered by the line form, called by name.
namespace crv::ar {

void UpdateARInv();

}  // namespace crv::ar
