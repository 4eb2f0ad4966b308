#pragma once
// The sales tax report's saved formats: the list (exported) and the form of one format.
namespace crv::ar {

void BrowseARTaxLimits();
void UpdateARTaxLimits();

}  // namespace crv::ar
