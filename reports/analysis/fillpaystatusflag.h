#pragma once
// Recomputes the pay status of every posted invoice by the shared settled rule, when an
// invoice without one is found, after the user agrees.
namespace crv::ar {

void FillPayStatusFlag();

}  // namespace crv::ar
