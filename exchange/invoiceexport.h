#pragma once
// The export of an invoice batch: one "H," line per unposted invoice that is not pre-paid,
// followed by one "D," line per invoice line, in the file the built-in import source
// "*Invoices Exported from Corvane" reads back.
//
// Every text field is quoted with its quotes doubled and its line breaks carried as B3 B3, so
// no value can break its line or its neighbours; texts are kept whole. The invoice type is "T"
// (trade), "P" (progress billing), "R" (retention billing) or "F" (finance charge), so each
// invoice imports again as the type it was.
#include <string>

#include "platform/runtime/types.h"

namespace crv::exchange {

struct ExportedBatch {
  std::string text;       // UTF-8 lines ended by CR LF
  int invoices = 0;
  int skipped = 0;        // pre-paid invoices, not written
  std::string failure;    // why the batch could not be read
};
ExportedBatch exportBatch(Long batchId);

}  // namespace crv::exchange
