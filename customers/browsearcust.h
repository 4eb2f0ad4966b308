#pragma once
// The customer list "Customer Entry", and the customer look-up of the whole module:
//
//   GLOBALREQUEST = SelectRecord;
//   BrowseARCust();
//   if (GLOBALRESPONSE == RequestCompleted) … the customer is in the ARCUST buffer
//
// From the host's menu (any other request) it is the full list, whose Insert, Change and
// Delete open the customer form; with ViewRecord it opens nothing.
namespace crv::ar {

void BrowseARCust();

}  // namespace crv::ar
