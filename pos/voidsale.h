#pragma once
// Taking back a completed, unposted sale (VoidSale): its card payments and gift cards are
// reversed, its stock given back, its serial units freed and the sale removed; what the
// processor will not reverse stays under the sale's header, moved to the reversal queue.
// Returns (negative totals) are listed; drawer entries never are.
//
// Choosing a suspended sale to take up again (RecallSale): its id in RecalledSaleID, 0 when
// none was chosen.
//
// UpdateCSHeadBAlias: the form without fields that deletes a sale header (CSHEADBALIAS).
namespace crv::pos {

void VoidSale();
void RecallSale();
void UpdateCSHeadBAlias();

}  // namespace crv::pos
