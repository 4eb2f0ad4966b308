#pragma once
// The rows of a list to pick a batch from (a ledger batch, a receipt batch): the batch, its
// description and how many entries it holds; a batch that holds any shows in bold.
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct BatchPickRow {
  UShort BatchID = 0;
  Str<25> Description;
  Long BatchQuantity = 0;
};

// The style of every cell of a row (a column's `.style(batchPickWeight)`): plain, or bold when
// the batch holds entries; the two styles are set on the list by batchPickStyles.
inline int batchPickWeight(const BatchPickRow& r) {
  constexpr int kPlain = 1, kBold = 2;
  return r.BatchQuantity > 0 ? kBold : kPlain;
}
// The two cell styles on the list, once its window is open.
inline void batchPickStyles(ui::Control& list) {
  list.style(1, ui::CellStyle{"Segoe UI", 9, 400, {}});
  list.style(2, ui::CellStyle{"Segoe UI", 9, 700, {}});
}

}  // namespace crv::ar
