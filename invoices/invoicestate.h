#pragma once
// What the invoice batch list and the trade invoice form share besides the module fields
// (MOD, frame/module.h): process-wide, one copy for every thread.
#include <string>

#include "frame/customernames.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// A line of the activity log under "AR Invoices" (only while GLO:LOGUSERACTIVITY is 2), cut
// to the log's 100 characters. Written on a buffer of its own, so inside a save's transaction
// it is part of the save. False when it could not be written (the error state says why).
bool logInvoiceActivity(const std::string& text);

namespace invoiceEntry {
// The batch the list claims once more for the user on its next event (0: none).
inline UShort pendingClaim = 0;
// Set when a batch row or a batch's invoices changed behind the batch list.
inline Byte reloadBatches = 0;
}  // namespace invoiceEntry

}  // namespace crv::ar
