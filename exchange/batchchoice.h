#pragma once
// The invoice batch an import or export is for. The batch list hands over its highlighted
// batch in the ARBATCH buffer; opened from the menu there is none, so the user picks one
// before the window opens.
namespace crv::exchange {

// True with the batch's row in ARB: the batch in the buffer when it is on file, else the one
// the user picks now. False (nothing to do) when none was picked.
bool batchForRun();

}  // namespace crv::exchange
