#pragma once
// Applies the suite's remembered-entries setting (GLO.EASYAUTOENTRY) and the data folder's
// store to the module's EasyAutoEntryClass object; windows opened afterwards use it.
namespace crv::ar {

void ToggleEasyAutoEntryAR();

}  // namespace crv::ar
