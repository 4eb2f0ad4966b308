#pragma once
// `ProcessCardBatch`: the totals of the first processor's open card batch, and closing it so
// the processor settles the payments. Asks the processor for the batch summary as the
// window opens; "Close Batch" is offered while the batch holds anything and sends the
// summary back, figure for figure as the processor wrote it, in the close message. Writes
// no table. Exported for the host's menu; takes no parameters.
namespace crv::ar {

void ProcessCardBatch();

}  // namespace crv::ar
