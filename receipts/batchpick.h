#pragma once
// The rows of a list to pick a batch from (a ledger batch, a receipt batch): the batch, its
// description and how many entries it holds; a batch that holds any shows in bold.
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct BatchPickRow {
  UShort BatchID = 0;
  Str<25> Description;
  Long BatchQuantity = 0;
};

// The three columns over the rows, each cell plain or bold by the row.
inline void batchPickColumns(ui::QueueSource<BatchPickRow>& src) {
  constexpr int kPlain = 1, kBold = 2;
  const auto style = [](const BatchPickRow& r) { return r.BatchQuantity > 0 ? kBold : kPlain; };
  src.field(&BatchPickRow::BatchID).style(style).field(&BatchPickRow::Description).style(style)
      .field(&BatchPickRow::BatchQuantity).style(style);
}
// The two cell styles on the list, once its window is open.
inline void batchPickStyles(ui::Control& list) {
  list.style(1, ui::CellStyle{"Segoe UI", 9, 400, {}});
  list.style(2, ui::CellStyle{"Segoe UI", 9, 700, {}});
}

}  // namespace crv::ar
