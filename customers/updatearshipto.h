#pragma once
// The form of one ARSHIPTO row: a customer's ship-to address (ReportFilter "AR", the
// customer in the ARCUST buffer) or a vendor's remit-to address (any other ReportFilter,
// the vendor's id in GlobalReportLimit; "AP" also hides the sales tax code). A framework
// form: GLOBALREQUEST Insert, Change, Delete or View, the row in the ARSHIPTO buffer for all
// but Insert; GLOBALRESPONSE RequestCompleted when the row was written. GlobalReportLimit is
// 0 again when it returns.
namespace crv::ar {

void UpdateARShipTo();

}  // namespace crv::ar
