#pragma once
// The ship-to picker "Select an Alternate Ship-to Address": the ship-to addresses of the
// customer GlobalReportLimit names (0: the customer of the ARINVB buffer). A choice is left
// in the ARSHIPTO buffer with GLOBALRESPONSE 1.
namespace crv::ar {

void BrowseARShipTo();

}  // namespace crv::ar
