#pragma once
// "Unreconcile Posted Receipts from Posted Invoices": tagged invoices or receipts are
// permanently disconnected from each other. The window keeps its own tags, so the receipt
// hub that opens it finds its tagged batches as it left them.
namespace crv::ar {

void Unreconcile();

}  // namespace crv::ar
